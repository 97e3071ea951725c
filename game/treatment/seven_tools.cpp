/*
 * Runs the steps shared by treatments with seven tools: it moves the tool slots in and out, passes
 * the turn from tool to tool and plays the ending. SevenToolTreatment holds the room's objects and
 * the event names, while the functions in seven_tools act on a drag or a tip and reach the room
 * through the tip's controller. Each finishing function locks its tip, starts the celebration and
 * sends the tool home; the callback of that trip sets up what comes next, so the order of the
 * dragged tools lives in those callbacks.
 */
#include "treatment/seven_tools.h"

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

// The first name of each pair is the one passed to FadeTool. The water shower and the sucker,
// tools three and four, have no entry and are not faded in this class.
std::vector<ToolFade> SevenToolFades() {
  return {{"PS_Tool_Tip", "PS_Tool_To_Fade"},
          {"RS_StainRemover", "RS_StainRemover_To_Fade"},
          {"MouthWash", "MouthWash_To_Fade"},
          {"ToothBrush", "ToothBrush_To_Fade"},
          {"Laser", "Laser_To_Fade"}};
}

SevenToolTreatment::SevenToolTreatment(TreatmentValues values, SevenToolEvents events)
    : TreatmentController(std::move(values)), events_(events) {
  // Invoke looks methods up by these names, so the strings here and in ScheduleFirstToolSteps must
  // stay the same.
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

// The slots begin to jump at 2 s, the last of them at 2.46 s, and the first tool becomes usable at
// 3.25 s, when they have had 0.79 s more to settle.
void SevenToolTreatment::ScheduleFirstToolSteps() {
  Invoke("ToolHolder_02_OnOff", 2);
  Invoke("Make_PS_ToolTip_Drag_True", 3.25f);
}

// Goes against its name: the first holder is shown and the second hidden, while
// ToolHolder_01_OnOff does the reverse. All three tools start grey, and Make_PS_ToolTip_Drag_True
// lights the first one later.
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
  // The x values repeat those of the entry, so the slots drop straight down out of view.
  JumpSlot(*Tool_01, {-2, -5, 0}, 0);
  JumpSlot(*Tool_02, {-0.71f, -5, 0}, 0.23f);
  // The last slot to leave carries the hiding of the holder; on an earlier one, the slots still
  // jumping would vanish with it.
  JumpSlot(*Tool_03, {0.55f, -5, 0}, 0.46f, 0.5f, [this] { Tool_Holder_01->SetActive(false); });
  CallOp("Play_Whoosh_Sound_02");
  // The delays count from the same moment as the first three, so the new tools start at 1.23 s,
  // 0.77 s after the last old one has set off.
  JumpSlot(*Tool_04, {-1.5f, -0.056f, 0}, 1.23f);
  JumpSlot(*Tool_05, {1.445f, 0.4f, 0}, 1.46f);
}

// Has to come after ToolHolder_02_OnOff, which greys this tool; the other way round it would be
// usable but look out of turn.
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

// Unlike the sucker's step, this one also lights the tool, because ToolHolder_02_OnOff had greyed
// it.
void SevenToolTreatment::AfterSuckerLeft() {
  FadeTool("MouthWash", true);
  MouthWash_Bottle_Button->SetInteractable(true);
  Indication_MouthWash_Bottle->SetActive(true);
  shell::DesignEvent(engine(), events_.fourth_complete);
  shell::DesignEvent(engine(), events_.fifth_start);
  StartVoiceOver("MouthWash_VoiceOver_Func");
}

void SevenToolTreatment::TableAndToolsLeave() {
  // The jumps are started from the fade's end, so the last two tools stay put until the table is
  // gone. The later jump then hides both holders.
  scene().tweens().Start(Table->object(), engine::SpriteFade(0, 0.35f).Then(*this, [this] {
    JumpSlot(*Tool_04, {-1.5f, -5, 0}, 0, 0.75f);
    JumpSlot(*Tool_05, {1.445f, -5, 0}, 0.35f, 0.75f, [this] {
      Tool_Holder_01->SetActive(false);
      Tool_Holder_02->SetActive(false);
    });
  }));
}

