#pragma once
// The main menu: the clinic front with the play button, the settings group and the exit panel.

#include "shell/scene_controller.h"

namespace shell {

/// The main menu: the play button loads "Selection".
class MainMenu : public SceneController {
 public:
  static constexpr const char* kTypeName = "MainMenu";
  MainMenu();
  void Play_Button_Function();
};

}  // namespace shell
