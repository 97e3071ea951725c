#include "selection/selection_scene.h"

#include "engine/audio.h"
#include "engine/engine.h"

namespace shell {

namespace {
SceneConventions SelectionConventions() {
  SceneConventions c;
  c.home = HomeKind::kLeaveAtOnce;
  c.home_design_event = "SelectionBack";
  c.home_scene = scenes::kMainMenu;
  return c;
}
}  // namespace

SelectionScene::SelectionScene() : SceneController(SelectionConventions()) {
  RegisterOp("Piguin_Button_Func", [this] { Choose(Patient::kPinguin); });
  RegisterOp("Panda_Button_Func", [this] { Choose(Patient::kPanda); });
  RegisterOp("Piggy_Button_Func", [this] { Choose(Patient::kPiggy); });
  RegisterOp("Squirrel_Button_Func", [this] { Choose(Patient::kSquirrel); });
}

void SelectionScene::Choose(Patient p) {
  Button_Sound->Play();
  engine().LoadScene(SceneForChosenPatient(p, engine().prefs()));
}

}  // namespace shell
