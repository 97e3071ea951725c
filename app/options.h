#pragma once
// Command-line options of dental-clinic.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace app {

/// A picture of the frame at `t` seconds of unscaled time since launch, written to `file` as a PNG.
struct Screenshot {
  double t = 0;
  std::string file;
};

struct Options {
  bool headless = false;
  double dt = 1.0 / 60.0;
  uint64_t seed = 1;
  bool seed_given = false;  ///< --seed chose it; else the window draws a fresh one each launch
  std::string
      data_dir;       ///< "" : headless keeps preferences in memory; the window uses the user's data folder
  std::string scene;  ///< "" : the game's first scene
  std::optional<double> max_seconds;
  std::string trace;  ///< "" none, "-" standard output, else a file
  std::string script;
  std::string root;  ///< the folder holding scenes/ and assets/
  int screen_width = 1920;
  int screen_height = 1080;
  std::vector<Screenshot> screenshots;
  std::string settings;  ///< "" : settings.json in the data directory, if there is one
  /// The system-wide settings, read beneath the user's ("" : none).
  std::string system_settings = "/etc/dental-clinic/settings.json";
  bool flow_variant = false;  ///< switches the flow variant on from this run
  bool autoplay = false;      ///< the autoplay player plays
  int autoplay_count = 1;     ///< treatments the autoplay player finishes before it stops
  bool autoplay_skip_intros = false;
  bool help = false;
  bool report = false;  ///< prints what the analytics kept in the data directory, and ends
  bool version = false;
  uint64_t monkey_events = 0;                       ///< > 0: the monkey plays this many random events
  std::string monkey_replay = "monkey-replay.txt";  ///< where the monkey writes its replay script
};

/// Parses argv. Returns the options, or puts a one-line message naming the problem in `error`.
std::optional<Options> ParseOptions(const std::vector<std::string>& args, std::string* error);

/// The usage text printed by --help.
std::string Usage();

/// The game's version ("0.1.0").
std::string Version();

/// The line printed by --version.
std::string VersionLine();

}  // namespace app
