#pragma once
// The game's debug log: the platform's log (switched off by the splash at launch, so nothing written
// afterwards is shown), plus a "log" record in the trace with `shown` telling whether it was shown, so
// tests and replays see what the game wrote either way.

#include <string_view>

namespace engine {
class Engine;
}

namespace shell {

void DebugLog(engine::Engine& engine, std::string_view line);

}  // namespace shell
