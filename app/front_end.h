#pragma once
// What the two front ends (the window and the headless driver) share: starting the game, taking the
// screenshots asked for, and turning a failure into the one line and exit code of the program.

#include <SDL.h>

#include <fstream>
#include <iosfwd>
#include <string>
#include <vector>

#include "options.h"

namespace engine {
class Engine;
}

namespace app {

/// Where the trace goes: nowhere, standard output ("-") or a file opened into `file`. False, with the
/// one line in `err`, when the file cannot be written.
bool OpenTrace(const Options& o, std::ofstream& file, std::ostream** out, std::ostream& err);

/// Registers the game, installs the run's settings and loads the first scene (--scene, else the
/// game's). Returns kExitOk, or the exit code after writing the reason to `err` as one line.
int StartGame(engine::Engine& engine, const Options& o, const std::string& root, std::ostream& err);

/// The screenshots a run asked for, in time order.
class Screenshots {
 public:
  explicit Screenshots(std::vector<Screenshot> shots);
  /// True when a screenshot falls due at unscaled time `now` (the frame at or first after its time).
  bool Due(double now) const;
  /// Writes every screenshot due at `now` from what `renderer` has drawn. False, with the one line in
  /// `err`, when a file cannot be written.
  bool TakeDue(SDL_Renderer* renderer, double now, std::ostream& err);
  /// kExitOk when every screenshot was taken; else the one line and kExitRunFailed.
  int CheckAllTaken(double ended_at, std::ostream& err) const;

 private:
  std::vector<Screenshot> shots_;
  size_t next_ = 0;
};

/// Called inside a catch block of a front end: writes the one line for the exception being handled and
/// returns the exit code (2 for a missing or broken asset, 3 for anything else that stopped the game).
int ExitForCurrentException(std::ostream& err);

}  // namespace app
