/*
 * Turns the command-line words into one Options value, and holds the usage and version texts.
 * ParseOptions walks the words once from left to right, starting from the defaults in Options. An
 * option that takes a value consumes the following word, and numbers are range-checked before they
 * are narrowed to int. The first bad word ends the parse with a message in `error` and no options,
 * so a caller never sees a half-filled result. Nothing is printed or run here: --help, --report
 * and --version just set flags for the caller to act on.
 */
#include "options.h"

#include <charconv>
#include <cmath>

#include "parse.h"

namespace app {

namespace {

// Accepts plain decimal digits and nothing else: from_chars skips no blanks and takes no sign for
// an unsigned type, and the end check refuses "12x". A number past 64 bits is refused through
// `ec`. `*out` may already hold 12 when "12x" fails, so callers must not use it after a false.
bool ParseU64(const std::string& s, uint64_t* out) {
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), *out);
  return ec == std::errc() && p == s.data() + s.size() && !s.empty();
}

// Splits at the first 'x': "1920x1080" gives 1920 and 1080, while "1x2x3" fails because "2x3" is
// not a number.
bool ParseSize(const std::string& s, int* w, int* h) {
  size_t x = s.find('x');
  if (x == std::string::npos) return false;
  uint64_t a = 0, b = 0;
  if (!ParseU64(s.substr(0, x), &a) || !ParseU64(s.substr(x + 1), &b)) return false;
  // The range is checked while the values are still 64 bits wide, so the casts below cannot
  // overflow. `*w` and `*h` stay untouched on a refusal.
  if (a < 16 || b < 16 || a > 16384 || b > 16384) return false;
  *w = int(a);
  *h = int(b);
  return true;
}

}  // namespace

// The defaults quoted here are plain text, separate from the initialisers in Options and the
// limits in ParseOptions, so a change there has to be repeated here.
std::string Usage() {
  return "usage: dental-clinic [options]\n"
         "  --headless          run without a window or sound device, on a fixed time step\n"
         "  --dt S              seconds per frame in headless mode (default 1/60)\n"
         "  --seed N            seed of the game's random draws (default: 1 headless, fresh each launch\n"
         "                      in the window)\n"
         "  --data-dir DIR      where preferences are kept (headless default: in memory only)\n"
         "  --scene NAME        start in this scene instead of the first one\n"
         "  --max-seconds S     stop after S seconds of unscaled time\n"
         "  --trace FILE        write every observable event as JSON lines (- for standard output)\n"
         "  --script FILE       play the input actions of FILE (see README)\n"
         "  --screen WxH        screen size in pixels (default 1920x1080)\n"
         "  --root DIR          folder holding scenes/ and assets/\n"
         "  --screenshot T:FILE write a PNG of the frame at T seconds since launch (repeatable)\n"
         "  --settings FILE     read the game's settings from FILE (default: DATA_DIR/settings.json)\n"
         "  --system-settings FILE\n"
         "                      the system-wide settings, read beneath the user's\n"
         "                      (default /etc/dental-clinic/settings.json; \"\" for none)\n"
         "  --flow-variant      play the flow variant: treatments follow each other along the patients\n"
         "  --autoplay          the autoplay player plays (headless: the run ends when it is done)\n"
         "  --autoplay-count N  treatments it finishes before it stops (default 1)\n"
         "  --autoplay-skip     it presses the intros' skip buttons\n"
         "  --report            print the sessions, time played, patients treated and tools\n"
         "                      finished that the data directory's analytics kept, and end\n"
         "  --version           the game's version\n"
         "  --monkey N          random input: N events over every scene (or --scene), the autoplay player\n"
         "                      ending each scene after each burst (see README)\n"
         "  --monkey-replay F   where the monkey writes the replay script of its run (default "
         "monkey-replay.txt)\n"
         "  --help              this text\n";
}

std::string Version() {
#ifdef DENTAL_VERSION
  // The macro must expand to a string, as it is converted straight to std::string.
  return DENTAL_VERSION;
#else
  return "unknown";
#endif
}

std::string VersionLine() {
  return "dental-clinic " + Version() + "\n";
}

