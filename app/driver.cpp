#include "driver.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>

#include "autoplay/autoplay.h"
#include "engine/assert.h"
#include "engine/engine.h"
#include "engine/file_text.h"
#include "engine/scene.h"
#include "engine/scene_file.h"
#include "engine_sdl/asset_check.h"
#include "front_end.h"
#include "game.h"
#include "modules/modules.h"
#include "monkey.h"
#include "script.h"

namespace app {

std::string InstalledRoot() {
#ifdef DENTAL_DATA_FROM_BIN
  std::error_code ec;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return "";
  const std::filesystem::path data = (exe.parent_path() / DENTAL_DATA_FROM_BIN).lexically_normal();
  if (std::filesystem::is_directory(data / "scenes", ec) &&
      std::filesystem::is_directory(data / "assets", ec))
    return data.string();
#endif
  return "";
}

std::string ProjectRoot(const Options& o) {
  if (!o.root.empty()) return o.root;
  if (std::string installed = InstalledRoot(); !installed.empty()) return installed;
#ifdef DENTAL_SOURCE_DIR
  return DENTAL_SOURCE_DIR;
#else
  return ".";
#endif
}

int RunHeadless(const Options& o, std::ostream& err) {
  const std::string root = ProjectRoot(o);

  if (o.monkey_events > 0) {
    if (o.autoplay || !o.script.empty()) {
      err << "dental-clinic: --monkey plays alone, without --autoplay or --script\n";
      return kExitBadInput;
    }
    return RunMonkey(o, std::cout, err);
  }
  if (o.autoplay && !o.script.empty()) {
    err << "dental-clinic: --autoplay and --script cannot play at once\n";
    return kExitBadInput;
  }
  // The script is read whole before anything runs, so a bad line costs nothing.
  std::optional<std::vector<Action>> actions;
  if (!o.script.empty()) {
    std::string text, error;
    if (!engine::ReadFileText(o.script, &text, &error)) {
      err << "dental-clinic: cannot read script " << o.script << ": " << error << "\n";
      return kExitBadInput;
    }
    actions = ParseScript(text, o.script, &error);
    if (!actions) {
      err << "dental-clinic: " << error << "\n";
      return kExitBadInput;
    }
  }

  std::ofstream trace_file;
  std::ostream* trace_out = nullptr;
  if (!OpenTrace(o, trace_file, &trace_out, err)) return kExitBadInput;

  engine::EngineConfig config;
  config.seed = o.seed;
  config.data_dir = o.data_dir;
  config.assets_dir = root + "/assets";
  config.screen_width = o.screen_width;
  config.screen_height = o.screen_height;
  config.trace_out = trace_out;
  config.warn = [&err](const std::string& m) { err << "dental-clinic: warning: " << m << "\n"; };
  // The driver's dt is the frame; a frame is never cut, whatever its length.
  config.max_frame = o.dt;
  config.keep_scene_documents = true;  // the clinic hall, loaded after every patient, is parsed once

  try {
    engine::Engine engine(config);
    engine.trace().SetKeep(false);  // long runs must not grow: the file is the record
    // Every scene's files are checked when it loads: that they exist, and, when frames are drawn, that
    // they rasterise and decode.
    const bool drawing = !o.screenshots.empty();
    engine_sdl::AssetChecker checker(root + "/assets", drawing ? engine_sdl::AssetChecker::Mode::kDecode
                                                               : engine_sdl::AssetChecker::Mode::kExists);
    engine.OnSceneBuilt([&checker](engine::Scene& s) { checker.Check(s); });
    // Frames are drawn by the drawing module, loaded only for them.
    std::unique_ptr<HeadlessFrames> frames;
    Screenshots shots(o.screenshots);
    if (drawing) {
      std::string error;
      const DrawingModule* module = Drawing(&error);
      if (module) frames = module->open_frames(o.screen_width, o.screen_height, root + "/assets", &error);
      if (!frames) {
        err << "dental-clinic: " << error << "\n";
        return kExitRunFailed;
      }
    }

    std::unique_ptr<ScriptPlayer> player;
    if (actions) player = std::make_unique<ScriptPlayer>(engine, std::move(*actions), o.script, o.dt);

    std::unique_ptr<autoplay::Autoplay> autoplay;
    if (o.autoplay)
      autoplay = std::make_unique<autoplay::Autoplay>(
          engine, autoplay::AutoplayOptions{o.autoplay_count, o.autoplay_skip_intros});
    // The autoplay player has an hour of play at most, unless the run sets its own limit (-1: none).
    const double limit = o.max_seconds ? *o.max_seconds : autoplay ? 3600.0 : -1.0;

    // Every clip's length is read now, so that no scene's load opens a sound file.
    engine.audio().PrepareAll();
    if (int code = StartGame(engine, o, root, err); code != kExitOk) return code;
    // The scene files are read ahead during the first frames, so that no load of the road parses one.
    engine.ReadScenesAhead(game::ScenesAhead());

    while (true) {
      if (shots.Due(engine.unscaled_time())) {
        // The frame at or first after the asked time, drawn with the same code as the window's.
        frames->Draw(engine);
        if (!frames->TakeDue(shots, engine.unscaled_time(), err)) return kExitRunFailed;
      }
      if (limit >= 0 && engine.unscaled_time() >= limit - 1e-9) break;
      if (autoplay && !autoplay->Tick()) break;
      if (player) {
        std::string error;
        bool more = player->Tick(&error);
        if (!error.empty()) {
          err << "dental-clinic: " << error << "\n";
          return kExitRunFailed;
        }
        if (!more) break;
      }
      engine.Step(o.dt);
      if (engine.quit_requested()) break;
    }
    if (trace_out) trace_out->flush();
    if (autoplay && autoplay->treatments_done() < o.autoplay_count) {
      err << "dental-clinic: autoplay finished " << autoplay->treatments_done() << " of " << o.autoplay_count
          << " treatments in " << limit
          << " s; its last action: " << (autoplay->last_action().empty() ? "none" : autoplay->last_action())
          << "\n";
      return kExitRunFailed;
    }
    return shots.CheckAllTaken(engine.unscaled_time(), err);
  } catch (...) {
    return ExitForCurrentException(err);
  }
}

}  // namespace app
