/*
 * Runs arbitrary bytes through one reader per function: scenes, scripts, settings and preferences.
 * Input a reader refuses in the agreed way returns normally, while a broken promise ends in
 * std::abort or an escaping exception.
 */
#include "inputs.h"

#include <unistd.h>

#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "engine/engine.h"
#include "engine/prefs.h"
#include "engine/scene.h"
#include "engine/scene_file.h"
#include "game.h"
#include "script.h"
#include "shell/settings.h"

namespace fuzz {

void SceneInput(const uint8_t* data, size_t size) {
  const std::string root = DENTAL_SOURCE_DIR;
  engine::EngineConfig config;
  config.trace_out = nullptr;
  config.warn = [](const std::string&) {};
  engine::Engine engine(config);
  engine.trace().SetKeep(false);
  game::RegisterGame(engine, root);
  std::unique_ptr<engine::Scene> scene;
  // Only SceneFileError counts as a refusal; another exception from the loader escapes and shows
  // up as a failure.
  try {
    scene = engine::LoadSceneText(engine, "Fuzz", std::string(reinterpret_cast<const char*>(data), size),
                                  root + "/scenes/fuzz.json");
  } catch (const engine::SceneFileError&) {
    return;
  }
  try {
    engine.RunScene(std::move(scene));
    for (int i = 0; i < 5; ++i) engine.Step(1.0 / 60);
  } catch (const std::exception&) {
    // A scene the loader took may still fail in play (the program then stops with exit 3): no crash.
  }
}

void ScriptInput(const uint8_t* data, size_t size) {
  std::string error;
  auto actions = app::ParseScript(std::string(reinterpret_cast<const char*>(data), size), "fuzz.txt", &error);
  // rfind at position 0 tests for a prefix, so a refusal must begin with the file name and hold no
  // line break.
  if (!actions && (error.rfind("fuzz.txt:", 0) != 0 || error.find('\n') != std::string::npos)) std::abort();
}

void SettingsInput(const uint8_t* data, size_t size) {
  std::string error;
  auto s =
      shell::ParseSettings(std::string(reinterpret_cast<const char*>(data), size), "settings.json", &error);
  if (!s && (error.rfind("settings.json: ", 0) != 0 || error.find('\n') != std::string::npos)) std::abort();
}

void PrefsInput(const uint8_t* data, size_t size) {
  namespace fs = std::filesystem;
  // The process id keeps parallel runs apart, and the directory is emptied for each input so that
  // nothing carries over.
  static const fs::path dir = fs::temp_directory_path() / ("prefs_fuzz_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  // The temporary stream closes at the end of this statement, before the store opens the file.
  std::ofstream(dir / "prefs.json", std::ios::binary)
      .write(reinterpret_cast<const char*>(data), std::streamsize(size));
  auto quiet = [](const std::string&) {};
  {
    // The inner scope destroys this store before the second one opens.
    engine::Prefs p(dir.string(), quiet);
    p.SetInt("Fuzz_Written", 7);
  }
  engine::Prefs again(dir.string(), quiet);
  if (again.GetInt("Fuzz_Written") != 7) std::abort();
}

}  // namespace fuzz
