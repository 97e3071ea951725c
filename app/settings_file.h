#pragma once
// The game's settings for a run: read from --settings, else from settings.json in the data directory
// when there is one; --flow-variant switches the flow variant on besides.

#include <string>

#include "options.h"

namespace engine {
class Engine;
}

namespace shell {
struct GameSettings;
}

namespace app {

/// The run's settings: the defaults, the system-wide file over them when there is one, the user's file
/// (--settings, else settings.json in the data directory) over that, and --flow-variant. False with a
/// one-line message naming the file and the setting when a file is unreadable or holds a bad setting.
bool ReadSettings(const Options& o, shell::GameSettings* settings, std::string* error);

/// Installs the run's settings in `engine`. False with a one-line message naming the file and the
/// setting when the file is unreadable or holds a bad setting.
bool InstallSettings(const Options& o, engine::Engine& engine, std::string* error);

}  // namespace app
