#include "game.h"

#include "demo/demo.h"
#include "engine/engine.h"
#include "engine/scene.h"
#include "intro/talking_scene.h"
#include "menu/clip_mask.h"
#include "menu/main_menu.h"
#include "selection/selection_scene.h"
#include "services/connectivity.h"
#include "shell/grown_up_gate.h"
#include "shell/main_menu_buttons.h"
#include "shell/screen_cover.h"
#include "shell/settings.h"
#include "shell/shared_behaviours.h"
#include "shell/splash.h"
#include "treatment/gameplay_panda.h"
#include "treatment/gameplay_piggy.h"
#include "treatment/gameplay_pinguin.h"
#include "treatment/gameplay_squirrel.h"
#include "treatment/tool_drag.h"
#include "treatment/tool_tip.h"

namespace game {

namespace {
// Scene names as the game loads them, and their files.
struct SceneFile {
  const char* name;
  const char* file;
};
constexpr SceneFile kScenes[] = {
    {"Demo", "scenes/demo.json"},
    {"Splash", "scenes/splash.json"},
    {"MainMenu", "scenes/main_menu.json"},
    {"Selection", "scenes/selection.json"},
    {"Talking Pinguin", "scenes/talking_pinguin.json"},
    {"Talking Panda", "scenes/talking_panda.json"},
    {"Talking Piggy", "scenes/talking_piggy.json"},
    {"GamePlay Pinguin", "scenes/gameplay_pinguin.json"},
    {"GamePlay Panda", "scenes/gameplay_panda.json"},
    {"GamePlay Piggy", "scenes/gameplay_piggy.json"},
    {"GamePlay Squirrel", "scenes/gameplay_squirrel.json"},
};
constexpr const char* kTags[] = {"StainInsideTeeth", "LiningTeeth", "YellowTeeth", "WhiteTeeth"};
// The ten-tool patients' own targets: the pig's bad breath, rotten tooth and stones, the squirrel's
// gel, paste and white teeth, and both patients' wax layers.
constexpr const char* kTenToolTags[] = {"CrowDirtySmell",  "TeethBreaker",     "StoneTeeth",
                                        "WaxLayerCracked", "WaxLayerCorrect",  "GelYellowTeeth",
                                        "WaxedTeeth",      "WhiteCorrectTeeth"};

template <class... T>
void AddBehaviours(engine::Registry& registry) {
  (registry.AddBehaviour<T>(T::kTypeName), ...);
}
}  // namespace

std::vector<std::string> ScenesAhead() {
  return {"MainMenu",          "Selection",     "Talking Pinguin", "GamePlay Pinguin", "GamePlay Piggy",
          "GamePlay Squirrel", "Talking Panda", "GamePlay Panda",  "Talking Piggy"};
}

void RegisterGame(engine::Engine& engine, const std::string& root) {
  auto& registry = engine.registry();
  for (const char* tag : kTags) registry.AddTag(tag);
  for (const char* tag : kTenToolTags) registry.AddTag(tag);
  demo::Register(registry);
  shell::RegisterSharedBehaviours(registry);
  services::RegisterConnectivity(registry);
  AddBehaviours<shell::Splash, shell::ABTest_Script, shell::MainMenuButtons, shell::Screen_Cover,
                menu::MainMenu, selection::SelectionScene, intro::Talking_Pinguin, intro::Talking_Panda,
                intro::Talking_Piggy, treatment::GamePlay_Pinguin, treatment::GamePlay_Panda,
                treatment::DragScript, treatment::Drag_Assembling, treatment::Drag_Assembling_Panda,
                treatment::PS_Tip_Tool_Collider, treatment::PS_Tip_Tool_Collider_Panda>(registry);
  AddBehaviours<treatment::GamePlay_Squirrel, treatment::Drag_Assembling_Squirrel,
                treatment::PS_Tip_Tool_Collider_Squirrel>(registry);
  AddBehaviours<treatment::GamePlay_Piggy, treatment::Drag_Assembling_Piggy,
                treatment::PS_Tip_Tool_Collider_Piggy>(registry);
  registry.AddBehaviour<menu::Clip_Mask>(menu::Clip_Mask::kTypeName);
  registry.AddBehaviour<shell::GrownUpGate>(shell::GrownUpGate::kTypeName);
  for (const SceneFile& s : kScenes) engine.AddSceneFile(s.name, root + "/" + s.file);
  // A room whose teeth do not add up to its tools' counts is a broken scene file.
  engine.OnSceneBuilt([](engine::Scene& scene) {
    const std::string file = scene.engine().scene_file(scene.name());
    treatment::CheckTeethCounts(scene, file.empty() ? "scene \"" + scene.name() + "\"" : file);
  });

  // The flow variant is on only when the player asks for it: then the run's first scene holds the
  // behaviour that switches it on.
  auto first = std::make_shared<bool>(true);
  engine.OnSceneStarted([first](engine::Scene& scene) {
    if (!*first) return;
    *first = false;
    if (!shell::Settings(scene.engine()).flow_variant) return;
    scene.Create("ABTest").Add<shell::ABTest_Script>();
  });
}

}  // namespace game