void SevenToolTreatment::ChairSlidesAway() {
  // Seat and stand are separate objects; the same target and time make them arrive together.
  scene().tweens().Start(*Chair_Seat, engine::LocalX(-13, 0.75f));
  scene().tweens().Start(*Chair_Stand, engine::LocalX(-13, 0.75f));
}

void SevenToolTreatment::WalkOut() {
  // Side_Pose must have an animator, since it is dereferenced directly.
  PlayState(*Side_Pose->animator(), values().walking_state, true);
  Thank_You_Sound->Play();
  Play_Scene_Completion_Particles();
  // Called before the walk begins, so the switch does not wait for the 3 s the figure needs to
  // leave.
  Switch_Scene();
  scene().tweens().Start(*Side_Pose, engine::LocalX(9, 3));
}

// ---------------------------------------------------------------- the dragged tools

void SevenToolDrag::DeclareFields(engine::Fields& f) {
  ToolDrag::DeclareFields(f);
  Part(f, "RS_Stain_Remover_Parent", &RS_Stain_Remover_Parent);
  Part(f, "RS_StainRemover_Animator", &RS_StainRemover_Animator);
  Part(f, "ToothPaste_Parent", &ToothPaste_Parent);
  Part(f, "ToothPaste_Child", &ToothPaste_Child);
  Part(f, "Laser_Light", &Laser_Light);
  Part(f, "Laser_Beam_On", &Laser_Beam_On);
}

