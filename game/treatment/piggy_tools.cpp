// The pig's dragged tools and their tips: the kinds of Drag_Assembling_Piggy (stain remover,
// toothbrush with toothpaste, mouth freshener, teeth breaker, stone tool, wax tool) and the contact
// rules of PS_Tip_Tool_Collider_Piggy with their task ends.

#include "engine/animator.h"
#include "engine/audio.h"
#include "engine/components.h"
#include "engine/engine.h"
#include "engine/object.h"
#include "engine/particles.h"
#include "engine/scene.h"
#include "engine/tween.h"
#include "shell/service_hooks.h"
#include "shell/shared_behaviours.h"
#include "treatment/gameplay_piggy.h"
#include "treatment/seven_tools.h"

namespace treatment {

namespace {

using C = TreatmentController;
using P = GamePlay_Piggy;

// Unchecked downcast: it is valid only because the press and return steps here are reached through
// the PiggyDrag() table, which Drag_Assembling_Piggy hands to its base constructor. Using one of
// these steps in another animal's table would be undefined behaviour.
Drag_Assembling_Piggy& Piggy(ToolDrag& drag) {
  return static_cast<Drag_Assembling_Piggy&>(drag);
}
// Relies on the tip's controller() override returning GamePlay_Piggy::instance(). The result is
// dereferenced at once, so a task end may run only while that instance exists.
GamePlay_Piggy& Controller(ToolTip& tip) {
  return static_cast<GamePlay_Piggy&>(*tip.controller());
}
// Lets a task end pass an object that may be null. The call inside must stay qualified:
// unqualified lookup would stop at this overload, which takes an object and not an animator.
void AnimatorOffAndReset(engine::GameObject* o) {
  if (o) treatment::AnimatorOffAndReset(o->animator());
}
// Tint for the toothbrush picture once its task is done. Alpha stays 1, so the picture is darkened
// and not faded.
const engine::Color kGrey{0.7f, 0.7f, 0.7f, 1};

// ---------------------------------------------------------------- the dragged kinds

void PressStainRemover(ToolDrag& drag) {
  // Neither part is checked for null here; both are listed as needed parts in this kind's row of
  // PiggyDrag(). The resting look is switched off before the working clip restarts.
  Drag_Assembling_Piggy& d = Piggy(drag);
  d.Stain_Remover_Parent->SetEnabled(false);
  d.StainRemover_Animator->EnableResetPlay("RS_StainRemover_Working");
  drag.PlayWorkingSound();
}
void StainRemoverBack(ToolDrag& drag) {
  Piggy(drag).StainRemover_Animator->SetEnabled(false);
}

// Swaps the resting picture (ToothPaste_Parent) for the working one (ToothPaste_Child). The
// controller's brush animator is switched off first, so it no longer drives the brush while it is
// held.
void PressToothPaste(ToolDrag& drag) {
  Drag_Assembling_Piggy& d = Piggy(drag);
  d.controller()->ToothBrush_Animator->SetEnabled(false);
  drag.PlayWorkingSound();
  d.ToothPaste_Child->SetActive(true);
  d.ToothPaste_Parent->SetActive(false);
}
// Exact reverse of the swap made on press. ToothBrushDone makes the same swap in its own return
// callback, so a change to which part shows at rest has to be made in both places.
void ToothPasteBack(ToolDrag& drag) {
  Drag_Assembling_Piggy& d = Piggy(drag);
  d.ToothPaste_Child->SetActive(false);
  d.ToothPaste_Parent->SetActive(true);
}

// Press and return must name the same animator and emitter, since the return step undoes what the
// press started on them.
void PressMouthFreshner(ToolDrag& drag) {
  PressAnimated(drag, Piggy(drag).MouthFreshner_Animator, Piggy(drag).MouthFreshner_Particles);
}
void MouthFreshnerBack(ToolDrag& drag) {
  AnimatedBack(Piggy(drag).MouthFreshner_Animator, Piggy(drag).MouthFreshner_Particles);
}

// Same pair of helpers as the mouth freshener, but this kind has no emitter, so that argument is
// left out.
void PressTeethBreaker(ToolDrag& drag) {
  PressAnimated(drag, Piggy(drag).TeethBreaker_Animator);
}
void TeethBreakerBack(ToolDrag& drag) {
  AnimatedBack(Piggy(drag).TeethBreaker_Animator);
}

// clang-format off
const ToolDragMember& PiggyDrag() {
  // Built once, on the first call, and kept for the whole run, so the reference given to each
  // drag's base constructor stays valid. Fields of the pig's own controller go through
  // ControllerField because C++ does not implicitly convert a pointer to a derived class's member
  // into a pointer to a base member; the shared ones can be written as &C:: directly. A null
  // sprite or teeth list means the kind has none, as with the stone and wax tools.
  static const ToolDragMember member{{
      // flag, sprites (re-sorted while held), teeth, held order, needed parts, working sound, voice-over,
      // press, return step
      {"Stain_Remover_Bool", "Stain_Remover_SortOrder_Array", "StainRemover_HintObject", 300,
       {"Stain_Remover_Parent", "StainRemover_Animator"}, &C::Cavity_Tool_Sound, &C::StainRemover_VoiceOver,
       PressStainRemover, StainRemoverBack},
      {"ToothPaste_Bool", "ToothPaste_SortOrder_Array", "ToothPaste_HintObject", 300,
       {"ToothPaste_Parent", "ToothPaste_Child"}, &C::ToothBrush_Sound, &C::ToothBrush_VoiceOver,
       PressToothPaste, ToothPasteBack},
      {"MouthFreshner_Bool", "MouthFreshner_SortOrder_Array", "MouthFreshner_HintObject", std::nullopt,
       {"MouthFreshner_Animator", "MouthFreshner_Particles"}, ControllerField(&P::MouthFreshner_Sound),
       ControllerField(&P::MouthFreshner_VoiceOver), PressMouthFreshner, MouthFreshnerBack},
      {"TeethBreaker_Bool", nullptr, "TeethBreaker_HintObject", std::nullopt,
       {"TeethBreaker_Animator"}, ControllerField(&P::TeethBreaker_Sound),
       ControllerField(&P::TeethBreaker_VoiceOver), PressTeethBreaker, TeethBreakerBack},
      {"StoneTool_Bool", nullptr, nullptr, std::nullopt, {}, ControllerField(&P::StoneTool_Sound),
       ControllerField(&P::StoneTool_VoiceOver), PressWorkingSoundOnly, NothingToUndo},
      {"WaxTool_Bool", nullptr, nullptr, std::nullopt, {}, ControllerField(&P::WaxTool_Sound),
       ControllerField(&P::WaxTool_VoiceOver), PressWorkingSoundOnly, NothingToUndo},
  }, {&C::Tweezer_VoiceOver, &C::StainRemover_VoiceOver, &C::ToothBrush_VoiceOver, &C::Laser_VoiceOver,
      ControllerField(&P::MouthFreshner_VoiceOver), ControllerField(&P::TeethBreaker_VoiceOver),
      ControllerField(&P::StoneTool_VoiceOver), ControllerField(&P::WaxTool_VoiceOver)},
      /*press_kills_tweens=*/false};
  return member;
}
// clang-format on

// ---------------------------------------------------------------- the task ends

// The tool tip (offered only if a room gives one ready to drag): home, its slot wobbles, and the tool
// named next becomes usable.
void ToolTipDone(ToolTip& tip, engine::GameObject&, Contact) {
  // Next_Obj_Drag is the following tool here and is made usable. In MouthFreshnerDone and
  // TeethBreakerDone the same field holds the object whose animator is stopped, so its meaning
  // depends on the tip.
  GamePlay_Piggy& c = Controller(tip);
  tip.Lock();
  tip.Play_Task_Completion_Particles();
  // The handover waits until the tool is home. The callback holds references to the tip and the
  // controller, so both must still exist when it runs.
  tip.ReturnHome([&tip, &c] {
    if (engine::GameObject* slot = tip.Parent_Obj_Drag->parent(); slot && slot->animator())
      slot->animator()->EnableResetPlay("PS_Tool_Tip_Jelly");
    if (tip.Next_Obj_Drag) TreatmentController::MakeToolUsable(*tip.Next_Obj_Drag);
    c.FadeTool("PS_Tool_Tip", false);
    c.FadeTool("RS_StainRemover", true);
    c.Bar_RS_Stain_Remover->object().SetActive(true);
    c.Cavity_Tool_Sound->Stop();
    c.Bar_RS_Stain_Remover->Do_Fade_In();
  });
}

// The stain remover on the wax: it goes from the hand and polishes by itself.
void StainRemoverOnWaxDone(ToolTip& tip, engine::GameObject& touched, Contact) {
  GamePlay_Piggy& c = Controller(tip);
  // Rows of the tip table are chosen by tag, so clearing it keeps this wax from matching again.
  // The other one-touch task ends do the same.
  touched.set_tag("Untagged");
  c.VibrateTaskEnd();
  c.StoneTool_Sound->Stop();
  tip.Lock();
  // The wax is done: its marker goes with the tool (the drag that would hide it at its return is gone).
  if (auto* hint = touched.Get<shell::Hint_Script>()) hint->DoStop_Tweening();
  c.StainRemover_Drag_Obj->SetActive(false);
  if (touched.collider()) touched.collider()->enabled = false;
  c.StainRemover_Working();
}

// Runs when the twelfth yellow tooth is done. Hints, sound and bar are dealt with at once, while
// the water tools, the progress events and the final hiding of the bar wait for the brush to be
// home.
void ToothBrushDone(ToolTip& tip, engine::GameObject&, Contact how) {
  GamePlay_Piggy& c = Controller(tip);
  engine::Engine& e = tip.engine();
  // Matches the table row: 12 teeth at 0.084 each give 1.008, just over a full bar.
  tip.scene().tweens().Start(c.FillBar_Tooth_Brush->object(), engine::FillTo(1.008f, 0.2f));
  if (Drag_Assembling_Piggy* last = Drag_Assembling_Piggy::instance())
    last->HideHintsOf("ToothPaste_HintObject");
  // Both pictures are fetched now and copied into the callback, because the local drag pointer is
  // gone by then. Each may be null if the parent carries no pig drag, hence the checks below.
  auto* drag = tip.Parent_Obj_Drag->Get<Drag_Assembling_Piggy>();
  engine::GameObject* picture = drag ? drag->ToothPaste_Parent : nullptr;
  engine::GameObject* brushing = drag ? drag->ToothPaste_Child : nullptr;
  tip.Lock();
  c.FadeTool("ToothBrush", false);
  c.FadeTool("Laser", true);
  c.ToothBrush_Sound->Stop();
  c.Bar_Tooth_Brush->Do_Fade_Out();
  tip.Play_Task_Completion_Particles();
  if (picture && picture->sprite()) picture->sprite()->color = kGrey;
  // The controller and engine are captured by reference and outlive this call; the contact kind
  // and the two pictures are captured by value.
  tip.ReturnHome([&c, &e, how, picture, brushing] {
    // Home in its slot, the brush looks as it rests there again (now grey), not as it brushes.
    if (brushing) brushing->SetActive(false);
    if (picture) picture->SetActive(true);
    if (how == Contact::kStay) c.ToothBrush_Sound->Stop();
    shell::DesignEvent(e, "PiggyFirstToolCompleted");
    shell::DesignEvent(e, "PiggySecondToolStart");
    c.Move_Water_Tools();
    c.Bar_Tooth_Brush->object().SetActive(false);
  });
}

void MouthFreshnerDone(ToolTip& tip, engine::GameObject& touched, Contact) {
  GamePlay_Piggy& c = Controller(tip);
  engine::Engine& e = tip.engine();
  c.Throat_Particles->object().SetActive(false);
  // Four smells at 0.25 each already add up to 1, so this brings the bar to exactly full.
  tip.scene().tweens().Start(c.FillBar_Mouth_Freshner->object(), engine::FillTo(1, 0.2f));
  c.Bar_Mouth_Freshner->Do_Fade_Out();
  touched.set_tag("Untagged");
  tip.Lock();
  AnimatorOffAndReset(tip.Next_Obj_Drag);
  if (tip.Particles_Obj) tip.Particles_Obj->Stop();
  c.FadeTool("MouthFreshner", false);
  c.FadeTool("Laser", true);
  c.MouthFreshner_Sound->Stop();
  tip.Play_Task_Completion_Particles();
  // The teeth breaker becomes usable only here, after the freshener is back, so the two tools are
  // not offered together.
  tip.ReturnHome([&c, &e] {
    c.Bar_Mouth_Freshner->object().SetActive(false);
    c.FadeTool("MouthFreshner", false);
    c.FadeTool("TeethBreaker", true);
    TreatmentController::MakeToolUsable(*c.TeethBreaker_Drag_Obj);
    shell::DesignEvent(e, "PiggyFourthToolComplete");
    shell::DesignEvent(e, "PiggyFifthToolStart");
  });
}

// The teeth breaker stays where it was dropped: the close-up of the tooth opens.
void TeethBreakerDone(ToolTip& tip, engine::GameObject& touched, Contact) {
  // There is no return home and no next tool here: control passes to the close-up through
  // Open_PopUp_Root_Canal().
  GamePlay_Piggy& c = Controller(tip);
  touched.set_tag("Untagged");
  c.VibrateTaskEnd();
  tip.Lock();
  AnimatorOffAndReset(tip.Next_Obj_Drag);
  if (tip.Particles_Obj) tip.Particles_Obj->Play();
  if (Drag_Assembling_Piggy* last = Drag_Assembling_Piggy::instance())
    last->HideHintsOf("TeethBreaker_HintObject");
  shell::DesignEvent(tip.engine(), "PiggyFifthToolComplete");
  c.TeethBreaker_Sound->Stop();
  c.Open_PopUp_Root_Canal();
}

void StoneToolDone(ToolTip& tip, engine::GameObject& touched, Contact) {
  GamePlay_Piggy& c = Controller(tip);
  touched.set_tag("Untagged");
  c.VibrateTaskEnd();
  c.StoneTool_Sound->Stop();
  tip.Lock();
  // The dragged tool gives way to a separate working object: one fades out over 0.5 s while the
  // other fades in over 1 s. The working object must be active before its fade starts.
  c.StoneTool_Working_Object->SetActive(true);
  c.SpriteMask_WaterLayer->SetActive(false);
  // Goes with switching off the sprite mask just above: without the mask, the water layer must
  // stop depending on it to be drawn.
  c.WaterShower_02_Layer->mask_interaction = engine::MaskInteraction::kNone;
  c.FadeObjects(c.FadeGroup("StoneTool"), 0, 0.5f);
  c.FadeObjects(c.StoneTool_WorkingObject_To_Fade, 1, 1);
  if (touched.collider()) touched.collider()->enabled = false;
  c.StoneTool_Working();
}

// Follows the same pattern as StoneToolDone, but the dragged tool fades out in 0.1 s, and the
// paste on the stick is hidden first so that it does not linger over the working object.
void WaxToolDone(ToolTip& tip, engine::GameObject& touched, Contact) {
  GamePlay_Piggy& c = Controller(tip);
  touched.set_tag("Untagged");
  c.VibrateTaskEnd();
  c.StoneTool_Sound->Stop();
  c.Paste_On_Stick->SetActive(false);
  tip.Lock();
  c.WaxTool_Working_Object->SetActive(true);
  c.FadeObjects(c.FadeGroup("WaxTool"), 0, 0.1f);
  if (touched.collider()) touched.collider()->enabled = false;
  c.Wax_Working();
}

// The laser (offered only if a room gives one ready to drag): home, then the closing.
void LaserDone(ToolTip& tip, engine::GameObject&, Contact) {
  GamePlay_Piggy& c = Controller(tip);
  // Laser_Light is declared as an optional field, so it may be null even on a valid drag.
  if (auto* drag = tip.Parent_Obj_Drag->Get<Drag_Assembling_Piggy>(); drag && drag->Laser_Light)
    drag->Laser_Light->SetActive(false);
  tip.Lock();
  c.FadeTool("Laser", false);
  c.Laser_Apply_Sound->Stop();
  tip.Play_Task_Completion_Particles();
  tip.ReturnHome([&c] { c.Close_Mouth(); });
}

// The lining stain remover (offered only if a room gives one ready to drag): home, then the water tools.
void LiningDone(ToolTip& tip, engine::GameObject&, Contact) {
  GamePlay_Piggy& c = Controller(tip);
  tip.Lock();
  c.FadeTool("RS_StainRemover", false);
  c.Cavity_Tool_Sound->Stop();
  c.Bar_RS_Stain_Remover->Do_Fade_Out();
  // The animator sits on the drag's first child. The empty check is needed because front() on an
  // empty list is undefined.
  if (!tip.Parent_Obj_Drag->children().empty()) AnimatorOffAndReset(tip.Parent_Obj_Drag->children().front());
  tip.Play_Task_Completion_Particles();
  // Leads to the same next step as ToothBrushDone, so either task end can bring in the water
  // tools.
  tip.ReturnHome([&c] { c.Move_Water_Tools(); });
}

// clang-format off
const ToolTipMember& PiggyTip() {
  // Every flag and counter named in a row must also appear in the two name lists at the top of the
  // table. The colour and the two values below are read only while the table is built on the first
  // call.
  const engine::Color white{1, 1, 1, 1};
  const Work fade = Work::kFadeTooth;
  // Emits while the tip stays on a tooth and stops when the task finishes. The laser row uses only
  // the first of these bits.
  const unsigned spray = kEmitterOnStay | kEmitterOffOnFinish;
  // Fading rows move a tooth by one step per contact start and a smaller one per physics step. In
  // row 2 a tooth starting at 1 drops to 0.9 on contact and needs about 90 physics steps to reach
  // 0. In row 7 the end value is 0.98, so the first contact, 1 to 0.95, already passes it. Rows 1
  // and 8 share a flag and differ by tag. The closing list {0, 8, 2, 7} holds the indices of the
  // fading rows, so reordering rows means updating it.
  static const ToolTipMember member{
      {"PS_Tool_Tip_Bool", "RS_Stain_Remover_Bool", "MouthWash_Bool", "MouthFreshner_Bool", "TeethBreaker_Bool",
       "StoneTool_Bool", "WaxTool_Bool", "ToothBrush_Bool", "Laser_Bool"},
      {"Inside_Teeth_Counter", "On_Teeth_Counter", "Lining_Teeth_Counter", "Yellow_Teeth_Counter",
       "White_Teeth_Counter", "Dirty_Smell_Counter"}, {
      // tag, name, flag, work, step per contact start, per physics step, fades in, end value, colour,
      // counter, count that ends the task, fill, fill step, tip emitter, at each start, at each fade,
      // effects, after finishing, task end
      /* 0 */ {"StainInsideTeeth", nullptr, "PS_Tool_Tip_Bool", fade, -0.12f, -0.01f, false, 0, white,
       "Inside_Teeth_Counter", 5, nullptr, 0, spray, nullptr, nullptr, SparkleTooth, nullptr, ToolTipDone},
      /* 1 */ {"WaxLayerCorrect", nullptr, "RS_Stain_Remover_Bool", Work::kAtOnce, std::nullopt, std::nullopt,
       false, 0, std::nullopt, nullptr, 1, nullptr, 0, kEmitterIdle, nullptr, nullptr, nullptr, nullptr,
       StainRemoverOnWaxDone},
      /* 2 */ {"YellowTeeth", nullptr, "ToothBrush_Bool", fade, -0.1f, -0.01f, false, 0, white,
       "Yellow_Teeth_Counter", 12, &C::FillBar_Tooth_Brush, 0.084f,
       kEmitterIdle, Foam, nullptr, SparkleTooth, FoamOff, ToothBrushDone},
      /* 3 */ {"CrowDirtySmell", nullptr, "MouthFreshner_Bool", Work::kCountStarts, std::nullopt, std::nullopt,
       false, 0, std::nullopt, "Dirty_Smell_Counter", 4, ControllerField(&P::FillBar_Mouth_Freshner), 0.25f,
       kEmitterIdle, nullptr, nullptr, nullptr, nullptr, MouthFreshnerDone},
      /* 4 */ {"TeethBreaker", nullptr, "TeethBreaker_Bool", Work::kAtOnce, std::nullopt, std::nullopt,
       false, 0, std::nullopt, nullptr, 1, nullptr, 0, kEmitterIdle, nullptr, nullptr, nullptr, nullptr,
       TeethBreakerDone},
      /* 5 */ {"StoneTeeth", nullptr, "StoneTool_Bool", Work::kAtOnce, std::nullopt, std::nullopt,
       false, 0, std::nullopt, nullptr, 1, nullptr, 0, kEmitterIdle, nullptr, nullptr, nullptr, nullptr,
       StoneToolDone},
      /* 6 */ {"WaxLayerCracked", nullptr, "WaxTool_Bool", Work::kAtOnce, std::nullopt, std::nullopt,
       false, 0, std::nullopt, nullptr, 1, nullptr, 0, kEmitterIdle, nullptr, nullptr, nullptr, nullptr,
       WaxToolDone},
      /* 7 */ {"WhiteTeeth", nullptr, "Laser_Bool", fade, -0.05f, -0.008f, false, 0.98f, white,
       "White_Teeth_Counter", 14, nullptr, 0, kEmitterOnStay, nullptr, nullptr, ShineTooth, nullptr, LaserDone},
      /* 8 */ {"LiningTeeth", nullptr, "RS_Stain_Remover_Bool", fade, std::nullopt, -0.01f, false, 0, white,
       "Lining_Teeth_Counter", 10, &C::FillBar_RS_Stain_Remover, 0.1f,
       spray, nullptr, nullptr, SparkleTooth, nullptr, LiningDone},
  }, {0, 8, 2, 7}, seven_tools::TipExits()};
  return member;
}
// clang-format on

}  // namespace

// ---------------------------------------------------------------- the classes

Drag_Assembling_Piggy::Drag_Assembling_Piggy() : ToolDrag(PiggyDrag()) {}

Drag_Assembling_Piggy::~Drag_Assembling_Piggy() {
  // Clears the pointer only if it still names this drag. If A starts, then B, destroying A leaves
  // B in place.
  if (instance_ == this) instance_ = nullptr;
}

// The names must keep the spelling used for the needed parts in PiggyDrag(). The laser light alone
// is optional, as no kind in that table needs it.
void Drag_Assembling_Piggy::DeclareFields(engine::Fields& f) {
  ToolDrag::DeclareFields(f);
  Part(f, "Stain_Remover_Parent", &Stain_Remover_Parent);
  Part(f, "StainRemover_Animator", &StainRemover_Animator);
  Part(f, "ToothPaste_Parent", &ToothPaste_Parent);
  Part(f, "ToothPaste_Child", &ToothPaste_Child);
  Part(f, "MouthFreshner_Animator", &MouthFreshner_Animator);
  Part(f, "MouthFreshner_Particles", &MouthFreshner_Particles);
  Part(f, "TeethBreaker_Animator", &TeethBreaker_Animator);
  f.Optional("Laser_Light", &Laser_Light);
}

void Drag_Assembling_Piggy::Start() {
  // Set before the base Start so that instance() already answers while that runs. Each later drag
  // overwrites it, so it names the drag whose Start ran last.
  instance_ = this;
  ToolDrag::Start();
}

Drag_Assembling_Piggy* Drag_Assembling_Piggy::instance() {
  return instance_;
}

// Does nothing unless this drag's own kind uses the named teeth list. The null check comes first
// because building a string_view from null is undefined, and the string_view makes the comparison
// go by text and not by address.
void Drag_Assembling_Piggy::HideHintsOf(const char* list) {
  if (!kind().teeth || std::string_view(kind().teeth) != list) return;
  for (shell::Hint_Script* tooth : teeth()) tooth->DoStop_Tweening();
}

TreatmentController* Drag_Assembling_Piggy::controller() const {
  return GamePlay_Piggy::instance();
}

PS_Tip_Tool_Collider_Piggy::PS_Tip_Tool_Collider_Piggy() : ToolTip(PiggyTip()) {}

// Controller() casts this result to GamePlay_Piggy, so it must keep returning the pig's
// controller.
TreatmentController* PS_Tip_Tool_Collider_Piggy::controller() const {
  return GamePlay_Piggy::instance();
}

}  // namespace treatment
