#include "shell/debug_log.h"

#include <string>

#include "engine/engine.h"

namespace shell {

void DebugLog(engine::Engine& engine, std::string_view line) {
  engine::Platform& platform = engine.platform();
  platform.DebugLog(std::string(line));
  engine.trace().Emit("log", {{"text", std::string(line)}, {"shown", platform.debug_log()}});
}

}  // namespace shell
