#include "shell/debug_log.h"

#include <string>

#include "engine/engine.h"

namespace shell {

void DebugLog(engine::Engine& engine, std::string_view line) {
  engine::Platform& platform = engine.platform();
  // Nothing is built for a log that is off and a trace no one reads.
  if (platform.debug_log()) platform.DebugLog(std::string(line));
  if (engine.trace().active())
    engine.trace().Emit("log", {{"text", std::string(line)}, {"shown", platform.debug_log()}});
}

}  // namespace shell
