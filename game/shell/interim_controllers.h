#pragma once
// The controllers of the scenes whose own content is still to come (the main menu, the selection scene
// and the intros): each already follows the shared conventions with its own event names (back key, exit
// panel, home button), and offers the one button that leads on, so the whole road of the game can be
// walked. Their full scenes replace the buttons, not the conventions.

#include <string>

#include "shell/scene_controller.h"

namespace shell {

/// The main menu: the play button loads "Selection".
class MainMenu : public SceneController {
 public:
  static constexpr const char* kTypeName = "MainMenu";
  MainMenu();
  void Play_Button_Function();
};

/// The selection scene: a button per patient loads that patient's scene by the flow variant's rule.
class SelectionScene : public SceneController {
 public:
  static constexpr const char* kTypeName = "SelectionScene";
  SelectionScene();
  void Choose(Patient p);
};

/// An intro scene: the skip button loads the patient's treatment.
class TalkingScene : public SceneController {
 public:
  TalkingScene(Patient p, const char* exit_event, const char* home_design_event,
               const char* home_named_event);
  void Skip_Button_Func();

 private:
  Patient patient_;
};

class Talking_Pinguin : public TalkingScene {
 public:
  static constexpr const char* kTypeName = "Talking_Pinguin";
  Talking_Pinguin()
      : TalkingScene(Patient::kPinguin, "Talking_Pinguin_Exit", "PinguinCutSceneBackButton",
                     "Talking_Pinguin_Back") {}
};
class Talking_Panda : public TalkingScene {
 public:
  static constexpr const char* kTypeName = "Talking_Panda";
  Talking_Panda()
      : TalkingScene(Patient::kPanda, "Talking_Panda_Exit", "PandaCutSceneBackButton", "Talking_Panda_Back") {
  }
};
class Talking_Piggy : public TalkingScene {
 public:
  static constexpr const char* kTypeName = "Talking_Piggy";
  Talking_Piggy()
      : TalkingScene(Patient::kPiggy, "Talking_Piggy_Exit", "PiggyCutSceneBackButton", "Talking_Piggy_Back") {
  }
};

}  // namespace shell
