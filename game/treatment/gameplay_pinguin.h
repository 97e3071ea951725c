#pragma once
// The penguin's treatment: seven tools (tool tip, stain remover, water shower, water sucker, mouthwash,
// toothpaste and toothbrush, laser) in two tool holders, then the penguin hops off and waddles out.

#include "treatment/treatment_controller.h"

namespace treatment {

class GamePlay_Pinguin : public Treatment<GamePlay_Pinguin> {
 public:
  static constexpr const char* kTypeName = "GamePlay_Pinguin";
  GamePlay_Pinguin();
  void DeclareFields(engine::Fields& f) override;

  /// Holder 02 comes in, holder 01's tools drop away.
  void ToolHolder_01_OnOff();
  /// Holder 01 comes in with its three tools shown grey.
  void ToolHolder_02_OnOff();
  /// The tool tip becomes usable and its bar fades in.
  void Make_PS_ToolTip_Drag_True();

  engine::GameObject* Pinguin_Pain_Bubble = nullptr;
  engine::GameObject* Pinguin_Right_Arm_Demo = nullptr;
  engine::GameObject* Pinguin_Left_Arm_Demo = nullptr;
  engine::GameObject* Pinguin_Right_Arm_Original = nullptr;
  engine::GameObject* PS_Tool_Tip_Drag = nullptr;
  shell::Fading_Script* Bar_PS_Tool_Tip = nullptr;
  shell::Fading_Script* Bar_Laser = nullptr;
  engine::UIImage* FillBar_PS_Tool_Tip = nullptr;
  engine::UIImage* FillBar_Laser = nullptr;
  engine::GameObject *Tool_01 = nullptr, *Tool_02 = nullptr, *Tool_03 = nullptr, *Tool_04 = nullptr,
                     *Tool_05 = nullptr;

 protected:
  void ScheduleFirstToolSteps() override;
  void AfterShowerLeft() override;
  void AfterSuckerLeft() override;
  engine::Sequence CloseMouthSteps() override;
};

}  // namespace treatment
