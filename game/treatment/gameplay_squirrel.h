#pragma once
// The squirrel's treatment: ten tools in a fixed order over two tables. At the first table the gel
// bottle and the grinder jelly stick coat the yellow teeth, the RS stain remover takes the stains off,
// the water shower and sucker rinse, and the cotton cleaner whitens every tooth. Then a second table
// rolls in with the third holder: the tooth-filling paste fills the two cracked front teeth, the second
// water set rinses, the wax tool seals them and the stain remover polishes the wax away to the white
// teeth. At the end the squirrel dances, and walks out.

#include <array>
#include <vector>

#include "engine/ease.h"
#include "treatment/tool_drag.h"
#include "treatment/tool_tip.h"
#include "treatment/treatment_controller.h"

namespace shell {
class Fading_Script;
}

namespace treatment {

class GamePlay_Squirrel : public Treatment<GamePlay_Squirrel> {
 public:
  static constexpr const char* kTypeName = "GamePlay_Squirrel";
  GamePlay_Squirrel();
  void DeclareFields(engine::Fields& f) override;

  // ---- the first table ----
  /// The first holder's three tools slide in one after another, grey.
  void ToolHolder_02_OnOff();
  /// The second holder comes back in place of the first (a scene button may offer it).
  void ToolHolder_01_OnOff();
  void Make_Grinder_Stick_Button_Enable();
  void Grinder_Stick_Button_Func();
  void Make_Grinder_Animator_Enable();
  void Make_Grinder_Stick_Drag_Enable();
  /// The gel-coated teeth give way to the teeth whose yellow stains the RS stain remover takes off.
  void Yellow_Teeths_Disapperaing_Show();
  void Make_Cotton_Cleaner_Button_Enable();
  void Cotton_Cleaner_Button_Func();
  void Make_Cotton_Cleaner_Animator_Enable();
  void Make_Cotton_Cleaner_Drag_Enable();

  // ---- the second table ----
  /// The second table rolls in, the first holder's tools drop out and the third holder's slide in.
  void Table_02_Coming();
  void ToothPaste_Make_Enable();
  void ToothPaste_Button_Func();
  void Make_ToothBrush_Drag_Enable();
  void Move_Water_Tools_02();
  void Water_Shower_Button_Func_02();
  void Water_Sucker_Button_Func_02();
  void Enable_WaxTool();
  void Wax_Working();
  void Enable_StainRemover();
  /// The third holder's tools drop out, the second table sinks, the mouth shows the white teeth.
  void StainRemover_Working();

  void Play_Whoosh_Sound_Single_Invoke();

  // ---- fields (as the scene sets them) ----
  engine::Animator* Squirrel_Front_Pose_Animator = nullptr;
  engine::GameObject* Squirrel_After_Teatment_Holder = nullptr;
  engine::Animator* Squirrel_After_Teatment_Animator = nullptr;
  engine::Animator* Squirrel_Side_Pose_Animator = nullptr;
  std::vector<engine::Sprite*> Squirrel_After_Teatment_To_Fade;
  std::vector<engine::Sprite*> Side_Pose_Dancing_To_Fade;
  engine::GameObject* Table_02 = nullptr;
  engine::GameObject* Tool_Holder_03 = nullptr;
  std::vector<engine::GameObject*> Tool_Holder_01_Array;
  std::vector<engine::GameObject*> Tool_Holder_03_Array;
  engine::Button* Grinder_Stick_Button = nullptr;
  engine::GameObject* Grinder_Stick_Button_Indication = nullptr;
  engine::Animator* GrinderStick_Animator = nullptr;
  engine::GameObject* GrinderStick_Animation_Wali = nullptr;
  engine::GameObject* GrinderStick_Drag_Obj = nullptr;
  std::vector<engine::GameObject*> Yellow_Teeths_GrinderWaly_Array;
  std::vector<engine::GameObject*> Yellow_Teeths_Disapperaing_Array;
  engine::Button* Cotton_Cleaner_Button = nullptr;
  engine::GameObject* Cotton_Cleaner_Button_Indication = nullptr;
  engine::Animator* Cotton_Cleaner_Animator = nullptr;
  engine::GameObject* Cotton_Cleaner_Drag_Obj = nullptr;
  // The second water set.
  engine::Animator* WaterShower_02 = nullptr;
  engine::Animator* WaterSucker_02 = nullptr;
  engine::Button* Water_Shower_02_Button = nullptr;
  engine::Button* Water_Sucker_02_Button = nullptr;
  engine::ParticleEmitter* Water_Shower_02_Particles = nullptr;
  engine::ParticleEmitter* Water_Sucker_02_Particles = nullptr;
  engine::UIImage* Sucker_02_Inside_Water = nullptr;
  engine::GameObject* WaterShower_02_WaterLayer_01 = nullptr;
  engine::GameObject* WaterShower_02_WaterLayer_02 = nullptr;
  engine::GameObject* Indication_Water_Shower_02 = nullptr;
  engine::GameObject* Indication_Water_Sucker_02 = nullptr;
  // The wax tool, the stain remover and the teeth they work on.
  engine::GameObject* WaxTool_Drag_Obj = nullptr;
  engine::Animator* WaxTool_Initial_Animator = nullptr;
  engine::Sprite *Waxed_Teeth_01 = nullptr, *Waxed_Teeth_02 = nullptr, *Waxed_Teeth_03 = nullptr,
                 *Waxed_Teeth_04 = nullptr;
  engine::GameObject* StainRemover_Drag_Obj = nullptr;
  std::vector<engine::Sprite*> Yellow_Teeth_To_Fade;
  std::vector<engine::Sprite*> White_Teeth_To_Fade;
  engine::GameObject* TeethBreaker_Drag_Obj = nullptr;
  // Task bars.
  shell::Fading_Script *Bar_Grinder_Stick = nullptr, *Bar_Cotton_Cleaner = nullptr,
                       *Bar_Mouth_Freshner = nullptr, *Bar_WaxTool = nullptr,
                       *Bar_RS_Stain_Remover_02 = nullptr;
  engine::UIImage *FillBar_Grinder_Stick = nullptr, *FillBar_Cotton_Cleaner = nullptr,
                  *FillBar_Mouth_Freshner = nullptr, *FillBar_WaxTool = nullptr,
                  *FillBar_RS_Stain_Remover_02 = nullptr;
  // Sounds and voice-overs of the squirrel's own tools.
  engine::SoundSource *Grinder_Jell_Stick_Tool_Sound = nullptr, *Cotton_Cleaner_Tool_Sound = nullptr,
                      *MouthFreshner_Sound = nullptr, *TeethBreaker_Sound = nullptr,
                      *StoneTool_Sound = nullptr, *WaxTool_Sound = nullptr;
  engine::SoundSource *Tap_to_Open_Bottle_VoiceOver = nullptr, *Tap_to_Apply_Liquid_VoiceOver = nullptr,
                      *Tap_to_Open_Tube_VoiceOver = nullptr, *MouthFreshner_VoiceOver = nullptr,
                      *Grinder_Jell_Stick_VoiceOver = nullptr, *Cotton_Cleaner_VoiceOver = nullptr,
                      *TeethBreaker_VoiceOver = nullptr, *StoneTool_VoiceOver = nullptr,
                      *WaxTool_VoiceOver = nullptr, *StainRemover_To_Remove_Wax_VoiceOver = nullptr;

