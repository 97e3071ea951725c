#include "menu/main_menu.h"

#include "engine/audio.h"
#include "engine/engine.h"

namespace shell {

namespace {
SceneConventions MainMenuConventions() {
  SceneConventions c;
  c.exit_event = "MainMenu_Exit";
  return c;
}
}  // namespace

MainMenu::MainMenu() : SceneController(MainMenuConventions()) {
  RegisterOp("Play_Button_Function", [this] { Play_Button_Function(); });
}

void MainMenu::Play_Button_Function() {
  Button_Sound->Play();
  engine().LoadScene(scenes::kSelection);
}

}  // namespace shell
