#pragma once
// The pig's treatment: ten tools in a fixed order, in two stages.
//
// First stage, in the chair: the table rolls in (3.25 s) and the pig opens wide; the lamp; toothpaste
// and toothbrush on the twelve yellow teeth; water shower and water sucker; the mouth freshener sprayed
// four times into the cloud of bad breath; the teeth breaker on the rotten tooth.
//
// Second stage, the root canal close-up (root_canal.cpp): the close-up pops up over the room; a second
// water shower fills the tooth; a second table brings the stone tool, the wax tool and the stain
// remover. The stone tool grinds the two stones away (the device buzzing every 0.25 s while it grinds)
// and their pieces fall; a second water sucker drains the water and the pieces; the wax tool fills the
// crack; the stain remover polishes the wax, and the rotten tooth turns healthy. The close-up shrinks
// away over a mouth of white teeth and the pig hops off and walks out.
//
// The tools' drag and tip tables are in piggy_tools.cpp: Drag_Assembling_Piggy on each dragged tool,
// PS_Tip_Tool_Collider_Piggy on each tool's tip.

#include <vector>

#include "treatment/tool_drag.h"
#include "treatment/tool_tip.h"
#include "treatment/treatment_controller.h"

namespace treatment {

class GamePlay_Piggy : public Treatment<GamePlay_Piggy> {
 public:
  static constexpr const char* kTypeName = "GamePlay_Piggy";
  /// The buzz of a single-contact task's end, and of each pulse while the stone tool grinds.
  static constexpr int kTaskVibrationMs = 80;
  static constexpr int kGrindVibrationMs = 70;

  GamePlay_Piggy();
  void DeclareFields(engine::Fields& f) override;
  void Start() override;

  // ---- operations by name ----
  /// Holder 02 (the first stage's tools) replaces holder 01 on the table; the toothbrush is in use.
  void ToolHolder_01_OnOff();
  /// A cheer: the task-done sound, one of eight star bursts and one of seven praise voices.
  void Play_Task_Completion_Particles();
  void Vibration_Invoke();
  void Open_PopUp_Root_Canal();
  void Move_Water_Tools_02();
  void Water_Shower_Button_Func_02();
  void Table_02_Coming();
  void StoneTool_Working();
  void Water_Sucker_Button_Func_02();
  void Enable_WaxTool();
  void Wax_Working();
  void Enable_StainRemover();
  void StainRemover_Working();
  /// Buzzes the device for a single-contact task's end.
  void VibrateTaskEnd();
  /// Every sprite and image of `group` to `alpha` over `duration`.
  void FadeObjects(const std::vector<engine::GameObject*>& group, float alpha, float duration);

  // ---- the patient ----
  engine::GameObject* Piggy_After_Teatment = nullptr;  ///< seated and happy, at the end

  // ---- mouth freshener and teeth breaker ----
  engine::GameObject* MouthFreshner_Drag_Obj = nullptr;
  engine::GameObject* Indication_MouthFreshner_Bottle = nullptr;
  shell::Fading_Script* Bar_Mouth_Freshner = nullptr;
  engine::UIImage* FillBar_Mouth_Freshner = nullptr;
  engine::GameObject* TeethBreaker_Drag_Obj = nullptr;

