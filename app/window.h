#pragma once
// The window front end: the game in a resizable window, drawn on the 1920x1080 reference screen and
// letterboxed into any window size, with sound, the mouse or a finger as the pointer, and Escape or the
// back key as the back key.

#include <iosfwd>
#include <string>

#include "options.h"

namespace app {

/// Where the window keeps preferences by default: $XDG_DATA_HOME/dental-clinic, else
/// ~/.local/share/dental-clinic; "" when neither can be told (preferences then stay in memory).
std::string DefaultDataDir();

/// Runs the game in a window until it is closed, the game quits or --max-seconds pass. Problems go to
/// `err` as one line each; the return value is the exit code (see driver.h).
int RunWindow(const Options& o, std::ostream& err);

}  // namespace app
