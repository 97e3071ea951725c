#pragma once
// The intro scenes: a patient comes in, sits down and tells what hurts; then its treatment.

#include "shell/scene_controller.h"

namespace shell {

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
