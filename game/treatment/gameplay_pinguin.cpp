#include "treatment/gameplay_pinguin.h"

#include "engine/animator.h"
#include "engine/audio.h"
#include "engine/object.h"
#include "engine/scene.h"
#include "engine/tween.h"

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
  v.fades = SevenToolFades();
  return v;
}

constexpr SevenToolEvents kPinguinEvents{
    "PinguinFirstToolStart",     "PinguinFirstToolComplete",  "PinguinSecondToolStart",
    "PinguinSecondToolComplete", "PinguinThirdToolStart",     "PinguinThirdToolComplete",
    "PinguinFourthToolStart",    "PinguinFourthToolComplete", "PinguinFifthToolStart",
    "PinguinSixthToolComplete",  "PinguinSevenToolStart",     "PinguinSevenToolComplete"};
}  // namespace

GamePlay_Pinguin::GamePlay_Pinguin() : Treatment(PinguinValues(), kPinguinEvents) {}

void GamePlay_Pinguin::DeclareFields(engine::Fields& f) {
  SevenToolTreatment::DeclareFields(f);
  f.Bind("Pinguin_Pain_Bubble", &Pinguin_Pain_Bubble);
  f.Bind("Pinguin_Right_Arm_Demo", &Pinguin_Right_Arm_Demo);
  f.Bind("Pinguin_Left_Arm_Demo", &Pinguin_Left_Arm_Demo);
  f.Bind("Pinguin_Right_Arm_Original", &Pinguin_Right_Arm_Original);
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
  TableAndToolsLeave();
  co_await Wait(2);
  Lamp_Button_Func_Reverse();
  tweens.Start(*Front_Pose, engine::LocalJump({0, -5.85f, 0}, 2, 1, 0.75f).Then(*this, [this] {
    Open_Mouth_Pose->SetActive(false);
    Front_Pose->SetActive(false);
    Side_Pose->SetActive(true);
    ChairSlidesAway();
  }));
  co_await Wait(2);
  WalkOut();
}

}  // namespace treatment