namespace seven_tools {

namespace {
// The seven-tool kinds are only ever given to seven-tool drags, and their tips to seven-tool rooms.
SevenToolDrag& Seven(ToolDrag& drag) {
  // The cast is not checked at run time: another kind of drag passed in here would be undefined
  // behaviour, not an error.
  return static_cast<SevenToolDrag&>(drag);
}
SevenToolTreatment& Controller(ToolTip& tip) {
  return static_cast<SevenToolTreatment&>(*tip.controller());
}
// Alpha stays 1, so a finished tool is darker but not see-through.
const engine::Color kGrey{0.7f, 0.7f, 0.7f, 1};
}  // namespace

void PressStainRemover(ToolDrag& drag) {
  SevenToolDrag& d = Seven(drag);
  d.RS_Stain_Remover_Parent->SetEnabled(false);
  d.RS_StainRemover_Animator->SetEnabled(true);
  // Reset before Play, so a press after an interrupted one does not start from a half-finished
  // pose.
  d.RS_StainRemover_Animator->ResetToDefaultPose();
  d.RS_StainRemover_Animator->Play("RS_StainRemover_Working");
  drag.PlayWorkingSound();
}

void StainRemoverBack(ToolDrag& drag) {
  SevenToolDrag& d = Seven(drag);
  d.RS_StainRemover_Animator->SetEnabled(false);
  // The size is set on the parent object; with no parent, the step is skipped.
  if (engine::GameObject* holder = d.RS_Stain_Remover_Parent->object().parent())
    holder->local_scale = {0.35f, 0.35f, 1};
}

void PressToothPaste(ToolDrag& drag) {
  SevenToolDrag& d = Seven(drag);
  d.controller()->ToothBrush_Animator->SetEnabled(false);
  drag.PlayWorkingSound();
  // Child and parent change places so that one of them shows at a time; ToothPasteBack reverses
  // it.
  d.ToothPaste_Child->SetActive(true);
  d.ToothPaste_Parent->SetActive(false);
}

void ToothPasteBack(ToolDrag& drag) {
  SevenToolDrag& d = Seven(drag);
  d.ToothPaste_Child->SetActive(false);
  d.ToothPaste_Parent->SetActive(true);
}

void PressLaser(ToolDrag& drag) {
  SevenToolDrag& d = Seven(drag);
  d.Laser_Light->SetActive(true);
  d.Laser_Beam_On->SetActive(true);
  drag.PlayWorkingSound();
}

// Switches off both objects lit by PressLaser; the working sound is not stopped here.
void LaserBack(ToolDrag& drag) {
  SevenToolDrag& d = Seven(drag);
  d.Laser_Light->SetActive(false);
  d.Laser_Beam_On->SetActive(false);
}

// Pointers to members, not to sounds, so the list can be built without a controller and applied to
// one later.
std::vector<engine::SoundSource * TreatmentController::*> VoiceOvers() {
  return {&TreatmentController::Tweezer_VoiceOver, &TreatmentController::StainRemover_VoiceOver,
          &TreatmentController::ToothBrush_VoiceOver, &TreatmentController::Laser_VoiceOver};
}

// ---------------------------------------------------------------- the tips

std::vector<const char*> TipFlags() {
  return {"PS_Tool_Tip_Bool", "RS_Stain_Remover_Bool", "ToothBrush_Bool", "Laser_Bool"};
}

std::vector<const char*> TipCounters() {
  return {"Inside_Teeth_Counter", "Lining_Teeth_Counter", "Yellow_Teeth_Counter", "White_Teeth_Counter"};
}

// The last string of each rule must match a name in TipFlags exactly. The toothbrush and the laser
// have no rule.
std::vector<ExitRule> TipExits() {
  return {{"StainInsideTeeth", nullptr, "PS_Tool_Tip_Bool"},
          {"LiningTeeth", nullptr, "RS_Stain_Remover_Bool"}};
}

void ToolTipDone(ToolTip& tip, engine::GameObject&, Contact) {
  SevenToolTreatment& c = Controller(tip);
  engine::Engine& e = tip.engine();
  const SevenToolEvents& ev = c.events();
  tip.Lock();
  c.Bar_PS_Tool_Tip->Do_Fade_Out();
  tip.Play_Task_Completion_Particles();
  // Runs only when the tool is home, and takes the tip, room, engine and event names by reference,
  // so all four must still exist then.
  tip.ReturnHome([&tip, &c, &e, &ev] {
    if (engine::GameObject* slot = tip.Parent_Obj_Drag->parent(); slot && slot->animator())
      slot->animator()->EnableResetPlay("PS_Tool_Tip_Jelly");
    // Without a next tool this is skipped, but the colours, bars and events still move on.
    if (tip.Next_Obj_Drag) TreatmentController::MakeToolUsable(*tip.Next_Obj_Drag);
    c.FadeTool("PS_Tool_Tip", false);
    c.FadeTool("RS_StainRemover", true);
    // Hidden only now, because its fade-out was started before the trip and would be cut short
    // otherwise.
    c.Bar_PS_Tool_Tip->object().SetActive(false);
    c.Bar_RS_Stain_Remover->object().SetActive(true);
    c.Cavity_Tool_Sound->Stop();
    c.Bar_RS_Stain_Remover->Do_Fade_In();
    shell::DesignEvent(e, ev.first_complete);
    shell::DesignEvent(e, ev.second_start);
    c.Show_In_Game_Ads();
  });
}

void StainRemoverDone(ToolTip& tip, engine::GameObject&, Contact) {
  SevenToolTreatment& c = Controller(tip);
  engine::Engine& e = tip.engine();
  const SevenToolEvents& ev = c.events();
  tip.Lock();
  c.FadeTool("RS_StainRemover", false);
  c.Cavity_Tool_Sound->Stop();
  c.Bar_RS_Stain_Remover->Do_Fade_Out();
  // Takes the first child, so the order of children in the scene matters; no child or no animator
  // means nothing to reset.
  if (engine::GameObject* spray =
          tip.Parent_Obj_Drag->children().empty() ? nullptr : tip.Parent_Obj_Drag->children().front();
      spray && spray->animator()) {
    spray->animator()->SetEnabled(false);
    spray->animator()->ResetToDefaultPose();
  }
  tip.Play_Task_Completion_Particles();
  tip.ReturnHome([&c, &e, &ev] {
    shell::DesignEvent(e, ev.second_complete);
    shell::DesignEvent(e, ev.third_start);
    // No next drag is made usable here, since tool three is the shower, which is pressed as a
    // button.
    c.Move_Water_Tools();
  });
}

// The greys_now flag picks when the colours pass from brush to laser: true does it at once, false
// when the brush is home. The two checks exclude each other, so it happens once either way.
void ToothBrushDone(ToolTip& tip, bool greys_now) {
  SevenToolTreatment& c = Controller(tip);
  engine::Engine& e = tip.engine();
  const SevenToolEvents& ev = c.events();
  auto switch_colours = [&c] {
    c.FadeTool("ToothBrush", false);
    c.FadeTool("Laser", true);
  };
  // If the object has no SevenToolDrag, both pointers stay null and each later use is skipped.
  auto* drag = tip.Parent_Obj_Drag->Get<SevenToolDrag>();
  engine::GameObject* picture = drag ? drag->ToothPaste_Parent : nullptr;
  engine::GameObject* brushing = drag ? drag->ToothPaste_Child : nullptr;
  // Runs the bar up to full from wherever it stands, so it does not fade out partly filled.
  tip.scene().tweens().Start(c.FillBar_Tooth_Brush->object(), engine::FillTo(1.001f, 0.2f));
  tip.Lock();
  c.ToothBrush_Sound->Stop();
  if (greys_now) switch_colours();
  c.Bar_Tooth_Brush->Do_Fade_Out();
  tip.Play_Task_Completion_Particles();
  // PressToothPaste hid this picture, so the grey is first seen when the callback shows it again.
  if (picture && picture->sprite()) picture->sprite()->color = kGrey;
  tip.ReturnHome([&tip, &c, &e, &ev, greys_now, switch_colours, picture, brushing] {
    // Home in its slot, the brush looks as it rests there again (now grey), not as it brushes.
    if (brushing) brushing->SetActive(false);
    if (picture) picture->SetActive(true);
    if (!greys_now) switch_colours();
    if (tip.Next_Obj_Drag) TreatmentController::MakeToolUsable(*tip.Next_Obj_Drag);
    c.Bar_Tooth_Brush->object().SetActive(false);
    c.Bar_Laser->object().SetActive(true);
    c.Bar_Laser->Do_Fade_In();
    shell::DesignEvent(e, ev.sixth_complete);
    shell::DesignEvent(e, ev.seventh_start);
    c.Show_In_Game_Ads();
  });
}

void LaserDone(ToolTip& tip, engine::GameObject&, Contact) {
  SevenToolTreatment& c = Controller(tip);
  engine::Engine& e = tip.engine();
  const SevenToolEvents& ev = c.events();
  tip.scene().tweens().Start(c.FillBar_Laser->object(), engine::FillTo(1.001f, 0.2f));
  // The light goes out at once instead of travelling home with the tool.
  if (auto* drag = tip.Parent_Obj_Drag->Get<SevenToolDrag>(); drag && drag->Laser_Light)
    drag->Laser_Light->SetActive(false);
  tip.Lock();
  c.FadeTool("Laser", false);
  c.Laser_Apply_Sound->Stop();
  c.Bar_Laser->Do_Fade_Out();
  tip.Play_Task_Completion_Particles();
  tip.ReturnHome([&c, &e, &ev] {
    c.Bar_Laser->object().SetActive(false);
    shell::DesignEvent(e, ev.seventh_complete);
    // The laser is the last tool, so the trip home ends in closing the mouth and not in a next
    // start event.
    c.Close_Mouth();
  });
}

}  // namespace seven_tools

}  // namespace treatment
