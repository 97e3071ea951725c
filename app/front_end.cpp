/*
 * Opens the trace, brings an engine to its first scene, tracks the screenshots and maps exceptions
 * to exit codes. The headless driver opens the trace before it builds the engine, because the
 * engine's configuration takes the stream pointer; it then calls StartGame and asks Due before
 * each step. CheckAllTaken closes a run that ended normally, while ExitForCurrentException handles
 * one that threw.
 */
#include "front_end.h"

#include <algorithm>
#include <exception>
#include <iostream>
#include <ostream>

#include "driver.h"
#include "engine/engine.h"
#include "engine/scene_file.h"
#include "engine_sdl/asset_check.h"
#include "engine_sdl/render.h"
#include "game.h"
#include "services/analytics.h"
#include "settings_file.h"
#include "shell/settings.h"

namespace app {

// `*out` may point at `file`, so the caller must keep that stream alive as long as the engine
// writes to it.
bool OpenTrace(const Options& o, std::ofstream& file, std::ostream** out, std::ostream& err) {
  *out = nullptr;
  if (o.trace == "-") {
    *out = &std::cout;
  } else if (!o.trace.empty()) {
    file.open(o.trace, std::ios::binary | std::ios::trunc);
    if (!file) {
      err << "dental-clinic: cannot write trace " << o.trace << "\n";
      return false;
    }
    *out = &file;
  }
  return true;
}

int StartGame(engine::Engine& engine, const Options& o, const std::string& root, std::ostream& err) {
  game::RegisterGame(engine, root);
  std::string error;
  if (!InstallSettings(o, engine, &error)) {
    err << "dental-clinic: " << error << "\n";
    return kExitBadInput;
  }
  // The analytics live for the whole run: their store opens now, and the facade is ready (or has
  // failed) when the first scene starts.
  const shell::GameSettings& settings = shell::Settings(engine);
  services::AnalyticsConfig analytics;
  analytics.enabled = settings.analytics;
  analytics.store_path = services::StorePath(engine.config().data_dir);
  analytics.collector = settings.analytics_url;
  services::AnalyticsOf(engine).Start(engine, analytics);
  services::AnalyticsOf(engine).Poll(engine, /*wait=*/true);
  const std::string first = o.scene.empty() ? game::kFirstScene : o.scene;
  if (!engine.has_scene_file(first)) {
    err << "dental-clinic: unknown scene \"" << first << "\"\n";
    return kExitBadInput;
  }
  // A broken first scene counts as bad input (2); the same exception thrown later in play reaches
  // ExitForCurrentException and gives 3.
  try {
    engine.LoadScene(first);
  } catch (const engine::SceneFileError& e) {
    err << "dental-clinic: " << e.what() << "\n";
    return kExitBadInput;
  }
  return kExitOk;
}

Screenshots::Screenshots(std::vector<Screenshot> shots) : shots_(std::move(shots)) {
  // The stable sort keeps shots asked for the same time in the order given.
  std::stable_sort(shots_.begin(), shots_.end(), [](auto& a, auto& b) { return a.t < b.t; });
}

bool Screenshots::Due(double now) const {
  // The tolerance absorbs rounding in a clock summed from steps: ten steps of 0.1 give
  // 0.9999999999999999, which still meets a shot at 1.0.
  return next_ < shots_.size() && shots_[next_].t <= now + 1e-9;
}

int Screenshots::CheckAllTaken(double ended_at, std::ostream& err) const {
  if (next_ >= shots_.size()) return kExitOk;
  err << "dental-clinic: screenshot at " << shots_[next_].t << " s was not taken: the run ended at "
      << ended_at << " s\n";
  return kExitRunFailed;
}

int ExitForCurrentException(std::ostream& err) {
  try {
    // Rethrows the exception being handled to sort it by type; with none in flight this would end
    // the program through std::terminate.
    throw;
  } catch (const engine_sdl::AssetError& e) {
    err << "dental-clinic: " << e.what() << "\n";
    return kExitBadInput;
  } catch (const engine::SceneFileError& e) {
    err << "dental-clinic: " << e.what() << "\n";
    return kExitRunFailed;
  } catch (const std::exception& e) {
    err << "dental-clinic: the game stopped: " << e.what() << "\n";
    return kExitRunFailed;
  } catch (...) {
    err << "dental-clinic: the game stopped\n";
    return kExitRunFailed;
  }
}

}  // namespace app
