#pragma once
// The penguin's treatment: the seven tools, with the pain bubble and the flippers held to the face; at
// the end the penguin sits up with its mouth closed, hops off and waddles out.

#include "treatment/seven_tools.h"

namespace treatment {

class GamePlay_Pinguin : public Treatment<GamePlay_Pinguin, SevenToolTreatment> {
 public:
  static constexpr const char* kTypeName = "GamePlay_Pinguin";
  GamePlay_Pinguin();
  void DeclareFields(engine::Fields& f) override;

  engine::GameObject* Pinguin_Pain_Bubble = nullptr;
  engine::GameObject* Pinguin_Right_Arm_Demo = nullptr;
  engine::GameObject* Pinguin_Left_Arm_Demo = nullptr;
  engine::GameObject* Pinguin_Right_Arm_Original = nullptr;

 protected:
  engine::Sequence CloseMouthSteps() override;
};

class Drag_Assembling : public SevenToolDrag {
 public:
  static constexpr const char* kTypeName = "Drag_Assembling";
  Drag_Assembling();
  TreatmentController* controller() const override;
};

class PS_Tip_Tool_Collider : public ToolTip {
 public:
  static constexpr const char* kTypeName = "PS_Tip_Tool_Collider";
  PS_Tip_Tool_Collider();
  TreatmentController* controller() const override;
};

}  // namespace treatment
