#pragma once
// The monkey: seeded random input over every scene of the game (presses, drags, releases, the back key,
// pauses; points on, off and far off the screen), and after each random burst the autoplay player takes
// over and must bring the scene to its end (another scene loads, or the game quits) within a bounded
// time. A crash, an exception or a scene that never ends is a failure, printed with its seed and a replay
// script for --script.

#include <cstdint>
#include <iosfwd>

#include "options.h"

namespace app {

/// Game seconds (unscaled) the autoplay player has to end a scene after a burst.
inline constexpr double kMonkeyTakeoverSeconds = 300;

/// Plays `o.monkey_events` random events, split over the scenes (only `o.scene` when given). Writes a
/// summary line to `out`, a failure line to `err`; returns the exit code (3 on a failure).
int RunMonkey(const Options& o, std::ostream& out, std::ostream& err);

}  // namespace app