 protected:
  void ScheduleFirstToolSteps() override;
  void AfterShowerLeft() override;
  void AfterSuckerLeft() override;
  engine::Sequence CloseMouthSteps() override;

 private:
  engine::Sequence TableTwoSteps();
  engine::Sequence EnableWaxToolSteps();
  engine::Sequence WaxWorkingSteps();
  engine::Sequence EnableStainRemoverSteps();
  engine::Sequence StainRemoverWorkingSteps();
  /// Three slots of a holder and the local y each slides to; `next` is the first still to slide.
  struct SlideChain {
    std::array<engine::GameObject*, 3> slots{};
    std::array<float, 3> ys{};
    int next = 0;
  };
  /// The slots one after another to their local y over 0.4 s, each with a whoosh.
  void SlideOneByOne(SlideChain chain, engine::Ease first_ease);
  WaterSet SecondWaterSet() const;
  void AfterSecondShowerLeft();
  void AfterSecondSuckerLeft();
};

/// The squirrel's dragged tools: the parts of its nine kinds.
class Drag_Assembling_Squirrel : public ToolDrag {
 public:
  static constexpr const char* kTypeName = "Drag_Assembling_Squirrel";
  Drag_Assembling_Squirrel();
  void DeclareFields(engine::Fields& f) override;
  TreatmentController* controller() const override;

  engine::GameObject* Grinder_Jell_Stick_Parent = nullptr;
  engine::Animator* Grinder_Jell_Stick_Animator = nullptr;
  engine::GameObject* RS_Stain_Remover_Parent = nullptr;
  engine::Animator* RS_StainRemover_Animator = nullptr;
  engine::GameObject* Cotton_Cleaner_Parent = nullptr;
  engine::Animator* Cotton_Cleaner_Animator = nullptr;
  engine::Animator* StainRemover_Animator = nullptr;
  engine::GameObject* ToothPaste_Parent = nullptr;  ///< the closed tube on the brush
  engine::GameObject* ToothPaste_Child = nullptr;   ///< the paste shown while working
  engine::Animator* MouthFreshner_Animator = nullptr;
  engine::ParticleEmitter* MouthFreshner_Particles = nullptr;
  engine::Animator* TeethBreaker_Animator = nullptr;
};

/// The squirrel's tool tips. The four wax sprites are the controller's, looked up when the tip starts.
class PS_Tip_Tool_Collider_Squirrel : public ToolTip {
 public:
  static constexpr const char* kTypeName = "PS_Tip_Tool_Collider_Squirrel";
  PS_Tip_Tool_Collider_Squirrel();
  void Start() override;
  TreatmentController* controller() const override;

  engine::Sprite *wx_tth_01 = nullptr, *wx_tth_02 = nullptr, *wx_tth_03 = nullptr, *wx_tth_04 = nullptr;
};

}  // namespace treatment
