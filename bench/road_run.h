#pragma once
// The road of four patients as `dental-clinic --headless --autoplay-count 4` plays it (the same options,
// engine set-up, asset check and autoplay player as the headless driver), in this process, frame by frame,
// so that benchmarks can time or count each frame.

#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <memory>
#include <string>

#include "autoplay/autoplay.h"
#include "driver.h"
#include "engine/engine.h"
#include "engine/scene.h"
#include "engine_sdl/asset_check.h"
#include "front_end.h"
#include "game.h"
#include "options.h"

// Under callgrind, a benchmark dumps the frames it names one by one; elsewhere these do nothing.
#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#else
#define CALLGRIND_ZERO_STATS
#define CALLGRIND_DUMP_STATS_AT(what) (void)(what)
#endif

namespace bench {

/// The thread's page faults so far (memory it touched first), counted only with BENCH_FAULTS set: the
/// two system calls a frame slow the play, so not for the timing figures.
inline long MinorFaults() {
  static const bool count = std::getenv("BENCH_FAULTS") != nullptr;
  if (!count) return 0;
  rusage u{};
  getrusage(RUSAGE_THREAD, &u);
  return u.ru_minflt;
}

/// An engine on the game's scene files, its trace kept nowhere, with `scene` loaded (not yet started: its
/// first frame starts it). Treatments alone are benchmarked on it.
inline std::unique_ptr<engine::Engine> SceneEngine(const std::string& scene) {
  engine::EngineConfig config;
  config.assets_dir = std::string(DENTAL_SOURCE_DIR) + "/assets";
  config.keep_scene_documents = true;  // as the headless driver
  auto engine = std::make_unique<engine::Engine>(config);
  engine->trace().SetKeep(false);
  game::RegisterGame(*engine, DENTAL_SOURCE_DIR);
  engine->LoadScene(scene);
  return engine;
}

class Road {
 public:
  /// The road of `patients` treatments from the splash, intros played.
  explicit Road(int patients, std::string scene = "") {
    options_.headless = true;
    options_.autoplay = true;
    options_.autoplay_count = patients;
    options_.scene = std::move(scene);
    const std::string root = app::ProjectRoot(options_);
    engine::EngineConfig config;
    config.seed = options_.seed;
    config.assets_dir = root + "/assets";
    config.screen_width = options_.screen_width;
    config.screen_height = options_.screen_height;
    config.max_frame = options_.dt;
    config.keep_scene_documents = true;  // as the headless driver
    engine_ = std::make_unique<engine::Engine>(config);
    engine_->trace().SetKeep(false);
    checker_ =
        std::make_unique<engine_sdl::AssetChecker>(root + "/assets", engine_sdl::AssetChecker::Mode::kExists);
    engine_->OnSceneBuilt([this](engine::Scene& s) { checker_->Check(s); });
    player_ = std::make_unique<autoplay::Autoplay>(
        *engine_, autoplay::AutoplayOptions{options_.autoplay_count, options_.autoplay_skip_intros});
    engine_->audio().PrepareAll();
    if (app::StartGame(*engine_, options_, root, std::cerr) != app::kExitOk) {
      std::fprintf(stderr, "the game does not start\n");
      std::exit(1);
    }
    engine_->ReadScenesAhead(game::ScenesAhead());  // as the headless driver
  }

  engine::Engine& engine() { return *engine_; }
  autoplay::Autoplay& player() { return *player_; }
  double dt() const { return options_.dt; }
  /// Game time played: the driver's frames times its step.
  double played() const { return frames_ * options_.dt; }

  /// The player's turn; false once it is done (or after an hour of play, as the driver stops).
  bool Tick() {
    if (engine_->unscaled_time() >= 3600 - 1e-9) {
      std::fprintf(stderr, "autoplay did not finish in an hour\n");
      std::exit(1);
    }
    return player_->Tick();
  }
  /// One frame; true when it loaded another scene (its end builds the next one).
  bool Step() {
    const uint32_t serial = engine_->scene()->serial();
    engine_->Step(options_.dt);
    ++frames_;
    return engine_->scene()->serial() != serial;
  }

 private:
  app::Options options_;
  std::unique_ptr<engine::Engine> engine_;
  std::unique_ptr<engine_sdl::AssetChecker> checker_;
  std::unique_ptr<autoplay::Autoplay> player_;
  long frames_ = 0;
};

}  // namespace bench
