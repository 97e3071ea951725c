#include "treatment/seven_tools.h"

#include "engine/animator.h"
#include "engine/audio.h"
#include "engine/components.h"
#include "engine/object.h"
#include "engine/scene.h"
#include "engine/tween.h"
#include "shell/service_hooks.h"
#include "shell/shared_behaviours.h"

namespace treatment {

std::vector<ToolFade> SevenToolFades() {
  return {{"PS_Tool_Tip", "PS_Tool_To_Fade"},
          {"RS_StainRemover", "RS_StainRemover_To_Fade"},
          {"MouthWash", "MouthWash_To_Fade"},
          {"ToothBrush", "ToothBrush_To_Fade"},
          {"Laser", "Laser_To_Fade"}};
}

SevenToolTreatment::SevenToolTreatment(TreatmentValues values, SevenToolEvents events)
    : TreatmentController(std::move(values)), events_(events) {
  RegisterOp("ToolHolder_01_OnOff", [this] { ToolHolder_01_OnOff(); });
  RegisterOp("ToolHolder_02_OnOff", [this] { ToolHolder_02_OnOff(); });
  RegisterOp("Make_PS_ToolTip_Drag_True", [this] { Make_PS_ToolTip_Drag_True(); });
}

void SevenToolTreatment::DeclareFields(engine::Fields& f) {
  TreatmentController::DeclareFields(f);
  f.Bind("PS_Tool_Tip_Drag", &PS_Tool_Tip_Drag);
  f.Bind("Bar_PS_Tool_Tip", &Bar_PS_Tool_Tip);
  f.Bind("Bar_Laser", &Bar_Laser);
  f.Bind("FillBar_PS_Tool_Tip", &FillBar_PS_Tool_Tip);
  f.Bind("FillBar_Laser", &FillBar_Laser);
  f.Bind("Tool_01", &Tool_01);
  f.Bind("Tool_02", &Tool_02);
  f.Bind("Tool_03", &Tool_03);
  f.Bind("Tool_04", &Tool_04);
  f.Bind("Tool_05", &Tool_05);
}

void SevenToolTreatment::ScheduleFirstToolSteps() {
  Invoke("ToolHolder_02_OnOff", 2);
  Invoke("Make_PS_ToolTip_Drag_True", 3.25f);
}

void SevenToolTreatment::ToolHolder_02_OnOff() {
  FadeTool("PS_Tool_Tip", false);
  FadeTool("RS_StainRemover", false);
  FadeTool("MouthWash", false);
  Tool_Holder_01->SetActive(true);
  CallOp("Play_Whoosh_Sound_01");
  JumpSlot(*Tool_01, {-2, -0.056f, 0}, 0);
  JumpSlot(*Tool_02, {-0.71f, -0.12f, 0}, 0.23f);
  JumpSlot(*Tool_03, {0.55f, 0, 0}, 0.46f);
  Tool_Holder_02->SetActive(false);
}

void SevenToolTreatment::ToolHolder_01_OnOff() {
  FadeTool("ToothBrush", true);
  FadeTool("Laser", false);
  Tool_Holder_02->SetActive(true);
  CallOp("Play_Whoosh_Sound_01");
  JumpSlot(*Tool_01, {-2, -5, 0}, 0);
  JumpSlot(*Tool_02, {-0.71f, -5, 0}, 0.23f);
  JumpSlot(*Tool_03, {0.55f, -5, 0}, 0.46f, 0.5f, [this] { Tool_Holder_01->SetActive(false); });
  CallOp("Play_Whoosh_Sound_02");
  JumpSlot(*Tool_04, {-1.5f, -0.056f, 0}, 1.23f);
  JumpSlot(*Tool_05, {1.445f, 0.4f, 0}, 1.46f);
}

void SevenToolTreatment::Make_PS_ToolTip_Drag_True() {
  shell::DesignEvent(engine(), events_.first_start);
  MakeToolUsable(*PS_Tool_Tip_Drag);
  FadeTool("PS_Tool_Tip", true);
  Bar_PS_Tool_Tip->object().SetActive(true);
  Bar_PS_Tool_Tip->Do_Fade_In();
}

void SevenToolTreatment::AfterShowerLeft() {
  Water_Sucker_Button->SetInteractable(true);
  Indication_Water_Sucker->SetActive(true);
  shell::DesignEvent(engine(), events_.third_complete);
  shell::DesignEvent(engine(), events_.fourth_start);
  StartVoiceOver("WaterSucker_VoiceOver_Func");
}

void SevenToolTreatment::AfterSuckerLeft() {
  FadeTool("MouthWash", true);
  MouthWash_Bottle_Button->SetInteractable(true);
  Indication_MouthWash_Bottle->SetActive(true);
  shell::DesignEvent(engine(), events_.fourth_complete);
  shell::DesignEvent(engine(), events_.fifth_start);
  StartVoiceOver("MouthWash_VoiceOver_Func");
}

void SevenToolTreatment::TableAndToolsLeave() {
  scene().tweens().Start(Table->object(), engine::SpriteFade(0, 0.35f).Then(*this, [this] {
    JumpSlot(*Tool_04, {-1.5f, -5, 0}, 0, 0.75f);
    JumpSlot(*Tool_05, {1.445f, -5, 0}, 0.35f, 0.75f, [this] {
      Tool_Holder_01->SetActive(false);
      Tool_Holder_02->SetActive(false);
    });
  }));
}

void SevenToolTreatment::ChairSlidesAway() {
  scene().tweens().Start(*Chair_Seat, engine::LocalX(-13, 0.75f));
  scene().tweens().Start(*Chair_Stand, engine::LocalX(-13, 0.75f));
}

void SevenToolTreatment::WalkOut() {
  PlayState(*Side_Pose->animator(), values().walking_state, true);
  Thank_You_Sound->Play();
  Play_Scene_Completion_Particles();
  Switch_Scene();
  scene().tweens().Start(*Side_Pose, engine::LocalX(9, 3));
}

}  // namespace treatment
