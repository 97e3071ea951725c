/*
 * Fits the shared seven-tool treatment to the panda, mostly by data: poses, animation states,
 * times and event names go to the base constructor, while a drag table and a tip table go to the
 * two tool behaviours. The one sequence written out here is the closing, which runs on timed
 * waits. Both tool behaviours find the running treatment through `GamePlay_Panda::instance()`.
 */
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
// Starts from a default `TreatmentValues`, so a value not set here keeps its default. The state
// names must match the states in the panda's animators letter for letter.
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

// The base binds the shared seven-tool fields first; this class adds one of its own. The string is
// the key used by the scene file, so its spelling has to stay even where it looks odd.
void GamePlay_Panda::DeclareFields(engine::Fields& f) {
  SevenToolTreatment::DeclareFields(f);
  f.Bind("Pinguin_After_Teatment", &Pinguin_After_Teatment);
}

// The waits add up to 1.25 + 1.25 + 2 + 2 = 6.5 s from the start to `WalkOut`. Tweens run beside
// the sequence and do not hold it up, so each wait has to be long enough for the tweens that must
// finish before the next step.
Sequence GamePlay_Panda::CloseMouthSteps() {
  auto& tweens = scene().tweens();
  co_await Wait(1.25f);
  // The open-mouth pose goes and the seated one comes in the same step, with no wait between them,
  // so there is no frame with both or neither.
  Open_Mouth_Pose->SetActive(false);
  Pinguin_After_Teatment->SetActive(true);
  // Shrinks for 0.75 s inside the 1.25 s wait that follows, so the close-up is gone 0.5 s before
  // the happy animation begins.
  tweens.Start(*Mouth_Open, engine::ScaleTo({0, 0, 0}, 0.75f));
  Lamp_Button_Func_Reverse();
  TableAndToolsLeave();
  co_await Wait(1.25f);
  PlayState(*Pinguin_After_Teatment->animator(), "Panda_Happy_Animation", true);
  PlayRandomCheer();
  // Both dark layers reach alpha 0 after 1 s, halfway through the 2 s wait, so the room is bright
  // before the panda leaves the chair.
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

// ---------------------------------------------------------------- the tools

namespace {

using C = TreatmentController;
using namespace seven_tools;

// The panda's brush turns grey (and the laser white) at once, however its last tooth was finished.
void PandaBrushDone(ToolTip& tip, engine::GameObject&, Contact) {
  // The object and the contact are not used; they are parameters only because the task-end column
  // of the tip table calls for this signature.
  ToothBrushDone(tip, true);
}

// clang-format off
const ToolDragMember& PandaDrag() {
  // Built once, at the first call, and kept from then on, so the reference returned stays valid
  // after the tool's constructor has finished. All panda tools share this one table.
  static const ToolDragMember member{{
      // flag, sprites (re-sorted while held), teeth, held order, needed parts, working sound, voice-over,
      // press, return step
      {"PS_Tool_Tip_Bool", "PS_Tool_Tip_SortOrder_Array", "PS_ToolTip_HintObject", 300,
       {}, &C::Cavity_Tool_Sound, &C::Tweezer_VoiceOver, PressWorkingSoundOnly, NothingToUndo},
      {"RS_Stain_Remover_Bool", "RS_Stain_Remover_SortOrder_Array", "RS_StainRemover_HintObject", std::nullopt,
       {"RS_Stain_Remover_Parent", "RS_StainRemover_Animator"}, &C::Cavity_Tool_Sound, &C::StainRemover_VoiceOver,
       PressStainRemover, StainRemoverBack},
      {"ToothPaste_Bool", "ToothPaste_SortOrder_Array", "ToothPaste_HintObject", 300,
       {"ToothPaste_Parent", "ToothPaste_Child"}, &C::ToothBrush_Sound, &C::ToothBrush_VoiceOver,
       PressToothPaste, ToothPasteBack},
      {"Laser_Bool", "Laser_SortOrder_Array", "Laser_HintObject", 300,
       {"Laser_Light", "Laser_Beam_On"}, &C::Laser_Apply_Sound, &C::Laser_VoiceOver, PressLaser, LaserBack},
  }, VoiceOvers()};
  return member;
}

const ToolTipMember& PandaTip() {
  const engine::Color white{1, 1, 1, 1};
  const Work fade = Work::kFadeTooth;
  const unsigned spray = kEmitterOnStay | kEmitterOffOnFinish;
  // The count that ends a task and the fill step belong together: 5 x 0.2 and 10 x 0.1 give a full
  // bar of 1, and 14 x 0.0715 = 1.001 just reaches it. Change one and the other must follow, or
  // the bar is not full when the task ends. The steps set the feel: from alpha 1, a stain loses
  // 0.12 at one contact start and needs about 88 physics steps of 0.01 for the rest.
  static const ToolTipMember member{TipFlags(), TipCounters(), {
      // tag, name, flag, work, step per contact start, per physics step, fades in, end value, colour,
      // counter, count that ends the task, fill, fill step, tip emitter, at each start, at each fade,
      // effects, after finishing, task end
      {"StainInsideTeeth", nullptr, "PS_Tool_Tip_Bool", fade, -0.12f, -0.01f, false, 0, white,
       "Inside_Teeth_Counter", 5, ControllerField(&SevenToolTreatment::FillBar_PS_Tool_Tip), 0.2f,
       spray, nullptr, nullptr, SparkleTooth, nullptr, ToolTipDone},
      {"LiningTeeth", nullptr, "RS_Stain_Remover_Bool", fade, -0.12f, -0.035f, false, 0, white,
       "Lining_Teeth_Counter", 10, &C::FillBar_RS_Stain_Remover, 0.1f,
       spray, nullptr, nullptr, SparkleTooth, nullptr, StainRemoverDone},
      {"YellowTeeth", nullptr, "ToothBrush_Bool", fade, -0.1f, -0.01f, false, 0, white,
       "Yellow_Teeth_Counter", 14, &C::FillBar_Tooth_Brush, 0.0715f,
       kEmitterIdle, Foam, nullptr, SparkleTooth, FoamOff, PandaBrushDone},
      {"WhiteTeeth", nullptr, "Laser_Bool", fade, -0.05f, -0.008f, false, 0.98f, white,
       "White_Teeth_Counter", 14, ControllerField(&SevenToolTreatment::FillBar_Laser), 0.0715f,
       kEmitterOnStay, nullptr, nullptr, ShineTooth, nullptr, LaserDone},
  }, {0, 1, 2, 3}, TipExits()};
  return member;
}
// clang-format on

}  // namespace

Drag_Assembling_Panda::Drag_Assembling_Panda() : SevenToolDrag(PandaDrag()) {}

TreatmentController* Drag_Assembling_Panda::controller() const {
  // Looked up at each call and not stored, so no tool keeps its own pointer to the treatment.
  return GamePlay_Panda::instance();
}

PS_Tip_Tool_Collider_Panda::PS_Tip_Tool_Collider_Panda() : ToolTip(PandaTip()) {}

TreatmentController* PS_Tip_Tool_Collider_Panda::controller() const {
  return GamePlay_Panda::instance();
}

}  // namespace treatment
