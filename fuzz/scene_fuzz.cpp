// Any bytes as a scene file beside the game's own prefabs: the loader refuses them with SceneFileError or
// builds a scene that then runs a few frames; nothing crashes, hangs or trips a sanitizer.

#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>

#include "engine/engine.h"
#include "engine/scene.h"
#include "engine/scene_file.h"
#include "game.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string root = DENTAL_SOURCE_DIR;
  engine::EngineConfig config;
  config.trace_out = nullptr;
  config.warn = [](const std::string&) {};
  engine::Engine engine(config);
  engine.trace().SetKeep(false);
  game::RegisterGame(engine, root);
  std::unique_ptr<engine::Scene> scene;
  try {
    scene = engine::LoadSceneText(engine, "Fuzz", std::string(reinterpret_cast<const char*>(data), size),
                                  root + "/scenes/fuzz.json");
  } catch (const engine::SceneFileError&) {
    return 0;
  }
  try {
    engine.RunScene(std::move(scene));
    for (int i = 0; i < 5; ++i) engine.Step(1.0 / 60);
  } catch (const std::exception&) {
    // A scene the loader took may still fail in play (the program then stops with exit 3): no crash.
  }
  return 0;
}
