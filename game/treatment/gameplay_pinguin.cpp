#include "treatment/gameplay_pinguin.h"

#include "engine/animator.h"
#include "engine/audio.h"
#include "engine/components.h"
#include "engine/engine.h"
#include "engine/object.h"
#include "engine/scene.h"
#include "engine/tween.h"
#include "shell/service_hooks.h"
#include "shell/shared_behaviours.h"

namespace treatment {

using engine::Sequence;
using engine::Wait;

namespace {
TreatmentValues PinguinValues() {
  TreatmentValues v;
  v.patient = shell::Patient::kPinguin;
  v.front_pose = "Pinguin_Front_Pose";
  v.open_mouth_pose = "Pinguin_Open_Mouth_Pose";
  v.side_pose = "Pinguin_Side_Pose";
  v.front_idle_state = "Penguin_Static_Animation";
  v.front_ready_state = "Penguin_Idle_GamePlay_Animation";
  v.front_state_before_open = "Penguin_Static_Animation";
  v.open_mouth_gargle_state = "Pinguin_OpenMouth_Pose_Garaary";
  v.open_mouth_idle_state = "Pinguin_OpenMouth_Pose";
  v.walking_state = "Penguin_Walking_Animation";
  v.table_time = 3.5f;
  v.drop_delay = 3.5f;
  v.shower_delay = 0.75f;
  v.fades = {{"PS_Tool_Tip", "PS_Tool_To_Fade"},
             {"RS_StainRemover", "RS_StainRemover_To_Fade"},
             {"MouthWash", "MouthWash_To_Fade"},
             {"ToothBrush", "ToothBrush_To_Fade"},
             {"Laser", "Laser_To_Fade"}};
  return v;
}
}  // namespace

GamePlay_Pinguin::GamePlay_Pinguin() : Treatment(PinguinValues()) {
  RegisterOp("ToolHolder_01_OnOff", [this] { ToolHolder_01_OnOff(); });
  RegisterOp("ToolHolder_02_OnOff", [this] { ToolHolder_02_OnOff(); });
  RegisterOp("Make_PS_ToolTip_Drag_True", [this] { Make_PS_ToolTip_Drag_True(); });
}

void GamePlay_Pinguin::DeclareFields(engine::Fields& f) {
  TreatmentController::DeclareFields(f);
  f.Bind("Pinguin_Pain_Bubble", &Pinguin_Pain_Bubble);
  f.Bind("Pinguin_Right_Arm_Demo", &Pinguin_Right_Arm_Demo);
  f.Bind("Pinguin_Left_Arm_Demo", &Pinguin_Left_Arm_Demo);
  f.Bind("Pinguin_Right_Arm_Original", &Pinguin_Right_Arm_Original);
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

void GamePlay_Pinguin::ScheduleFirstToolSteps() {
  Invoke("ToolHolder_02_OnOff", 2);
  Invoke("Make_PS_ToolTip_Drag_True", 3.25f);
}

void GamePlay_Pinguin::ToolHolder_02_OnOff() {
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

void GamePlay_Pinguin::ToolHolder_01_OnOff() {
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

void GamePlay_Pinguin::Make_PS_ToolTip_Drag_True() {
  shell::DesignEvent(engine(), "PinguinFirstToolStart");
  MakeToolUsable(*PS_Tool_Tip_Drag);
  FadeTool("PS_Tool_Tip", true);
  Bar_PS_Tool_Tip->object().SetActive(true);
  Bar_PS_Tool_Tip->Do_Fade_In();
}

void GamePlay_Pinguin::AfterShowerLeft() {
  Water_Sucker_Button->SetInteractable(true);
  Indication_Water_Sucker->SetActive(true);
  shell::DesignEvent(engine(), "PinguinThirdToolComplete");
  shell::DesignEvent(engine(), "PinguinFourthToolStart");
  StartVoiceOver("WaterSucker_VoiceOver_Func");
}

void GamePlay_Pinguin::AfterSuckerLeft() {
  FadeTool("MouthWash", true);
  MouthWash_Bottle_Button->SetInteractable(true);
  Indication_MouthWash_Bottle->SetActive(true);
  shell::DesignEvent(engine(), "PinguinFourthToolComplete");
  shell::DesignEvent(engine(), "PinguinFifthToolStart");
  StartVoiceOver("MouthWash_VoiceOver_Func");
}

Sequence GamePlay_Pinguin::CloseMouthSteps() {
  auto& tweens = scene().tweens();
  co_await Wait(1.25f);
  Open_Mouth_Pose->SetActive(false);
  Pinguin_Pain_Bubble->SetActive(false);
  Pinguin_Right_Arm_Demo->SetActive(false);
  Pinguin_Left_Arm_Demo->SetActive(false);
  Pinguin_Right_Arm_Original->SetActive(true);
  Front_Pose->SetActive(true);
  FadeSprites(Front_Pose_To_Fade, 1, 0.125f);
  tweens.Start(*Mouth_Open, engine::ScaleTo({0, 0, 0}, 0.75f));
  PlayState(*Front_Pose->animator(), values().front_idle_state, true);
  PlayRandomCheer();
  tweens.Start(Table->object(), engine::SpriteFade(0, 0.35f).Then([this] {
    JumpSlot(*Tool_04, {-1.5f, -5, 0}, 0, 0.75f);
    JumpSlot(*Tool_05, {1.445f, -5, 0}, 0.35f, 0.75f, [this] {
      Tool_Holder_01->SetActive(false);
      Tool_Holder_02->SetActive(false);
    });
  }));
  co_await Wait(2);
  Lamp_Button_Func_Reverse();
  tweens.Start(*Front_Pose, engine::LocalJump({0, -5.85f, 0}, 2, 1, 0.75f).Then([this] {
    Open_Mouth_Pose->SetActive(false);
    Front_Pose->SetActive(false);
    Side_Pose->SetActive(true);
    scene().tweens().Start(*Chair_Seat, engine::LocalX(-13, 0.75f));
    scene().tweens().Start(*Chair_Stand, engine::LocalX(-13, 0.75f));
  }));
  co_await Wait(2);
  PlayState(*Side_Pose->animator(), values().walking_state, true);
  Thank_You_Sound->Play();
  Play_Scene_Completion_Particles();
  Switch_Scene();
  tweens.Start(*Side_Pose, engine::LocalX(9, 3));
}

}  // namespace treatment
