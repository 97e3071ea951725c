/*
 * Supplies what the shared seven-tool treatment needs to run for the penguin: pose names and
 * timings, event names, and one table each for the dragged tools and their tips. The drag and tip
 * classes hand their table to the base constructor and find the running treatment through
 * GamePlay_Pinguin::instance(), so tool progress lands in that one controller. The only timed flow
 * written out here is the closing, a coroutine that swaps poses, sends the table off and ends in
 * the walk out.
 */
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
// The state strings must match the animator's state names exactly, since they are looked up by
// text at run time and the compiler cannot catch a slip. front_idle_state is played again by
// CloseMouthSteps once the mouth is closed.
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
  // The base binds the shared fields, such as Open_Mouth_Pose and Front_Pose, which
  // CloseMouthSteps uses beside the four bound here.
  SevenToolTreatment::DeclareFields(f);
  f.Bind("Pinguin_Pain_Bubble", &Pinguin_Pain_Bubble);
  f.Bind("Pinguin_Right_Arm_Demo", &Pinguin_Right_Arm_Demo);
  f.Bind("Pinguin_Left_Arm_Demo", &Pinguin_Left_Arm_Demo);
  f.Bind("Pinguin_Right_Arm_Original", &Pinguin_Right_Arm_Original);
}

// Runs on a fixed timeline counted from its start: the pose swap at 1.25 s, the lamp and the hop
// at 3.25 s, the walk out at 5.25 s. The waits do not watch the tweens, so lengthening a tween
// means checking the wait after it.
Sequence GamePlay_Pinguin::CloseMouthSteps() {
  auto& tweens = scene().tweens();
  co_await Wait(1.25f);
  Open_Mouth_Pose->SetActive(false);
  Pinguin_Pain_Bubble->SetActive(false);
  Pinguin_Right_Arm_Demo->SetActive(false);
  Pinguin_Left_Arm_Demo->SetActive(false);
  Pinguin_Right_Arm_Original->SetActive(true);
  // The front pose is switched on before its sprites fade to 1, so the 0.125 s fade is seen.
  Front_Pose->SetActive(true);
  FadeSprites(Front_Pose_To_Fade, 1, 0.125f);
  tweens.Start(*Mouth_Open, engine::ScaleTo({0, 0, 0}, 0.75f));
  PlayState(*Front_Pose->animator(), values().front_idle_state, true);
  PlayRandomCheer();
  TableAndToolsLeave();
  co_await Wait(2);
  Lamp_Button_Func_Reverse();
  // The hop takes 0.75 s, and the swap to the side pose waits for its end, so the front pose stays
  // visible in the air. That leaves 1.25 s of the 2 s wait below for the chair to slide off before
  // WalkOut.
  tweens.Start(*Front_Pose, engine::LocalJump({0, -5.85f, 0}, 2, 1, 0.75f).Then(*this, [this] {
    Open_Mouth_Pose->SetActive(false);
    Front_Pose->SetActive(false);
    Side_Pose->SetActive(true);
    ChairSlidesAway();
  }));
  co_await Wait(2);
  WalkOut();
}

// ---------------------------------------------------------------- the tools

namespace {

using C = TreatmentController;
using namespace seven_tools;

// The penguin's brush turns grey at once when its last tooth was finished on a contact step, and only
// when it is home when it was finished on a contact start.
void PinguinBrushDone(ToolTip& tip, engine::GameObject&, Contact how) {
  ToothBrushDone(tip, how == Contact::kStay);
}

// clang-format off
const ToolDragMember& PinguinDrag() {
  // Built on the first call and kept for the whole run, so the drags can share one table by
  // reference.
  static const ToolDragMember member{{
      // flag, sprites (re-sorted while held), teeth, held order, needed parts, working sound, voice-over,
      // press, return step
      {"PS_Tool_Tip_Bool", "PS_Tool_Tip_SortOrder_Array", "PS_ToolTip_HintObject", 600,
       {}, &C::Cavity_Tool_Sound, &C::Tweezer_VoiceOver, PressWorkingSoundOnly, NothingToUndo},
      {"RS_Stain_Remover_Bool", "RS_Stain_Remover_SortOrder_Array", "RS_StainRemover_HintObject", 600,
       {"RS_Stain_Remover_Parent", "RS_StainRemover_Animator"}, &C::Cavity_Tool_Sound, &C::StainRemover_VoiceOver,
       PressStainRemover, StainRemoverBack},
      {"ToothPaste_Bool", "ToothPaste_SortOrder_Array", "ToothPaste_HintObject", 600,
       {"ToothPaste_Parent", "ToothPaste_Child"}, &C::ToothBrush_Sound, &C::ToothBrush_VoiceOver,
       PressToothPaste, ToothPasteBack},
      {"Laser_Bool", "Laser_SortOrder_Array", "Laser_HintObject", 600,
       {"Laser_Light", "Laser_Beam_On"}, &C::Laser_Apply_Sound, &C::Laser_VoiceOver, PressLaser, LaserBack},
  }, VoiceOvers()};
  return member;
}

const ToolTipMember& PinguinTip() {
  const engine::Color white{1, 1, 1, 1};
  const Work fade = Work::kFadeTooth;
  const unsigned spray = kEmitterOnStay | kEmitterOffOnFinish;
  static const ToolTipMember member{TipFlags(), TipCounters(), {
      // tag, name, flag, work, step per contact start, per physics step, fades in, end value, colour,
      // counter, count that ends the task, fill, fill step, tip emitter, at each start, at each fade,
      // effects, after finishing, task end
      {"StainInsideTeeth", nullptr, "PS_Tool_Tip_Bool", fade, -0.1f, -0.008f, false, 0, white,
       "Inside_Teeth_Counter", 5, ControllerField(&SevenToolTreatment::FillBar_PS_Tool_Tip), 0.2f,
       spray, nullptr, nullptr, SparkleTooth, nullptr, ToolTipDone},
      {"LiningTeeth", nullptr, "RS_Stain_Remover_Bool", fade, -0.1f, -0.04f, false, 0, white,
       "Lining_Teeth_Counter", 10, &C::FillBar_RS_Stain_Remover, 0.1f,
       spray, nullptr, nullptr, SparkleTooth, nullptr, StainRemoverDone},
      {"YellowTeeth", nullptr, "ToothBrush_Bool", fade, -0.05f, -0.008f, false, 0, white,
       "Yellow_Teeth_Counter", 14, &C::FillBar_Tooth_Brush, 0.0715f,
       kEmitterIdle, Foam, nullptr, SparkleTooth, FoamOff, PinguinBrushDone},
      {"WhiteTeeth", nullptr, "Laser_Bool", fade, -0.05f, -0.008f, false, 0.98f, white,
       "White_Teeth_Counter", 14, ControllerField(&SevenToolTreatment::FillBar_Laser), 0.0715f,
       kEmitterOnStay, nullptr, nullptr, ShineTooth, nullptr, LaserDone},
  }, {0, 1, 2, 3}, TipExits()};
  return member;
}
// clang-format on

}  // namespace

Drag_Assembling::Drag_Assembling() : SevenToolDrag(PinguinDrag()) {}

// Ties the shared drag code to this treatment's single instance.
TreatmentController* Drag_Assembling::controller() const {
  return GamePlay_Pinguin::instance();
}

PS_Tip_Tool_Collider::PS_Tip_Tool_Collider() : ToolTip(PinguinTip()) {}

TreatmentController* PS_Tip_Tool_Collider::controller() const {
  return GamePlay_Pinguin::instance();
}

}  // namespace treatment
