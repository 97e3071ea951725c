#pragma once
// The headless driver: the same game on a fixed time step, without a window or sound device, driven by a
// script and writing the trace.

#include <iosfwd>
#include <string>

#include "options.h"

namespace app {

/// Exit codes of dental-clinic.
enum ExitCode { kExitOk = 0, kExitBadInput = 2, kExitRunFailed = 3 };

/// The folder holding scenes/ and assets/: the option, else the installed data beside the program
/// (BINDIR/../share/dental-clinic), else the source tree the program was built from.
std::string ProjectRoot(const Options& o);

/// The installed data folder beside the running program, or "" when there is none.
std::string InstalledRoot();

/// Runs the game headless until the script ends, the time is up or the game quits. Problems go to `err`
/// as one line each; the return value is the exit code.
int RunHeadless(const Options& o, std::ostream& err);

}  // namespace app