  // ---- the root canal close-up ----
  engine::GameObject* Root_Canal_PopUp = nullptr;
  engine::GameObject* WaterShower_02 = nullptr;
  engine::Button* Water_Shower_Button_02 = nullptr;
  engine::ParticleEmitter* Water_Shower_Particles_02 = nullptr;
  engine::Sprite* WaterShower_02_Layer = nullptr;
  engine::GameObject* SpriteMask_WaterLayer = nullptr;
  engine::GameObject* Indication_Water_Shower_02 = nullptr;
  engine::GameObject* Table_02 = nullptr;
  engine::GameObject* Tool_Holder_03 = nullptr;
  engine::GameObject *Tool_Second_01 = nullptr, *Tool_Second_02 = nullptr, *Tool_Second_03 = nullptr;
  engine::GameObject* StoneTool_Drag_Obj = nullptr;
  engine::GameObject* StoneTool_Working_Object = nullptr;
  engine::GameObject* StoneTool_Working_Object_Parent = nullptr;
  engine::Sprite* Stone_Image_Left = nullptr;
  engine::Sprite* Stone_Image_Right = nullptr;
  std::vector<engine::GameObject*> StoneTool_RigidBody_Left, StoneTool_RigidBody_Right;
  engine::ParticleEmitter* StoneTool_Particles_Left = nullptr;
  engine::ParticleEmitter* StoneTool_Particles_Right = nullptr;
  shell::Fading_Script* Bar_StoneTool = nullptr;
  engine::UIImage* FillBar_StoneTool = nullptr;
  std::vector<engine::GameObject*> StoneTool_WorkingObject_To_Fade;
  engine::GameObject* WaterSucker_02 = nullptr;
  engine::Button* Water_Sucker_Button_02 = nullptr;
  engine::ParticleEmitter* Water_Sucker_Particles_02 = nullptr;
  engine::UIImage* Sucker_Inside_Water_02 = nullptr;
  engine::GameObject* Indication_Water_Sucker_02 = nullptr;
  engine::GameObject* WaxTool_Drag_Obj = nullptr;
  engine::Animator* WaxTool_Initial_Animator = nullptr;
  engine::GameObject* WaxTool_Working_Object = nullptr;
  engine::GameObject* Paste_On_Stick = nullptr;
  engine::Sprite* Wax_Layer_Cracked = nullptr;
  engine::GameObject* Wax_Layer_Correct = nullptr;
  engine::GameObject* StainRemover_Drag_Obj = nullptr;
  engine::GameObject* StainRemover_Working_Object = nullptr;
  engine::Animator* StainRemover_Initial_Animator = nullptr;
  std::vector<engine::Sprite*> Rotten_Teeths_To_Fade, Healthy_Teeths_To_Fade, Yellow_Teeth_To_Fade,
      White_Teeth_To_Fade;

  // ---- sounds and voices ----
  engine::SoundSource *MouthFreshner_Sound = nullptr, *TeethBreaker_Sound = nullptr,
                      *StoneTool_Sound = nullptr, *WaxTool_Sound = nullptr;
  engine::SoundSource *MouthFreshner_VoiceOver = nullptr, *TeethBreaker_VoiceOver = nullptr,
                      *StoneTool_VoiceOver = nullptr, *WaxTool_VoiceOver = nullptr;
  std::vector<engine::SoundSource*> Instant_Trigger_Voice;

 protected:
  void ScheduleFirstToolSteps() override;
  void AfterShowerLeft() override;
  void AfterSuckerLeft() override;
  engine::Sequence CloseMouthSteps() override;

 private:
  engine::Sequence OpenPopUpSteps();
  engine::Sequence TableComingSteps();
  engine::Sequence StoneWorkSteps();
  engine::Sequence EnableWaxToolSteps();
  engine::Sequence WaxWorkSteps();
  engine::Sequence EnableStainRemoverSteps();
  engine::Sequence StainRemoverWorkSteps();
  void ShowerDone02();
  void SuckerDone02();
  void TintGroup(const std::vector<engine::Sprite*>& group, bool in_use);
};

/// A dragged tool of the pig's treatment. `instance()` is the one made usable last (whose drag started
/// last), as the tips read it.
class Drag_Assembling_Piggy : public ToolDrag {
 public:
  static constexpr const char* kTypeName = "Drag_Assembling_Piggy";
  Drag_Assembling_Piggy();
  ~Drag_Assembling_Piggy() override;
  void DeclareFields(engine::Fields& f) override;
  void Start() override;
  TreatmentController* controller() const override;
  static Drag_Assembling_Piggy* instance();

  /// The hint markers of the kind whose list field is `list` ("ToothPaste_HintObject"...) go.
  void HideHintsOf(const char* list);

  engine::Animator* Stain_Remover_Parent = nullptr;  ///< the stain remover's idle animation
  engine::Animator* StainRemover_Animator = nullptr;
  engine::GameObject* ToothPaste_Parent = nullptr;  ///< the brush as it rests in the holder
  engine::GameObject* ToothPaste_Child = nullptr;   ///< the brush as it looks while brushing
  engine::Animator* MouthFreshner_Animator = nullptr;
  engine::ParticleEmitter* MouthFreshner_Particles = nullptr;
  engine::Animator* TeethBreaker_Animator = nullptr;
  engine::GameObject* Laser_Light = nullptr;

 private:
  static inline Drag_Assembling_Piggy* instance_ = nullptr;
};

class PS_Tip_Tool_Collider_Piggy : public ToolTip {
 public:
  static constexpr const char* kTypeName = "PS_Tip_Tool_Collider_Piggy";
  PS_Tip_Tool_Collider_Piggy();
  TreatmentController* controller() const override;
};

}  // namespace treatment
