/*
 * Plays random pointer and back-key input from each start scene, then lets the autoplay player try
 * to end the scene the input has led to. The main loop starts a game when none is running, plays a
 * burst and hands over, until the event budget is used up or a failure is thrown. Input goes
 * through Recorder before the engine steps, so the script follows the game being played.
 * `finishes` carries over between start scenes and holds which scenes the player can end. The
 * handlers at the end print the command that replays a failure.
 */
#include "monkey.h"

#include <fcntl.h>
#include <unistd.h>

#include <cinttypes>
#include <cstdio>
#include <exception>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <ostream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "autoplay/autoplay.h"
#include "driver.h"
#include "engine/engine.h"
#include "engine/input.h"
#include "engine/scene.h"
#include "engine/shown.h"
#include "engine_sdl/asset_check.h"
#include "front_end.h"
#include "game.h"
#include "settings_file.h"

namespace app {

namespace {

// The input of a run written as a script, one action a frame, so `--script` plays the same run again.
// Each line goes to the file at once: a crash leaves the script up to the frame that crashed.
class Recorder {
 public:
  explicit Recorder(std::string file) : file_(std::move(file)) {}
  ~Recorder() { Close(); }

  // Truncates the file, so it holds the latest game alone; the header line keeps the settings a
  // replay has to match. If the open fails, fd_ is -1 and Line drops what it is given.
  void Start(const Options& o, const std::string& scene) {
    Close();
    fd_ = ::open(file_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    waiting_ = 0;
    Line("# replay: dental-clinic --headless --seed " + std::to_string(o.seed) + " --dt " + Number(o.dt) +
         " --screen " + std::to_string(o.screen_width) + "x" + std::to_string(o.screen_height) +
         " --scene \"" + scene + "\" --script " + file_);
  }

  // Before each frame: what was queued for it.
  void Frame(const std::vector<engine::Input::Event>& events, double dt) {
    last_dt_ = dt;
    // Idle frames are only counted, and the next event writes them as one line: 3 empty frames at
    // a dt of 0.25 become "wait 0.75".
    if (events.empty()) {
      ++waiting_;
      return;
    }
    if (waiting_ > 0) Line("wait " + Number(double(waiting_) * dt));
    waiting_ = 0;
    if (events.size() > 1) Line("# " + std::to_string(events.size()) + " events in one frame");
    for (const auto& e : events) {
      switch (e.type) {
        case engine::Input::Type::kDown:
          Line("press " + Number(e.screen.x) + " " + Number(e.screen.y));
          break;
        case engine::Input::Type::kMove:
          Line("move " + Number(e.screen.x) + " " + Number(e.screen.y));
          break;
        case engine::Input::Type::kUp:
          Line("release");
          break;
        case engine::Input::Type::kBack:
          Line("back");
          break;
      }
    }
  }

  const std::string& file() const { return file_; }

 private:
  static std::string Number(double v) {
    char buf[40];
    // 17 significant digits are enough to read the same double back; 0.1 is written as
    // 0.10000000000000001.
    std::snprintf(buf, sizeof buf, "%.17g", v);
    return buf;
  }
  void Line(const std::string& s) {
    if (fd_ < 0) return;
    std::string line = s + "\n";
    if (::write(fd_, line.data(), line.size()) < 0) {
      ::close(fd_);
      fd_ = -1;
    }
  }
  void Close() {
    // Idle frames at the end have no later event to write them out. last_dt_ keeps their step,
    // since Close is given none.
    if (waiting_ > 0) Line("wait " + Number(double(waiting_) * last_dt_));
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

  std::string file_;
  int fd_ = -1;
  int64_t waiting_ = 0;
  double last_dt_ = 0;
};

struct Failure {
  std::string what;
};

// One game from a start scene: the engine with the same set-up as a headless run.
struct Run {
  engine::EngineConfig config;
  std::unique_ptr<engine::Engine> engine;
  std::unique_ptr<engine_sdl::AssetChecker> checker;

  Run(const Options& o, const std::string& root, const std::string& scene, std::ostream& err,
      std::ostream* trace = nullptr) {
    config.seed = o.seed;
    config.trace_out = trace;
    config.assets_dir = root + "/assets";
    config.screen_width = o.screen_width;
    config.screen_height = o.screen_height;
    config.max_frame = o.dt;
    config.warn = [](const std::string&) {};
    engine = std::make_unique<engine::Engine>(config);
    engine->trace().SetKeep(false);
    checker =
        std::make_unique<engine_sdl::AssetChecker>(root + "/assets", engine_sdl::AssetChecker::Mode::kExists);
    // Registered before StartGame, so that the first scene is checked too. The callback holds a
    // plain pointer to the checker, which must live as long as scenes are built.
    engine->OnSceneBuilt([c = checker.get()](engine::Scene& s) { c->Check(s); });
    Options start = o;
    start.scene = scene;
    if (StartGame(*engine, start, root, err) != kExitOk) throw Failure{"the scene does not start"};
  }
};

}  // namespace

int RunMonkey(const Options& o, std::ostream& out, std::ostream& err) {
  const std::string root = ProjectRoot(o);
  std::vector<std::string> scenes;
  if (!o.scene.empty()) {
    scenes.push_back(o.scene);
  } else {
    engine::Engine names;
    game::RegisterGame(names, root);
    scenes = names.scene_names();
  }
  Recorder recorder(o.monkey_replay);
  const double dt = o.dt;
  uint64_t events = 0, takeovers = 0, scene_changes = 0;
  std::map<std::string, bool> finishes;  // scene name: the autoplay player ends it when untouched
  std::string start, where;
  std::ofstream trace_file;  // --trace: the game since the recorder's script began

  // Whether the autoplay player alone ends `name` from its start: only such scenes are taken over.
  auto finishes_untouched = [&](const std::string& name) {
    // Each scene is tried once and the answer kept, since a try can take kMonkeyTakeoverSeconds of
    // game time.
    auto it = finishes.find(name);
    if (it != finishes.end()) return it->second;
    std::ostringstream quiet;
    Run run(o, root, name, quiet);
    engine::Engine& e = *run.engine;
    // The treatment count is set very high, so that a scene change, a quit or the time limit ends
    // the try; the result of Tick is not used.
    autoplay::Autoplay player(e, {1 << 30, false});
    const uint32_t serial = e.scene()->serial();
    bool ended = false;
    while (e.unscaled_time() < kMonkeyTakeoverSeconds) {
      player.Tick();
      e.Step(dt);
      if (e.quit_requested() || e.scene()->serial() != serial) {
        ended = true;
        break;
      }
    }
    return finishes[name] = ended;
  };

  try {
    for (size_t si = 0; si < scenes.size(); ++si) {
      start = scenes[si];
      // The first scene takes the remainder: 1000 events over 3 scenes give 334, 333 and 333.
      uint64_t budget = o.monkey_events / scenes.size() + (si == 0 ? o.monkey_events % scenes.size() : 0);
      // Mixing in the scene name gives the start scenes different sequences under one seed. A new
      // game from the same start scene goes on with the sequence instead of repeating it.
      std::mt19937_64 rng(o.seed * 0x9e3779b97f4a7c15ull ^ std::hash<std::string>{}(start));
      auto uniform = [&](double lo, double hi) {
        return std::uniform_real_distribution<double>(lo, hi)(rng);
      };
      auto chance = [&](double p) { return uniform(0, 1) < p; };
      const double w = o.screen_width, h = o.screen_height;
      auto point = [&]() -> engine::Vec2 {
        // Four points in five land on the screen, 15% within one screen size beyond its edges, and
        // 5% anywhere in a far wider square. On a width of 1000, r = 0.9 draws x between -1000 and
        // 2000.
        const double r = uniform(0, 1);
        if (r < 0.8) return {float(uniform(0, w)), float(uniform(0, h))};
        if (r < 0.95) return {float(uniform(-w, 2 * w)), float(uniform(-h, 2 * h))};
        return {float(uniform(-1e5, 1e5)), float(uniform(-1e5, 1e5))};
      };

      std::unique_ptr<Run> run;
      auto frame = [&]() {
        engine::Engine& e = *run->engine;
        recorder.Frame(e.input().queued(), dt);
        e.Step(dt);
      };
      while (budget > 0) {
        if (!run || run->engine->quit_requested()) {
          // The old engine goes first, as it was given the pointer to the trace stream that is
          // closed and reopened below. Script and trace both start afresh, so they cover the same
          // game.
          run.reset();
          recorder.Start(o, start);
          if (trace_file.is_open()) trace_file.close();
          std::ostream* trace_out = nullptr;
          if (!o.trace.empty() && !OpenTrace(o, trace_file, &trace_out, err))
            throw Failure{"cannot write the trace"};
          run = std::make_unique<Run>(o, root, start, err, trace_out);
        }
        engine::Engine& e = *run->engine;
        engine::Input& input = e.input();
        // A burst of random input.
        const uint64_t burst = std::min<uint64_t>(budget, uint64_t(uniform(100, 600)));
        // Each turn costs one event, even a pause or a release without a press. A quit ends the
        // burst early and leaves the rest of the budget to the next game.
        for (uint64_t i = 0; i < burst && !e.quit_requested(); ++i, --budget, ++events) {
          where = e.scene() ? e.scene()->name() : "";
          int idle = 0;
          const double r = uniform(0, 1);
          // The same draw means different things by pointer state: r = 0.7 is a pause while the
          // pointer is up and a release while it is down.
          if (!input.pointer_down()) {
            if (r < 0.45) {
              engine::Vec2 p = point();
              input.PointerMove(p);
              input.PointerDown(p);
            } else if (r < 0.60) {
              input.PointerMove(point());
            } else if (r < 0.66) {
              input.BackKey();
            } else if (r < 0.78) {
              idle = int(uniform(1, 180));  // a pause
            } else {
              input.PointerUp(input.pointer());
            }
          } else {
            if (r < 0.65) {
              engine::Vec2 p = input.pointer();
              // One move in ten jumps to a random point; the others shift by at most 80 on each
              // axis, so that they trace a drag.
              engine::Vec2 next =
                  chance(0.1) ? point()
                              : engine::Vec2{p.x + float(uniform(-80, 80)), p.y + float(uniform(-80, 80))};
              input.PointerMove(next);
            } else if (r < 0.92) {
              input.PointerUp(input.pointer());
            } else if (r < 0.95) {
              input.BackKey();
            } else {
              idle = int(uniform(1, 60));
            }
          }
          // The script plays a press as a move and a press in one frame; the move is its own action.
          if (input.queued().size() == 2) {
            auto down = input.queued()[1];
            std::vector<engine::Input::Event> split = {down};
            // Only the record is cut to the press; the engine still plays both queued events in
            // this step.
            recorder.Frame(split, dt);
            e.Step(dt);
          } else {
            frame();
          }
          for (int k = 0; k < idle && !e.quit_requested(); ++k) frame();
          const int gap = int(uniform(0, 4));
          for (int k = 0; k < gap && !e.quit_requested(); ++k) frame();
        }
        if (e.quit_requested()) continue;
        // A held pointer is let go before the handover, in a recorded frame that does not count
        // against the budget.
        if (input.pointer_down()) {
          input.PointerUp(input.pointer());
          frame();
        }
        // The autoplay player takes over from where the burst left the game.
        const std::string name = e.scene()->name();
        where = name;
        auto known = finishes.find(name);
        // A scene the player is known not to end gets no takeover; the next burst goes on in the
        // same game.
        if (known != finishes.end() && !known->second) continue;
        ++takeovers;
        autoplay::Autoplay player(e, {1 << 30, false});
        const uint32_t serial = e.scene()->serial();
        const double until = e.unscaled_time() + kMonkeyTakeoverSeconds;
        bool ended = true;
        while (!e.quit_requested() && e.scene()->serial() == serial) {
          if (e.unscaled_time() >= until) {
            ended = false;
            break;
          }
          player.Tick();
          frame();
        }
        if (ended) {
          finishes[name] = true;
          ++scene_changes;
          continue;
        }
        char t[32];
        std::snprintf(t, sizeof t, "%.3f", e.unscaled_time());
        // The text is built while the engine still exists, since run.reset() below destroys the
        // game it describes.
        Failure stuck{
            "stuck: scene " + engine::Quoted(name) + " did not end within " +
            std::to_string(int(kMonkeyTakeoverSeconds)) + " s of the autoplay player taking over (at " + t +
            " s; its last action: " + (player.last_action().empty() ? "none" : player.last_action()) + ")"};
        // Stuck, unless the player cannot end this scene even untouched (it is then never taken over):
        // that is tried once, in a game of its own after this one (one game at a time holds the process).
        if (known == finishes.end()) {
          run.reset();
          // The untouched try writes neither script nor trace, so both still show the stuck game
          // if `stuck` is thrown.
          if (!finishes_untouched(name)) continue;  // a new game from the start scene goes on
        }
        throw stuck;
      }
    }
  } catch (const Failure& f) {
    err << "dental-clinic: monkey: " << f.what << "; seed " << o.seed << ", started in "
        << engine::Quoted(start) << "; replay: dental-clinic --headless --seed " << o.seed << " --scene \""
        << start << "\" --script " << recorder.file() << "\n";
    return kExitRunFailed;
  } catch (const std::exception& x) {
    err << "dental-clinic: monkey: the game stopped in " << engine::Quoted(where) << ": " << x.what()
        << "; seed " << o.seed << ", started in " << engine::Quoted(start)
        << "; replay: dental-clinic --headless --seed " << o.seed << " --scene \"" << start << "\" --script "
        << recorder.file() << "\n";
    return kExitRunFailed;
  }
  std::string not_taken;
  for (auto& [name, ends] : finishes)
    if (!ends) not_taken += (not_taken.empty() ? "" : ", ") + name;
  // Reached only when nothing was thrown, which is why the crash and stuck counts are fixed at 0.
  out << "monkey: " << events << " events over " << scenes.size() << " scenes, " << takeovers
      << " takeovers by the autoplay player, " << scene_changes
      << " scenes ended, 0 crashes, 0 stuck states (seed " << o.seed << ")";
  if (!not_taken.empty())
    out << "; not taken over (the autoplay player does not end them untouched): " << not_taken;
  out << "\n";
  return kExitOk;
}

}  // namespace app
