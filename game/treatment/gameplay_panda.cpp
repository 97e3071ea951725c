#include "treatment/gameplay_panda.h"

#include "engine/animator.h"
#include "engine/audio.h"
#include "engine/components.h"
#include "engine/object.h"
#include "engine/scene.h"
#include "engine/tween.h"

namespace treatment {

using engine::Sequence;
using engine::Wait;

namespace {
TreatmentValues PandaValues() {
  TreatmentValues v;
  v.patient = shell::Patient::kPanda;
  v.front_pose = "Pinguin_Front_Pose";
  v.open_mouth_pose = "Pinguin_Open_Mouth_Pose";
  v.side_pose = "Pinguin_Side_Pose";
  v.front_idle_state = "Panda_Idle_Animation_GamePlay";
  v.front_ready_state = "Panda_OpenMouth_Animation_GamePlay";
  v.open_mouth_gargle_state = "Panda_OpenMouth_Gararay_Animation_GamePlay";
  v.open_mouth_idle_state = "Panda_OpenMouth_Idle_Animation_GamePlay";
  v.walking_state = "Panda_Walking_Animation";
  v.table_time = 3.5f;
  v.drop_delay = 3.5f;
  v.shower_delay = 0.5f;
  v.fades = SevenToolFades();
  return v;
}

// The panda's names, as they are sent: "Forth" for the fourth step, "Completed" for the last two.
constexpr SevenToolEvents kPandaEvents{
    "PandaFirstToolStart", "PandaFirstToolComplete",  "PandaSecondToolStart",  "PandaSecondToolComplete",
    "PandaThirdToolStart", "PandaThirdToolComplete",  "PandaForthToolStart",   "PandaForthToolComplete",
    "PandaFifthToolStart", "PandaSixthToolCompleted", "PandaSeventhToolStart", "PandaSeventhToolCompleted"};
}  // namespace

GamePlay_Panda::GamePlay_Panda() : Treatment(PandaValues(), kPandaEvents) {}

void GamePlay_Panda::DeclareFields(engine::Fields& f) {
  SevenToolTreatment::DeclareFields(f);
  f.Bind("Pinguin_After_Teatment", &Pinguin_After_Teatment);
}

Sequence GamePlay_Panda::CloseMouthSteps() {
  auto& tweens = scene().tweens();
  co_await Wait(1.25f);
  Open_Mouth_Pose->SetActive(false);
  Pinguin_After_Teatment->SetActive(true);
  tweens.Start(*Mouth_Open, engine::ScaleTo({0, 0, 0}, 0.75f));
  Lamp_Button_Func_Reverse();
  TableAndToolsLeave();
  co_await Wait(1.25f);
  PlayState(*Pinguin_After_Teatment->animator(), "Panda_Happy_Animation", true);
  PlayRandomCheer();
  tweens.Start(Black_Bg_01->object(), engine::SpriteFade(0, 1));
  tweens.Start(Black_Bg_02->object(), engine::SpriteFade(0, 1));
  co_await Wait(2);
  tweens.Start(*Pinguin_After_Teatment, engine::LocalJump({0, -5.85f, 0}, 2, 1, 0.75f));
  ChairSlidesAway();
  Open_Mouth_Pose->SetActive(false);
  Pinguin_After_Teatment->SetActive(false);
  Side_Pose->SetActive(true);
  co_await Wait(2);
  WalkOut();
}

}  // namespace treatment
