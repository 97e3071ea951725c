#include "game.h"

#include "demo/demo.h"
#include "engine/engine.h"

namespace game {

namespace {
// Scene names as the game loads them, and their files.
struct SceneFile {
  const char* name;
  const char* file;
};
constexpr SceneFile kScenes[] = {
    {"Demo", "scenes/demo.json"},
};
constexpr const char* kTags[] = {"StainInsideTeeth", "LiningTeeth", "YellowTeeth", "WhiteTeeth"};
}  // namespace

void RegisterGame(engine::Engine& engine, const std::string& root) {
  auto& registry = engine.registry();
  for (const char* tag : kTags) registry.AddTag(tag);
  demo::Register(registry);
  for (const SceneFile& s : kScenes) engine.AddSceneFile(s.name, root + "/" + s.file);
}

}  // namespace game
