#pragma once
// The panda's treatment: the penguin's seven tools step for step, with the panda's own poses, its tools'
// own feel (ToolDrag and ToolTip configured for the panda) and its own closing: the panda smiles in its
// chair while the room brightens, then hops off and walks out.

#include "treatment/seven_tools.h"

namespace treatment {

class GamePlay_Panda : public Treatment<GamePlay_Panda, SevenToolTreatment> {
 public:
  static constexpr const char* kTypeName = "GamePlay_Panda";
  GamePlay_Panda();
  void DeclareFields(engine::Fields& f) override;

  /// The panda seated and happy after the treatment.
  engine::GameObject* Pinguin_After_Teatment = nullptr;

 protected:
  engine::Sequence CloseMouthSteps() override;
};

class Drag_Assembling_Panda : public SevenToolDrag {
 public:
  static constexpr const char* kTypeName = "Drag_Assembling_Panda";
  Drag_Assembling_Panda();
  TreatmentController* controller() const override;
};

class PS_Tip_Tool_Collider_Panda : public ToolTip {
 public:
  static constexpr const char* kTypeName = "PS_Tip_Tool_Collider_Panda";
  PS_Tip_Tool_Collider_Panda();
  TreatmentController* controller() const override;
};

}  // namespace treatment