// A repeated option overwrites its earlier value, except --screenshot, which adds to a list.
// Parsing goes on after --help or --version, so an unknown word later in the line is still an
// error.
std::optional<Options> ParseOptions(const std::vector<std::string>& args, std::string* error) {
  Options o;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    auto value = [&](std::string* out) {
      // A following word that starts with "--" counts as a missing value, so "--trace --headless"
      // is refused instead of writing to a file called "--headless". A single dash passes, which
      // "--trace -" needs.
      if (i + 1 >= args.size() || args[i + 1].rfind("--", 0) == 0) {
        *error = "option " + a + " needs a value";
        return false;
      }
      *out = args[++i];
      return true;
    };
    std::string v;
    if (a == "--headless") {
      o.headless = true;
    } else if (a == "--help" || a == "-h") {
      o.help = true;
    } else if (a == "--report") {
      o.report = true;
    } else if (a == "--version") {
      o.version = true;
    } else if (a == "--dt") {
      if (!value(&v)) return std::nullopt;
      // ParseNumber has already refused NaN and infinity, so these two comparisons settle the
      // range.
      if (!ParseNumber(v, &o.dt) || o.dt <= 0 || o.dt > 1) {
        *error = "option --dt: expected seconds above 0 and at most 1, got \"" + v + "\"";
        return std::nullopt;
      }
    } else if (a == "--seed") {
      if (!value(&v)) return std::nullopt;
      if (!ParseU64(v, &o.seed)) {
        *error = "option --seed: expected a whole number, got \"" + v + "\"";
        return std::nullopt;
      }
      // Recorded apart from the value, because "--seed 1" equals the default and could not be told
      // from no seed at all.
      o.seed_given = true;
    } else if (a == "--max-seconds") {
      if (!value(&v)) return std::nullopt;
      double s = 0;
      if (!ParseNumber(v, &s) || s < 0) {
        *error = "option --max-seconds: expected seconds of 0 or more, got \"" + v + "\"";
        return std::nullopt;
      }
      // Stored through a local because the field is optional: a limit of 0 seconds differs from no
      // limit.
      o.max_seconds = s;
    } else if (a == "--screen") {
      if (!value(&v)) return std::nullopt;
      if (!ParseSize(v, &o.screen_width, &o.screen_height)) {
        *error = "option --screen: expected WIDTHxHEIGHT in pixels (16 to 16384), got \"" + v + "\"";
        return std::nullopt;
      }
    } else if (a == "--screenshot") {
      if (!value(&v)) return std::nullopt;
      // The first colon ends the time, so the file name may hold more of them: "2.5:shots/a:b.png"
      // gives 2.5 and "shots/a:b.png".
      size_t colon = v.find(':');
      Screenshot shot;
      if (colon == std::string::npos || !ParseNumber(v.substr(0, colon), &shot.t) || shot.t < 0) {
        *error = "option --screenshot: expected T:FILE with T in seconds of 0 or more, got \"" + v + "\"";
        return std::nullopt;
      }
      shot.file = v.substr(colon + 1);
      if (shot.file.empty()) {
        *error = "option --screenshot: no file after the time in \"" + v + "\"";
        return std::nullopt;
      }
      o.screenshots.push_back(shot);
    } else if (a == "--settings") {
      if (!value(&o.settings)) return std::nullopt;
    } else if (a == "--system-settings") {
      // "" (no system-wide file) is a value of its own here, so it is taken as it is.
      if (i + 1 >= args.size()) {
        *error = "option --system-settings needs a value";
        return std::nullopt;
      }
      // A word starting with "--" is taken as the file too, unlike with the other value options.
      o.system_settings = args[++i];
    } else if (a == "--autoplay") {
      o.autoplay = true;
    } else if (a == "--autoplay-count") {
      if (!value(&v)) return std::nullopt;
      uint64_t n = 0;
      if (!ParseU64(v, &n) || n < 1 || n > 1000) {
        *error = "option --autoplay-count: expected a whole number from 1 to 1000, got \"" + v + "\"";
        return std::nullopt;
      }
      // A count switches the player on by itself, so --autoplay need not be given as well.
      o.autoplay = true;
      o.autoplay_count = int(n);
    } else if (a == "--autoplay-skip") {
      o.autoplay = true;
      o.autoplay_skip_intros = true;
    } else if (a == "--monkey") {
      if (!value(&v)) return std::nullopt;
      // Zero is refused because `monkey_events` of 0 means that the monkey is off.
      if (!ParseU64(v, &o.monkey_events) || o.monkey_events < 1 || o.monkey_events > 1000000000) {
        *error = "option --monkey: expected a number of events from 1 to 1000000000, got \"" + v + "\"";
        return std::nullopt;
      }
      // The monkey forces headless mode wherever it stands among the words, as no option sets
      // `headless` back to false.
      o.headless = true;
    } else if (a == "--monkey-replay") {
      if (!value(&o.monkey_replay)) return std::nullopt;
    } else if (a == "--flow-variant") {
      o.flow_variant = true;
    } else if (a == "--data-dir") {
      if (!value(&o.data_dir)) return std::nullopt;
    } else if (a == "--scene") {
      if (!value(&o.scene)) return std::nullopt;
    } else if (a == "--trace") {
      if (!value(&o.trace)) return std::nullopt;
    } else if (a == "--script") {
      if (!value(&o.script)) return std::nullopt;
    } else if (a == "--root") {
      if (!value(&o.root)) return std::nullopt;
    } else {
      *error = "unknown option \"" + a + "\" (see --help)";
      return std::nullopt;
    }
  }
  return o;
}

}  // namespace app
