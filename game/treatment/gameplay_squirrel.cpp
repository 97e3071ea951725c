/*
 * Runs the squirrel's ten-step dental treatment, from the first tool table through two rinses and
 * a second table to the closing dance. Control moves in a relay: a step enables a button or a
 * tool, the tool's tip counts finished teeth, and the row's task-end function locks the tip, sends
 * the tool home and starts the next step from the homecoming callback. Delayed steps go through
 * Invoke with names registered in the constructor, longer ones are coroutines. The controller
 * holds the shared state (bars, sounds, wax layers), and the drag and tip classes reach it through
 * GamePlay_Squirrel::instance().
 */
#include "treatment/gameplay_squirrel.h"

#include "engine/animator.h"
#include "engine/audio.h"
#include "engine/components.h"
#include "engine/engine.h"
#include "engine/object.h"
#include "engine/particles.h"
#include "engine/platform.h"
#include "engine/scene.h"
#include "engine/tween.h"
#include "shell/service_hooks.h"
#include "shell/shared_behaviours.h"

namespace treatment {

using engine::Sequence;
using engine::Vec3;
using engine::Wait;

namespace {
// Has no event names beside it, unlike a treatment built from a seven-tool event list: the
// squirrel's steps send their own design events as they start and finish.
TreatmentValues SquirrelValues() {
  TreatmentValues v;
  v.patient = shell::Patient::kSquirrel;
  v.front_pose = "Squirrel_Front_Pose_Holder";
  v.open_mouth_pose = "Squirrel_Open_Mouth_Pose_Holder";
  v.side_pose = "Squirrel_Side_Pose_Holder";
  v.front_idle_state = "Squirrel_Sad_Front_Pose_Idle_Animation";
  v.front_ready_state = "Squirrel_Sad_Opening_Mouth_Animation";
  v.walking_state = "Squirrel_SidePose_Walking_Animation";
  // Both table tweens end together, 3.25 s after the start.
  v.table_time = 3.25f;
  v.drop_delay = 2.75f;
  v.shower_delay = 0.5f;
  v.light_on_at_press = true;
  v.has_mouthwash = false;
  v.has_plus_sign = false;
  v.has_tweezer_voice_over = false;
  // The first name of each pair is the key that the FadeTool calls below pass, the second the
  // field holding the sprites to fade. A key must be spelled the same in both places, as it is
  // matched as text.
  v.fades = {{"PS_Tool_Tip", "PS_Tool_To_Fade"},
             {"RS_StainRemover", "RS_StainRemover_To_Fade"},
             {"CottonCleaner", "CottonCleaner_To_Fade"},
             {"MouthFreshner", "MouthFreshner_To_Fade"},
             {"TeethBreaker", "TeethBreaker_To_Fade"},
             {"ToothBrush", "ToothBrush_To_Fade"},
             {"Laser", "Laser_To_Fade"},
             {"WaxTool", "WaxTool_To_Fade"},
             {"StainRemover", "StainRemover_To_Fade"}};
  return v;
}

// Shorter than kSlideTime, so a slot's whoosh has started before the next slot begins to move.
constexpr float kWhooshDelay = 0.1f;
constexpr float kSlideTime = 0.4f;
// A local y far below the resting heights the slots are given, which lie between -0.522 and 0.14.
constexpr float kOutOfView = -8;

// The object is activated first, so that the bar is there to be seen while it fades in.
void ShowBar(shell::Fading_Script& bar) {
  bar.object().SetActive(true);
  bar.Do_Fade_In();
}
}  // namespace

// Registers the steps that are started by name. The strings must equal those given to Invoke,
// StartVoiceOver and StopVoiceOver; a mismatch compiles and shows up only when the step is due.
// The lambdas hold `this`, so they may run only while the controller lives. Several of these
// steps, such as Table_02_Coming and Move_Water_Tools_02, are also called directly by the tips'
// task ends.
GamePlay_Squirrel::GamePlay_Squirrel() : Treatment(SquirrelValues()) {
  RegisterOp("ToolHolder_01_OnOff", [this] { ToolHolder_01_OnOff(); });
  RegisterOp("ToolHolder_02_OnOff", [this] { ToolHolder_02_OnOff(); });
  RegisterOp("Make_Grinder_Stick_Button_Enable", [this] { Make_Grinder_Stick_Button_Enable(); });
  RegisterOp("Grinder_Stick_Button_Func", [this] { Grinder_Stick_Button_Func(); });
  RegisterOp("Make_Grinder_Animator_Enable", [this] { Make_Grinder_Animator_Enable(); });
  RegisterOp("Make_Grinder_Stick_Drag_Enable", [this] { Make_Grinder_Stick_Drag_Enable(); });
  RegisterOp("Yellow_Teeths_Disapperaing_Show", [this] { Yellow_Teeths_Disapperaing_Show(); });
  RegisterOp("Make_Cotton_Cleaner_Button_Enable", [this] { Make_Cotton_Cleaner_Button_Enable(); });
  RegisterOp("Cotton_Cleaner_Button_Func", [this] { Cotton_Cleaner_Button_Func(); });
  RegisterOp("Make_Cotton_Cleaner_Animator_Enable", [this] { Make_Cotton_Cleaner_Animator_Enable(); });
  RegisterOp("Make_Cotton_Cleaner_Drag_Enable", [this] { Make_Cotton_Cleaner_Drag_Enable(); });
  RegisterOp("Table_02_Coming", [this] { Table_02_Coming(); });
  // The squirrel's paste tube: its own voice-over, animation and hiding of the tool.
  RegisterOp("ToothPaste_Make_Enable", [this] { ToothPaste_Make_Enable(); });
  RegisterOp("ToothPaste_Button_Func", [this] { ToothPaste_Button_Func(); });
  RegisterOp("Make_ToothBrush_Drag_Enable", [this] { Make_ToothBrush_Drag_Enable(); });
  RegisterOp("Move_Water_Tools_02", [this] { Move_Water_Tools_02(); });
  RegisterOp("Water_Shower_Button_Func_02", [this] { Water_Shower_Button_Func_02(); });
  RegisterOp("Water_Sucker_Button_Func_02", [this] { Water_Sucker_Button_Func_02(); });
  RegisterOp("Enable_WaxTool", [this] { Enable_WaxTool(); });
  RegisterOp("Wax_Working", [this] { Wax_Working(); });
  RegisterOp("Enable_StainRemover", [this] { Enable_StainRemover(); });
  RegisterOp("StainRemover_Working", [this] { StainRemover_Working(); });
  RegisterOp("Play_Whoosh_Sound_Single_Invoke", [this] { Play_Whoosh_Sound_Single_Invoke(); });
  // The voice-over ops just play their source, which lets a prompt be started by name like any
  // other step.
  RegisterOp("Tap_To_Open_Bottle_VoiceOver_Func", [this] { Tap_to_Open_Bottle_VoiceOver->Play(); });
  RegisterOp("Tap_To_Apply_Liquid_VoiceOver_Func", [this] { Tap_to_Apply_Liquid_VoiceOver->Play(); });
  RegisterOp("Tap_To_Open_Tube_VoiceOver_Func", [this] { Tap_to_Open_Tube_VoiceOver->Play(); });
  RegisterOp("MouthFreshner_VoiceOver_Func", [this] { MouthFreshner_VoiceOver->Play(); });
}

void GamePlay_Squirrel::DeclareFields(engine::Fields& f) {
  // The shared fields come from the base; what follows is the squirrel's own.
  TreatmentController::DeclareFields(f);
  f.Bind("Squirrel_Front_Pose_Animator", &Squirrel_Front_Pose_Animator);
  f.Bind("Squirrel_After_Teatment_Holder", &Squirrel_After_Teatment_Holder);
  f.Bind("Squirrel_After_Teatment_Animator", &Squirrel_After_Teatment_Animator);
  f.Bind("Squirrel_Side_Pose_Animator", &Squirrel_Side_Pose_Animator);
  f.Bind("Squirrel_After_Teatment_To_Fade", &Squirrel_After_Teatment_To_Fade);
  f.Bind("Side_Pose_Dancing_To_Fade", &Side_Pose_Dancing_To_Fade);
  f.Bind("Table_02", &Table_02);
  f.Bind("Tool_Holder_03", &Tool_Holder_03);
  // The slides read entries 0 to 2 of both holder arrays without a check of their own, so three
  // slots must be there.
  f.Bind("Tool_Holder_01_Array", &Tool_Holder_01_Array, 3);
  f.Bind("Tool_Holder_03_Array", &Tool_Holder_03_Array, 3);
  f.Bind("Grinder_Stick_Button", &Grinder_Stick_Button);
  f.Bind("Grinder_Stick_Button_Indication", &Grinder_Stick_Button_Indication);
  f.Bind("GrinderStick_Animator", &GrinderStick_Animator);
  f.Bind("GrinderStick_Animation_Wali", &GrinderStick_Animation_Wali);
  f.Bind("GrinderStick_Drag_Obj", &GrinderStick_Drag_Obj);
  f.Bind("Yellow_Teeths_GrinderWaly_Array", &Yellow_Teeths_GrinderWaly_Array);
  f.Bind("Yellow_Teeths_Disapperaing_Array", &Yellow_Teeths_Disapperaing_Array);
  f.Bind("Cotton_Cleaner_Button", &Cotton_Cleaner_Button);
  f.Bind("Cotton_Cleaner_Button_Indication", &Cotton_Cleaner_Button_Indication);
  f.Bind("Cotton_Cleaner_Animator", &Cotton_Cleaner_Animator);
  f.Bind("Cotton_Cleaner_Drag_Obj", &Cotton_Cleaner_Drag_Obj);
  f.Bind("WaterShower_02", &WaterShower_02);
  f.Bind("WaterSucker_02", &WaterSucker_02);
  f.Bind("Water_Shower_02_Button", &Water_Shower_02_Button);
  f.Bind("Water_Sucker_02_Button", &Water_Sucker_02_Button);
  f.Bind("Water_Shower_02_Particles", &Water_Shower_02_Particles);
  f.Bind("Water_Sucker_02_Particles", &Water_Sucker_02_Particles);
  f.Bind("Sucker_02_Inside_Water", &Sucker_02_Inside_Water);
  f.Bind("WaterShower_02_WaterLayer_01", &WaterShower_02_WaterLayer_01);
  f.Bind("WaterShower_02_WaterLayer_02", &WaterShower_02_WaterLayer_02);
  f.Bind("Indication_Water_Shower_02", &Indication_Water_Shower_02);
  f.Bind("Indication_Water_Sucker_02", &Indication_Water_Sucker_02);
  f.Bind("WaxTool_Drag_Obj", &WaxTool_Drag_Obj);
  f.Bind("WaxTool_Initial_Animator", &WaxTool_Initial_Animator);
  f.Bind("Waxed_Teeth_01", &Waxed_Teeth_01);
  f.Bind("Waxed_Teeth_02", &Waxed_Teeth_02);
  f.Bind("Waxed_Teeth_03", &Waxed_Teeth_03);
  f.Bind("Waxed_Teeth_04", &Waxed_Teeth_04);
  f.Bind("StainRemover_Drag_Obj", &StainRemover_Drag_Obj);
  f.Bind("Yellow_Teeth_To_Fade", &Yellow_Teeth_To_Fade);
  f.Bind("White_Teeth_To_Fade", &White_Teeth_To_Fade);
  // May be absent from the scene: MouthFreshenerDone tests it for null before making it usable.
  f.Optional("TeethBreaker_Drag_Obj", &TeethBreaker_Drag_Obj);
  f.Bind("Bar_Grinder_Stick", &Bar_Grinder_Stick);
  f.Bind("Bar_Cotton_Cleaner", &Bar_Cotton_Cleaner);
  f.Bind("Bar_Mouth_Freshner", &Bar_Mouth_Freshner);
  f.Bind("Bar_WaxTool", &Bar_WaxTool);
  f.Bind("Bar_RS_Stain_Remover_02", &Bar_RS_Stain_Remover_02);
  f.Bind("FillBar_Grinder_Stick", &FillBar_Grinder_Stick);
  f.Bind("FillBar_Cotton_Cleaner", &FillBar_Cotton_Cleaner);
  f.Bind("FillBar_Mouth_Freshner", &FillBar_Mouth_Freshner);
  f.Bind("FillBar_WaxTool", &FillBar_WaxTool);
  f.Bind("FillBar_RS_Stain_Remover_02", &FillBar_RS_Stain_Remover_02);
  // Pairs a field name with the address of its pointer, so one loop can bind the sounds. A new
  // sound needs an entry here, or its pointer is not filled by this method.
  const std::pair<const char*, engine::SoundSource**> sounds[] = {
      {"Grinder_Jell_Stick_Tool_Sound", &Grinder_Jell_Stick_Tool_Sound},
      {"Cotton_Cleaner_Tool_Sound", &Cotton_Cleaner_Tool_Sound},
      {"MouthFreshner_Sound", &MouthFreshner_Sound},
      {"TeethBreaker_Sound", &TeethBreaker_Sound},
      {"StoneTool_Sound", &StoneTool_Sound},
      {"WaxTool_Sound", &WaxTool_Sound},
      {"Tap_to_Open_Bottle_VoiceOver", &Tap_to_Open_Bottle_VoiceOver},
      {"Tap_to_Apply_Liquid_VoiceOver", &Tap_to_Apply_Liquid_VoiceOver},
      {"Tap_to_Open_Tube_VoiceOver", &Tap_to_Open_Tube_VoiceOver},
      {"MouthFreshner_VoiceOver", &MouthFreshner_VoiceOver},
      {"Grinder_Jell_Stick_VoiceOver", &Grinder_Jell_Stick_VoiceOver},
      {"Cotton_Cleaner_VoiceOver", &Cotton_Cleaner_VoiceOver},
      {"TeethBreaker_VoiceOver", &TeethBreaker_VoiceOver},
      {"StoneTool_VoiceOver", &StoneTool_VoiceOver},
      {"WaxTool_VoiceOver", &WaxTool_VoiceOver},
      {"StainRemover_To_Remove_Wax_VoiceOver", &StainRemover_To_Remove_Wax_VoiceOver},
  };
  for (auto& [name, slot] : sounds) f.Bind(name, slot);
}

// ---------------------------------------------------------------- the first table

void GamePlay_Squirrel::ScheduleFirstToolSteps() {
  // The three delays count from the same moment. The holder's slots start sliding at 2.5 s and
  // take 3 x 0.4 = 1.2 s, so they rest at 3.7 s, before the tool fades in at 4 s and its button
  // opens at 5 s.
  Invoke("ToolHolder_02_OnOff", 2.5f);
  Invoke("PS_Tool_Tip_Fade_In", 4);
  Invoke("Make_Grinder_Stick_Button_Enable", 5);
}

void GamePlay_Squirrel::Play_Whoosh_Sound_Single_Invoke() {
  Whoosh_Sound->Play();
}

// Each slot starts sliding when the one before has arrived, with its own whoosh 0.1 s in; the first
// with `first_ease`, the others easing out.
void GamePlay_Squirrel::SlideOneByOne(SlideChain chain, engine::Ease first_ease) {
  // Ends the chain, and makes an empty one do nothing. Only the slots are checked, so `ys` needs
  // at least as many entries.
  if (chain.next >= static_cast<int>(chain.slots.size())) return;
  engine::GameObject& slot = *chain.slots[chain.next];
  auto slide = engine::LocalY(chain.ys[chain.next], kSlideTime);
  slide.Ease(first_ease);
  // Advanced after this slot's height was read and before the lambda below copies the chain, so
  // the copy points at the next slot. Moving the line under the lambda would slide the same slot
  // over and over.
  ++chain.next;
  Invoke("Play_Whoosh_Sound_Single_Invoke", kWhooshDelay);
  // The chain is captured by value because the local one is gone when the tween ends. For three
  // slots the slides start at 0, 0.4 and 0.8 s, with whooshes at 0.1, 0.5 and 0.9 s, and the last
  // slot arrives at 1.2 s.
  slide.Then(*this, [this, chain] { SlideOneByOne(chain, engine::Ease::kOutQuad); });
  scene().tweens().Start(slot, std::move(slide));
}

// Puts the first holder in place of the second: holder 01 goes on and 02 off. The holder must be
// active before its slots slide, or the movement would not be seen.
void GamePlay_Squirrel::ToolHolder_02_OnOff() {
  FadeTool("PS_Tool_Tip", false);
  FadeTool("RS_StainRemover", false);
  FadeTool("CottonCleaner", false);
  Tool_Holder_01->SetActive(true);
  Tool_Holder_02->SetActive(false);
  // The slots get different resting heights, listed in the same order as the slots.
  SlideOneByOne({{Tool_Holder_01_Array[0], Tool_Holder_01_Array[1], Tool_Holder_01_Array[2]},
                 {-0.522f, -0.12f, -0.34f}},
                engine::Ease::kDefault);
}

// The reverse swap: holder 02 on, holder 01 off, with the toothbrush as the one tool faded in.
void GamePlay_Squirrel::ToolHolder_01_OnOff() {
  FadeTool("ToothBrush", true);
  FadeTool("MouthFreshner", false);
  FadeTool("TeethBreaker", false);
  Tool_Holder_01->SetActive(false);
  Tool_Holder_02->SetActive(true);
}

// Starts the first tool's relay: this button, then the opening animation, then the drag. The child
// must tap before anything more happens here.
void GamePlay_Squirrel::Make_Grinder_Stick_Button_Enable() {
  StartVoiceOver("Tap_To_Open_Bottle_VoiceOver_Func");
  shell::DesignEvent(engine(), "SquirrelFirstToolStart");
  Grinder_Stick_Button->SetInteractable(true);
  Grinder_Stick_Button_Indication->SetActive(true);
}

void GamePlay_Squirrel::Grinder_Stick_Button_Func() {
  // Takes the op name that started the prompt together with the source that op plays; the two must
  // belong to the same prompt.
  StopVoiceOver("Tap_To_Open_Bottle_VoiceOver_Func", Tap_to_Open_Bottle_VoiceOver);
  Button_Sound->Play();
  // Closed straight away, so a second tap cannot queue the animation step twice.
  Grinder_Stick_Button->SetInteractable(false);
  Grinder_Stick_Button_Indication->SetActive(false);
  Invoke("Make_Grinder_Animator_Enable", 0.1f);
}

void GamePlay_Squirrel::Make_Grinder_Animator_Enable() {
  GrinderStick_Animator->object().SetActive(true);
  GrinderStick_Animator->SetEnabled(true);
  // The 5 s leave time for the opening animation. With the 0.1 s before it, the stick can be
  // dragged 5.1 s after the tap.
  Invoke("Make_Grinder_Stick_Drag_Enable", 5);
}

// Swaps the animated stick for the one that can be dragged, in the same call, so the two are not
// on screen side by side. The bar appears now because progress can be made from here on.
void GamePlay_Squirrel::Make_Grinder_Stick_Drag_Enable() {
  GrinderStick_Animation_Wali->SetActive(false);
  FadeTool("PS_Tool_Tip", true);
  ShowBar(*Bar_Grinder_Stick);
  GrinderStick_Drag_Obj->SetActive(true);
  MakeToolUsable(*GrinderStick_Drag_Obj);
}

// Changes the set of yellow teeth shown, from the grinder's to the ones that disappear.
// GrinderDone calls it when the stick is home, so the swap is not made under a tool still at work.
void GamePlay_Squirrel::Yellow_Teeths_Disapperaing_Show() {
  for (engine::GameObject* o : Yellow_Teeths_GrinderWaly_Array) o->SetActive(false);
  for (engine::GameObject* o : Yellow_Teeths_Disapperaing_Array) o->SetActive(true);
}

// The shower counts as the third tool and the sucker as the fourth, so one ends and the other
// starts in the same call. The sucker's button becomes tappable only after the shower has left.
void GamePlay_Squirrel::AfterShowerLeft() {
  Water_Sucker_Button->SetInteractable(true);
  Indication_Water_Sucker->SetActive(true);
  shell::DesignEvent(engine(), "SquirrelThirdToolComplete");
  shell::DesignEvent(engine(), "SquirrelFourthToolStart");
  StartVoiceOver("WaterSucker_VoiceOver_Func");
}

// Ends the first water set and leads to the cotton cleaner, whose button opens 1 s after its tool
// and bar begin to fade in.
void GamePlay_Squirrel::AfterSuckerLeft() {
  shell::DesignEvent(engine(), "SquirrelFourthToolComplete");
  FadeTool("CottonCleaner", true);
  Invoke("Make_Cotton_Cleaner_Button_Enable", 1);
  // The cotton cleaner's bar (the scene puts it under this name too).
  ShowBar(*Bar_Mouth_Freshner);
}

// Same relay as the grinder stick: the tap leads to an animation, and the animation's time to the
// drag.
void GamePlay_Squirrel::Make_Cotton_Cleaner_Button_Enable() {
  StartVoiceOver("Tap_To_Apply_Liquid_VoiceOver_Func");
  shell::DesignEvent(engine(), "SquirrelFifthToolStart");
  Cotton_Cleaner_Button->SetInteractable(true);
  Cotton_Cleaner_Button_Indication->SetActive(true);
}

void GamePlay_Squirrel::Cotton_Cleaner_Button_Func() {
  StopVoiceOver("Tap_To_Apply_Liquid_VoiceOver_Func", Tap_to_Apply_Liquid_VoiceOver);
  Button_Sound->Play();
  // Guards against a second tap starting the relay again.
  Cotton_Cleaner_Button->SetInteractable(false);
  Cotton_Cleaner_Button_Indication->SetActive(false);
  Invoke("Make_Cotton_Cleaner_Animator_Enable", 0.1f);
}

void GamePlay_Squirrel::Make_Cotton_Cleaner_Animator_Enable() {
  Cotton_Cleaner_Animator->object().SetActive(true);
  Cotton_Cleaner_Animator->SetEnabled(true);
  // Together with the 0.1 s after the tap, the cleaner is usable 3.3 s later.
  Invoke("Make_Cotton_Cleaner_Drag_Enable", 3.2f);
}

// Needs no ShowBar, since AfterSuckerLeft has already brought in this tool's bar.
void GamePlay_Squirrel::Make_Cotton_Cleaner_Drag_Enable() {
  Cotton_Cleaner_Drag_Obj->SetActive(true);
  MakeToolUsable(*Cotton_Cleaner_Drag_Obj);
}

// ---------------------------------------------------------------- the second table

void GamePlay_Squirrel::Table_02_Coming() {
  // CottonCleanerDone calls this from a plain callback, which cannot wait, so the timed steps run
  // as a sequence of their own.
  StartSequence(TableTwoSteps());
}

// Timeline from the start: the table moves from 0.1 s to 1.1 s, the old tools leave from 1.1 s to
// 2.3 s, the holders change at 3.6 s, the new tools arrive by 4.8 s, and the paste is enabled at
// 4.6 s, while the last slot is still settling.
Sequence GamePlay_Squirrel::TableTwoSteps() {
  auto& tweens = scene().tweens();
  Show_In_Game_Ads();
  co_await Wait(0.1f);
  FadeTool("CottonCleaner", false);
  // Two tweens run on the table at once, which works because one moves x and the other y. The y
  // move waits 0.5 s and takes 0.5 s, so both end together after 1 s, when the sound plays.
  tweens.Start(*Table_02, engine::LocalX(0, 1).Then(*this, [this] { Table_Come_Sound->Play(); }));
  tweens.Start(*Table_02, engine::LocalY(-4.661f, 0.5f).Delay(0.5f));
  co_await Wait(1);
  // The first holder's tools drop out of view, the last one first.
  SlideOneByOne({{Tool_Holder_01_Array[2], Tool_Holder_01_Array[1], Tool_Holder_01_Array[0]},
                 {kOutOfView, kOutOfView, kOutOfView}},
                engine::Ease::kOutQuad);
  // The three slots need 1.2 s to leave. Switching the holder off sooner than that would cut the
  // slide short.
  co_await Wait(2.5f);
  Tool_Holder_01->SetActive(false);
  // Active before its slots slide in, so that their arrival is seen.
  Tool_Holder_03->SetActive(true);
  FadeTool("ToothBrush", false);
  FadeTool("WaxTool", false);
  FadeTool("StainRemover", false);
  SlideOneByOne(
      {{Tool_Holder_03_Array[0], Tool_Holder_03_Array[1], Tool_Holder_03_Array[2]}, {-0.027f, 0.14f, 0.025f}},
      engine::Ease::kOutQuad);
  Invoke("ToothPaste_Make_Enable", 1);
}

// The paste is run through the toothbrush's button, tool and bar, so the ToothBrush names in the
// steps that follow mean the paste.
void GamePlay_Squirrel::ToothPaste_Make_Enable() {
  FadeTool("ToothBrush", true);
  shell::DesignEvent(engine(), "SquirrelSixthToolStart");
  Indication_Tooth_Paste->SetActive(true);
  ToothBrush_Button->SetInteractable(true);
  StartVoiceOver("Tap_To_Open_Tube_VoiceOver_Func");
}

// The tool hides while its tube opens, and shows again when it can be picked up.
void GamePlay_Squirrel::ToothPaste_Button_Func() {
  // Sets only the alpha to 0 and leaves the object active; Make_ToothBrush_Drag_Enable puts it
  // back to 1. The two must stay paired, or the paste would remain invisible.
  ToothBrush_Drag_Obj->sprite()->color = {1, 1, 1, 0};
  ToothPaste_Apply_Sound->Play();
  StopVoiceOver("Tap_To_Open_Tube_VoiceOver_Func", Tap_to_Open_Tube_VoiceOver);
  Indication_Tooth_Paste->SetActive(false);
  // A second tap would otherwise replay the opening and queue the drag step again.
  ToothBrush_Button->SetInteractable(false);
  PlayState(*ToothBrush_Animator, "Tooth_Filling_Paste_Opening_Animation", true);
  // The time given to the tube's opening animation before the paste can be held.
  Invoke("Make_ToothBrush_Drag_Enable", 2);
}

// The sprite is made visible before the tool is made usable, so the child does not drag something
// unseen.
void GamePlay_Squirrel::Make_ToothBrush_Drag_Enable() {
  ShowBar(*Bar_Tooth_Brush);
  ToothBrush_Drag_Obj->sprite()->color = {1, 1, 1, 1};
  MakeToolUsable(*ToothBrush_Drag_Obj);
}

// The second water set works as the first: it comes in, the shower rinses, the sucker sucks it up.
void GamePlay_Squirrel::Move_Water_Tools_02() {
  Show_In_Game_Ads();
  ToothBrush_Sound->Stop();
  BringWaterTools(SecondWaterSet());
}

void GamePlay_Squirrel::Water_Shower_Button_Func_02() {
  StopVoiceOver("WaterSucker_VoiceOver_Func", WaterSucker_VoiceOver);
  // The shared Rinse does the work on whatever set it is given; the callback is where this
  // treatment adds what comes next, the second sucker.
  Rinse(SecondWaterSet(), [this] { AfterSecondShowerLeft(); });
}

void GamePlay_Squirrel::Water_Sucker_Button_Func_02() {
  // Works on the same set as the rinse, so the sucker takes up the water layers of that set. Its
  // callback leads on to the wax tool.
  SuckUp(SecondWaterSet(), [this] { AfterSecondSuckerLeft(); });
}

// The initialiser goes by position, so the entries must keep the order of WaterSet's own members:
// within each pair the shower comes before the sucker. The set is built anew at each call from the
// bound pointers and owns none of them.
TreatmentController::WaterSet GamePlay_Squirrel::SecondWaterSet() const {
  return {WaterShower_02,
          WaterSucker_02,
          Water_Shower_02_Button,
          Water_Sucker_02_Button,
          Water_Shower_02_Particles,
          Water_Sucker_02_Particles,
          Sucker_02_Inside_Water,
          WaterShower_02_WaterLayer_01,
          WaterShower_02_WaterLayer_02,
          Indication_Water_Shower_02,
          Indication_Water_Sucker_02};
}

// Counts the second shower as the seventh tool and the second sucker as the eighth, and opens the
// sucker's button, the same pattern as AfterShowerLeft.
void GamePlay_Squirrel::AfterSecondShowerLeft() {
  shell::DesignEvent(engine(), "SquirrelSeventhToolCompleted");
  shell::DesignEvent(engine(), "SquirrelEighthToolStart");
  Water_Sucker_02_Button->SetInteractable(true);
  Indication_Water_Sucker_02->SetActive(true);
  StartVoiceOver("WaterSucker_VoiceOver_Func");
}

// Goes straight to the wax tool without a button: that tool prepares itself and can then be
// dragged.
void GamePlay_Squirrel::AfterSecondSuckerLeft() {
  shell::DesignEvent(engine(), "SquirrelEighthToolComplete");
  Enable_WaxTool();
}

void GamePlay_Squirrel::Enable_WaxTool() {
  StartSequence(EnableWaxToolSteps());
}

// The wax tool warms up in its slot (its own animation and sound), then waits for the child.
Sequence GamePlay_Squirrel::EnableWaxToolSteps() {
  co_await Wait(0.15f);
  Show_In_Game_Ads();
  FadeTool("WaxTool", true);
  co_await Wait(1);
  // Restarts the warm-up from the beginning of the animator's default state.
  WaxTool_Initial_Animator->EnableResetPlay(WaxTool_Initial_Animator->default_state);
  PlayWorkingSound(WaxTool_Sound);
  co_await Wait(3.2f);
  WaxTool_Sound->Stop();
  // The warm-up animation is switched off before the tool can be picked up, so the two do not move
  // it at the same time.
  WaxTool_Initial_Animator->SetEnabled(false);
  ShowBar(*Bar_WaxTool);
  // Two layers are shown and made touchable, which agrees with the WaxLayerCracked row, whose task
  // ends at a count of 2. A layer without a collider is passed over.
  for (engine::Sprite* wax : {Waxed_Teeth_01, Waxed_Teeth_02}) {
    wax->object().SetActive(true);
    if (wax->object().collider()) wax->object().collider()->enabled = true;
  }
  // Left until the layers are ready, so the tool cannot be used before there is something for it
  // to touch.
  MakeToolUsable(*WaxTool_Drag_Obj);
  shell::DesignEvent(engine(), "SquirrelNinthToolStart");
}

void GamePlay_Squirrel::Wax_Working() {
  StartSequence(WaxWorkingSteps());
}

Sequence GamePlay_Squirrel::WaxWorkingSteps() {
  co_await Wait(0.1f);
  Enable_StainRemover();
}

void GamePlay_Squirrel::Enable_StainRemover() {
  StartSequence(EnableStainRemoverSteps());
}

Sequence GamePlay_Squirrel::EnableStainRemoverSteps() {
  co_await Wait(1.5f);
  Show_In_Game_Ads();
  FadeTool("StainRemover", true);
  ShowBar(*Bar_RS_Stain_Remover_02);
  MakeToolUsable(*StainRemover_Drag_Obj);
  // Turns the layers' colliders on whatever state the wax stage left them in. Unlike the wax
  // steps, it does not activate the objects, which are expected to be showing by now.
  for (engine::Sprite* wax : {Waxed_Teeth_01, Waxed_Teeth_02})
    if (wax->object().collider()) wax->object().collider()->enabled = true;
  shell::DesignEvent(engine(), "SquirrelTenthToolStart");
}

void GamePlay_Squirrel::StainRemover_Working() {
  StartSequence(StainRemoverWorkingSteps());
}

// Clears the second table away and then closes the mouth. The tools start to leave after 1.6 s,
// the table sinks from 2.6 s, and Close_Mouth is called at 3.6 s. Two routes lead here:
// StainRemoverDone after a full count, and WaxLayerReached at a single touch.
Sequence GamePlay_Squirrel::StainRemoverWorkingSteps() {
  auto& tweens = scene().tweens();
  co_await Wait(0.1f);
  co_await Wait(1.5f);
  // Last slot first, as when the first holder was cleared. The slides take 1.2 s and the wait
  // below 1 s, so the table starts to sink while the third tool is still on its way down.
  SlideOneByOne({{Tool_Holder_03_Array[2], Tool_Holder_03_Array[1], Tool_Holder_03_Array[0]},
                 {kOutOfView, kOutOfView, kOutOfView}},
                engine::Ease::kOutQuad);
  co_await Wait(1);
  // The second table sinks out of view.
  tweens.Start(*Table_02, engine::LocalX(0, 1).Then(*this, [this] { Table_Come_Sound->Play(); }));
  // Five units below the -4.661 at which the table stood. There is no delay this time, so the
  // sinking is over in 0.5 s, halfway through the 1 s wait.
  tweens.Start(*Table_02, engine::LocalY(-9.661f, 0.5f));
  co_await Wait(1);
  Mouth_Open->SetActive(true);
  // Gives the mouth a known size before the closing, which shrinks it to 0 from whatever scale it
  // has.
  Mouth_Open->local_scale = {0.7f, 0.7f, 1};
  // Yellow teeth fade out while the white ones fade in over the same 0.1 s, so the mouth is shown
  // treated before it closes.
  FadeSprites(Yellow_Teeth_To_Fade, 0, 0.1f);
  FadeSprites(White_Teeth_To_Fade, 1, 0.1f);
  Close_Mouth();
}

// ---------------------------------------------------------------- the closing

Sequence GamePlay_Squirrel::CloseMouthSteps() {
  auto& tweens = scene().tweens();
  tweens.Start(*Mouth_Open, engine::ScaleTo({0, 0, 0}, 0.5f));
  Lamp_Button_Func_Reverse();
  tweens.Start(Table->object(), engine::SpriteFade(0, 0.35f));
  FadeSprites(Front_Pose_To_Fade, 1, 0.3f);
  Open_Mouth_Pose->SetActive(true);
  FadeSprites(MouthOpen_Pose_To_Fade, 1, 0.1f);
  // The throat's particles are hidden and stopped before the mouth goes, so they are not left
  // hanging in the air.
  Throat_Particles->object().SetActive(false);
  Throat_Particles->Stop();
  // As long as the front pose's fade, so the open-mouth pose is dropped when the other is fully
  // in.
  co_await Wait(0.3f);
  Open_Mouth_Pose->SetActive(false);
  Squirrel_After_Teatment_Holder->SetActive(true);
  // The chair parts slide away from the end of the jump, not from its start, so the squirrel is
  // off the seat first. The 0.75 s jump and the 0.5 s slide fill the 1.25 s wait exactly.
  tweens.Start(*Squirrel_After_Teatment_Holder,
               engine::LocalJump({0, -4.85f, 0}, 3, 1, 0.75f).Then(*this, [this] {
                 scene().tweens().Start(*Chair_Seat, engine::LocalX(-13, 0.5f));
                 scene().tweens().Start(*Chair_Stand, engine::LocalX(-13, 0.5f));
               }));
  co_await Wait(1.25f);
  Squirrel_After_Teatment_Animator->EnableResetPlay("Squirrel_Front_Pose_Dancing_Animation");
  PlayRandomCheer();
  tweens.Start(Black_Bg_01->object(), engine::SpriteFade(0, 1));
  tweens.Start(Black_Bg_02->object(), engine::SpriteFade(0, 1));
  co_await Wait(4.4f);
  Open_Mouth_Pose->SetActive(false);
  // Switched on 0.5 s before its sprites are faded to 1, so it is active in time for the
  // cross-fade.
  Side_Pose->SetActive(true);
  co_await Wait(0.5f);
  FadeSprites(Squirrel_After_Teatment_To_Fade, 0, 0.3f);
  FadeSprites(Side_Pose_Dancing_To_Fade, 1, 0.3f);
  co_await Wait(0.25f);
  // Comes 0.25 s into a 0.3 s fade, so the holder goes when it is almost transparent. By then the
  // side pose has nearly replaced it.
  Squirrel_After_Teatment_Holder->SetActive(false);
  Squirrel_Side_Pose_Animator->EnableResetPlay(values().walking_state);
  Thank_You_Sound->Play();
  Play_Scene_Completion_Particles();
  Switch_Scene();
  // The walk moves the pose 1 s after its animation has started and takes 3 s, so it ends about 4
  // s after this point.
  tweens.Start(*Side_Pose, engine::LocalX(9, 3).Delay(1));
}

// ---------------------------------------------------------------- the dragged tools

namespace {

// The cast is unchecked. It holds because SquirrelTip() is used by PS_Tip_Tool_Collider_Squirrel,
// whose controller() returns the GamePlay_Squirrel instance. That instance must exist, as the
// pointer is dereferenced without a test.
GamePlay_Squirrel& Controller(ToolTip& tip) {
  return static_cast<GamePlay_Squirrel&>(*tip.controller());
}
// Valid because the press and return steps below are named in SquirrelDrag(), the table that
// Drag_Assembling_Squirrel passes to its base.
Drag_Assembling_Squirrel& Squirrel(ToolDrag& drag) {
  return static_cast<Drag_Assembling_Squirrel&>(drag);
}
GamePlay_Squirrel& Controller(ToolDrag& drag) {
  return static_cast<GamePlay_Squirrel&>(*drag.controller());
}
// Both overloads accept null, so steps can use them for parts that their table row does not list
// as needed.
void AnimatorOff(engine::GameObject* o) {
  if (o && o->animator()) o->animator()->SetEnabled(false);
}
void AnimatorOff(engine::Animator* a) {
  if (a) a->SetEnabled(false);
}
// Takes the animator from the tool's first child, so the order of the children matters. A tool
// with no children is left alone.
void FirstChildAnimatorOffAndReset(engine::GameObject& tool) {
  if (!tool.children().empty()) AnimatorOffAndReset(tool.children().front()->animator());
}

// Stops the animator on the parent so that the stick is free to follow the finger. The row lists
// no needed parts, hence the null-tolerant AnimatorOff.
void PressGrinder(ToolDrag& drag) {
  AnimatorOff(Squirrel(drag).Grinder_Jell_Stick_Parent);
  drag.PlayWorkingSound();
}
void GrinderBack(ToolDrag& drag) {
  AnimatorOff(Squirrel(drag).Grinder_Jell_Stick_Animator);
}
// Uses its animator without a null test, which relies on the row listing both parts as needed.
void PressRSStainRemover(ToolDrag& drag) {
  Drag_Assembling_Squirrel& d = Squirrel(drag);
  AnimatorOff(d.RS_Stain_Remover_Parent);
  d.RS_StainRemover_Animator->EnableResetPlay("RS_StainRemover_Working");
  drag.PlayWorkingSound();
}
void RSStainRemoverBack(ToolDrag& drag) {
  Drag_Assembling_Squirrel& d = Squirrel(drag);
  d.RS_StainRemover_Animator->SetEnabled(false);
  // Gives the holder above the tool a fixed scale of 0.35 when the tool is back, whatever scale it
  // had while in use. A parent without a holder is accepted.
  if (engine::GameObject* holder = d.RS_Stain_Remover_Parent->parent())
    holder->local_scale = {0.35f, 0.35f, 1};
}
void PressCottonCleaner(ToolDrag& drag) {
  AnimatorOff(Squirrel(drag).Cotton_Cleaner_Parent);
  drag.PlayWorkingSound();
}
void CottonCleanerBack(ToolDrag& drag) {
  AnimatorOff(Squirrel(drag).Cotton_Cleaner_Animator);
}
// Plays the same state name as the RS stain remover, but on this tool's own animator, which its
// row lists as needed.
void PressStainRemover(ToolDrag& drag) {
  Squirrel(drag).StainRemover_Animator->EnableResetPlay("RS_StainRemover_Working");
  drag.PlayWorkingSound();
}
void StainRemoverBack(ToolDrag& drag) {
  Squirrel(drag).StainRemover_Animator->SetEnabled(false);
}
// The paste turns over while held, and back when it is home.
void PressPaste(ToolDrag& drag) {
  Drag_Assembling_Squirrel& d = Squirrel(drag);
  drag.scene().tweens().Start(drag.object(), engine::LocalRotate({0, 0, 175}, 1));
  // Stops the opening animation started by ToothPaste_Button_Func, so it does not run on while the
  // paste is being used.
  AnimatorOff(Controller(drag).ToothBrush_Animator);
  drag.PlayWorkingSound();
  d.ToothPaste_Child->SetActive(true);
  d.ToothPaste_Parent->SetActive(false);
}
void PasteBack(ToolDrag& drag) {
  Drag_Assembling_Squirrel& d = Squirrel(drag);
  drag.scene().tweens().Start(drag.object(), engine::LocalRotate({0, 0, 0}, 1));
  d.ToothPaste_Child->SetActive(false);
  d.ToothPaste_Parent->SetActive(true);
}
// Leaves the work to the shared animated press and return, which also take this tool's particles.
// The teeth breaker uses the same pair without particles.
void PressMouthFreshener(ToolDrag& drag) {
  PressAnimated(drag, Squirrel(drag).MouthFreshner_Animator, Squirrel(drag).MouthFreshner_Particles);
}
void MouthFreshenerBack(ToolDrag& drag) {
  AnimatedBack(Squirrel(drag).MouthFreshner_Animator, Squirrel(drag).MouthFreshner_Particles);
}
void PressTeethBreaker(ToolDrag& drag) {
  PressAnimated(drag, Squirrel(drag).TeethBreaker_Animator);
}
void TeethBreakerBack(ToolDrag& drag) {
  AnimatedBack(Squirrel(drag).TeethBreaker_Animator);
}

template <class T>
T TreatmentController::*Sq(T GamePlay_Squirrel::*field) {
  // Turns a pointer to a squirrel field into one of the base controller's type, which is what the
  // tables store. Such a pointer may be applied only to a controller that really is a
  // GamePlay_Squirrel.
  return ControllerField(field);
}
using C = TreatmentController;
using G = GamePlay_Squirrel;

// clang-format off
const ToolDragMember& SquirrelDrag() {
  // One row per tool, built on the first call and then shared. The working sound named in a row
  // must be the one its task end stops: the paste row names WaxTool_Sound, and PasteDone stops
  // WaxTool_Sound. Rows with std::nullopt give no held order. The list after the rows names the
  // voice-overs of the tools as a group, so a new tool's prompt belongs there too.
  static const ToolDragMember member{{
      // flag, sprites (re-sorted while held), teeth, held order, needed parts, working sound, voice-over,
      // press, return step
      {"Grinder_Jell_Stick_Bool", "Grinder_Jell_Stick_SortOrder_Array", "Grinder_Jell_Stick_HintObject", 300,
       {}, Sq(&G::Grinder_Jell_Stick_Tool_Sound), Sq(&G::Grinder_Jell_Stick_VoiceOver), PressGrinder, GrinderBack},
      {"RS_Stain_Remover_Bool", "RS_Stain_Remover_SortOrder_Array", "RS_StainRemover_HintObject", 300,
       {"RS_Stain_Remover_Parent", "RS_StainRemover_Animator"}, &C::Cavity_Tool_Sound, &C::StainRemover_VoiceOver,
       PressRSStainRemover, RSStainRemoverBack},
      {"Cotton_Cleaner_Bool", "Cotton_Cleaner_SortOrder_Array", "Cotton_Cleaner_HintObject", 300,
       {}, Sq(&G::Cotton_Cleaner_Tool_Sound), Sq(&G::Cotton_Cleaner_VoiceOver), PressCottonCleaner,
       CottonCleanerBack},
      {"Stain_Remover_Bool", "Stain_Remover_SortOrder_Array", "StainRemover_HintObject", 300,
       {"StainRemover_Animator"}, &C::Cavity_Tool_Sound, Sq(&G::StainRemover_To_Remove_Wax_VoiceOver),
       PressStainRemover, StainRemoverBack},
      {"ToothPaste_Bool", "ToothPaste_SortOrder_Array", "ToothPaste_HintObject", 300,
       {"ToothPaste_Parent", "ToothPaste_Child"}, Sq(&G::WaxTool_Sound), &C::ToothBrush_VoiceOver, PressPaste,
       PasteBack},
      {"MouthFreshner_Bool", "MouthFreshner_SortOrder_Array", "MouthFreshner_HintObject", std::nullopt,
       {"MouthFreshner_Animator"}, Sq(&G::MouthFreshner_Sound), Sq(&G::MouthFreshner_VoiceOver),
       PressMouthFreshener, MouthFreshenerBack},
      {"TeethBreaker_Bool", "TeethBreaker_SortOrder_Array", "TeethBreaker_HintObject", std::nullopt,
       {"TeethBreaker_Animator"}, Sq(&G::TeethBreaker_Sound), Sq(&G::TeethBreaker_VoiceOver), PressTeethBreaker,
       TeethBreakerBack},
      {"StoneTool_Bool", "StoneTool_SortOrder_Array", "StoneTool_HintObject", std::nullopt,
       {}, Sq(&G::StoneTool_Sound), Sq(&G::StoneTool_VoiceOver), PressWorkingSoundOnly, NothingToUndo},
      {"WaxTool_Bool", "WaxTool_SortOrder_Array", "WaxTool_HintObject", std::nullopt,
       {}, Sq(&G::WaxTool_Sound), Sq(&G::WaxTool_VoiceOver), PressWorkingSoundOnly, NothingToUndo},
  }, {Sq(&G::Grinder_Jell_Stick_VoiceOver), &C::StainRemover_VoiceOver, Sq(&G::Cotton_Cleaner_VoiceOver),
      &C::ToothBrush_VoiceOver, &C::Laser_VoiceOver, Sq(&G::MouthFreshner_VoiceOver),
      Sq(&G::TeethBreaker_VoiceOver), Sq(&G::StoneTool_VoiceOver), Sq(&G::WaxTool_VoiceOver),
      Sq(&G::StainRemover_To_Remove_Wax_VoiceOver)},
      /*press_kills_tweens=*/false};
  return member;
}
// clang-format on

// ---- the tips' steps ----

// A finished tooth: its own completion sparkle, its marker goes, a chime.
void SquirrelToothDone(ToolTip& tip, engine::GameObject& tooth) {
  if (auto* hint = tooth.Get<shell::Hint_Script>()) {
    if (hint->Mini_Task_Completion_Particles) hint->Mini_Task_Completion_Particles->Play();
    hint->DoStop_Tweening();
  }
  // Left alone while it is playing, so teeth finished in quick succession do not keep restarting
  // it.
  if (engine::SoundSource* chime = tip.controller()->Mini_Task_Done_Sound; !chime->IsPlaying()) chime->Play();
}

// A whitened tooth also shines, if its drawing has a shine.
void WhitenedToothDone(ToolTip& tip, engine::GameObject& tooth) {
  SquirrelToothDone(tip, tooth);
  if (engine::GameObject* shine = tooth.FindChild("Shine")) {
    shine->SetActive(true);
    tip.scene().tweens().PlayConfigured(shine->id());
  }
}

// The white tooth of a side fades in as the wax of that side fades out, by the same step.
void UncoverWax(ToolTip& tip, engine::GameObject& tooth, float step) {
  auto& t = static_cast<PS_Tip_Tool_Collider_Squirrel&>(tip);
  GamePlay_Squirrel& c = Controller(tip);
  // Reads the alpha from the sprite the tip remembered in Start, or from the wax itself if none
  // was remembered, and writes the result to the wax. A side's missing layer is skipped.
  auto fade = [step](engine::Sprite* known, engine::Sprite* wax) {
    if (!wax) return;
    const float from = known ? known->color.a : wax->color.a;
    wax->color.a = from - step;
  };
  if (tooth.name() == "White Teeth Right") {
    fade(t.wx_tth_01, c.Waxed_Teeth_01);
    fade(t.wx_tth_03, c.Waxed_Teeth_03);
  } else if (tooth.name() == "White Teeth Left") {
    fade(t.wx_tth_02, c.Waxed_Teeth_02);
    fade(t.wx_tth_04, c.Waxed_Teeth_04);
  }
}

// Ends the first tool in two halves. Locking, the completion effect and the bar's fade happen at
// once; what prepares the next tool waits in the callback until the stick is home. The callback
// keeps references to the tip, controller and engine, so these must outlive the trip.
void GrinderDone(ToolTip& tip, engine::GameObject&, Contact) {
  GamePlay_Squirrel& c = Controller(tip);
  engine::Engine& e = tip.engine();
  tip.Lock();
  tip.Play_Task_Completion_Particles();
  c.Bar_Grinder_Stick->Do_Fade_Out();
  tip.ReturnHome([&tip, &c, &e] {
    if (engine::GameObject* slot = tip.Parent_Obj_Drag->parent(); slot && slot->animator())
      slot->animator()->EnableResetPlay("PS_Tool_Tip_Jelly");
    // The next tool is optional here; without one the rest of the handover still takes place.
    if (tip.Next_Obj_Drag) TreatmentController::MakeToolUsable(*tip.Next_Obj_Drag);
    c.FadeTool("PS_Tool_Tip", false);
    c.FadeTool("RS_StainRemover", true);
    // The object goes on before its fade in, the same order as in ShowBar.
    c.Bar_RS_Stain_Remover->object().SetActive(true);
    c.Grinder_Jell_Stick_Tool_Sound->Stop();
    c.Bar_RS_Stain_Remover->Do_Fade_In();
    shell::DesignEvent(e, "SquirrelFirstToolComplete");
    shell::DesignEvent(e, "SquirrelSecondToolStart");
    c.Yellow_Teeths_Disapperaing_Show();
  });
}

// Stops its sound and resets its animator before the trip home, not after it as the grinder does
// with its sound. The first water set comes in when the tool has arrived.
void RSStainRemoverDone(ToolTip& tip, engine::GameObject&, Contact) {
  GamePlay_Squirrel& c = Controller(tip);
  engine::Engine& e = tip.engine();
  tip.Lock();
  c.FadeTool("RS_StainRemover", false);
  c.Cavity_Tool_Sound->Stop();
  c.Bar_RS_Stain_Remover->Do_Fade_Out();
  FirstChildAnimatorOffAndReset(*tip.Parent_Obj_Drag);
  tip.Play_Task_Completion_Particles();
  tip.ReturnHome([&c, &e] {
    shell::DesignEvent(e, "SquirrelSecondToolComplete");
    shell::DesignEvent(e, "SquirrelThirdToolStart");
    c.Move_Water_Tools();
  });
}

// A tool with the RS stain remover's flag that reaches a wax layer ends the stage at once.
void WaxLayerReached(ToolTip& tip, engine::GameObject& touched, Contact) {
  GamePlay_Squirrel& c = Controller(tip);
  // No row in SquirrelTip() has this tag, so the layer cannot match again and start the closing a
  // second time. Switching its collider off below has the same aim.
  touched.set_tag("Untagged");
  tip.engine().platform().Vibrate(80);
  c.StoneTool_Sound->Stop();
  tip.Lock();
  c.StainRemover_Drag_Obj->SetActive(false);
  if (touched.collider()) touched.collider()->enabled = false;
  c.StainRemover_Working();
}

void PasteDone(ToolTip& tip, engine::GameObject&, Contact) {
  GamePlay_Squirrel& c = Controller(tip);
  engine::Engine& e = tip.engine();
  // Both the drag component and the child may be missing; the rest of the ending does not depend
  // on them.
  if (auto* drag = tip.Parent_Obj_Drag->Get<Drag_Assembling_Squirrel>(); drag && drag->ToothPaste_Child)
    drag->ToothPaste_Child->SetActive(false);
  tip.Lock();
  c.FadeTool("ToothBrush", false);
  c.WaxTool_Sound->Stop();
  c.Bar_Tooth_Brush->Do_Fade_Out();
  tip.Play_Task_Completion_Particles();
  tip.scene().tweens().Start(*tip.Parent_Obj_Drag, engine::LocalRotate({0, 0, 1}, 1));
  // The second water set is brought in only when the paste is home, so the shower does not cross a
  // tool still moving.
  tip.ReturnHome([&c, &e] {
    shell::DesignEvent(e, "SquirrelSixthToolComplete");
    shell::DesignEvent(e, "SquirrelSeventhToolStart");
    c.Move_Water_Tools_02();
  });
}

// Reached after four contact starts, as its row counts touches instead of fading a tooth. The bar
// is sent straight to 1 over 0.2 s, so it ends full whatever it showed before.
void MouthFreshenerDone(ToolTip& tip, engine::GameObject& touched, Contact) {
  GamePlay_Squirrel& c = Controller(tip);
  c.Throat_Particles->object().SetActive(false);
  tip.scene().tweens().Start(c.FillBar_Mouth_Freshner->object(), engine::FillTo(1, 0.2f));
  c.Bar_Mouth_Freshner->Do_Fade_Out();
  // Takes away the tag by which the row finds its target, so later contacts no longer count.
  touched.set_tag("Untagged");
  tip.Lock();
  if (tip.Next_Obj_Drag) AnimatorOffAndReset(tip.Next_Obj_Drag->animator());
  if (tip.Particles_Obj) tip.Particles_Obj->Stop();
  c.FadeTool("MouthFreshner", false);
  c.FadeTool("Laser", true);
  c.MouthFreshner_Sound->Stop();
  tip.Play_Task_Completion_Particles();
  tip.ReturnHome([&c] {
    c.Bar_Mouth_Freshner->object().SetActive(false);
    c.FadeTool("MouthFreshner", false);
    c.FadeTool("TeethBreaker", true);
    // Matches the optional binding in DeclareFields: a scene without this tool just ends the step
    // here.
    if (c.TeethBreaker_Drag_Obj) TreatmentController::MakeToolUsable(*c.TeethBreaker_Drag_Obj);
  });
}

// Its homecoming leads to Wax_Working, which brings in the stain remover after a pause.
void WaxDone(ToolTip& tip, engine::GameObject&, Contact) {
  GamePlay_Squirrel& c = Controller(tip);
  engine::Engine& e = tip.engine();
  tip.Lock();
  c.FadeTool("RS_StainRemover", false);
  c.WaxTool_Sound->Stop();
  c.Bar_WaxTool->Do_Fade_Out();
  FirstChildAnimatorOffAndReset(*tip.Parent_Obj_Drag);
  tip.Play_Task_Completion_Particles();
  tip.ReturnHome([&c, &e] {
    shell::DesignEvent(e, "SquirrelNinthToolComplete");
    c.Wax_Working();
  });
}

// The bar fades out and the second table is called when the cleaner is home, so the first holder's
// slots do not slide away while a tool is still on its way to them.
void CottonCleanerDone(ToolTip& tip, engine::GameObject&, Contact) {
  GamePlay_Squirrel& c = Controller(tip);
  engine::Engine& e = tip.engine();
  tip.Lock();
  c.FadeTool("CottonCleaner", false);
  c.Cotton_Cleaner_Tool_Sound->Stop();
  tip.Play_Task_Completion_Particles();
  tip.ReturnHome([&c, &e] {
    shell::DesignEvent(e, "SquirrelFifthToolComplete");
    c.Bar_Cotton_Cleaner->Do_Fade_Out();
    c.Table_02_Coming();
  });
}

// The last tool's end: once it is home, StainRemover_Working clears the table and closes the
// mouth.
void StainRemoverDone(ToolTip& tip, engine::GameObject&, Contact) {
  GamePlay_Squirrel& c = Controller(tip);
  engine::Engine& e = tip.engine();
  tip.Lock();
  c.FadeTool("RS_StainRemover", false);
  c.Cavity_Tool_Sound->Stop();
  c.Bar_RS_Stain_Remover_02->Do_Fade_Out();
  FirstChildAnimatorOffAndReset(*tip.Parent_Obj_Drag);
  tip.Play_Task_Completion_Particles();
  tip.ReturnHome([&c, &e] {
    shell::DesignEvent(e, "SquirrelTenthToolComplete");
    c.StainRemover_Working();
  });
}

// clang-format off
const ToolTipMember& SquirrelTip() {
  const engine::Color white{1, 1, 1, 1};
  const engine::Color gel{1, 0.85f, 0.25f, 1};
  const Work fade = Work::kFadeTooth;
  // Differs from `always` in one flag: the tip's emitter is not asked for at the contact start,
  // but from the contact steps.
  const unsigned on_stay = kEmitterOnStay | kEmitterOffOnFinish;
  const unsigned always = kEmitterOnStart | kEmitterOnStay | kEmitterOffOnFinish;
  // The flag and counter names in the first two lists are the ones the rows refer to, so they must
  // agree letter for letter. The contact-step list holds row positions counted from 0: {0, 1, 3,
  // 6, 7, 5} leaves out rows 2 and 4, the two that do not fade. Inserting or moving a row shifts
  // these positions, and the list must be changed with it.
  static const ToolTipMember member{
      {"Grinder_Jell_Stick_Bool", "RS_Stain_Remover_Bool", "Cotton_Cleaner_Bool", "MouthFreshner_Bool",
       "WaxTool_Bool", "ToothBrush_Bool", "RS_Stain_Remover_Bool_02"},
      {"Inside_Teeth_Counter", "Lining_Teeth_Counter", "White_Teeth_Counter", "Dirty_Smell_Counter",
       "Waxed_Teeth_Counter", "WaxCorrect_Teeth_Counter", "WaxLayerCracked_Teeth_Counter"},
      {
      // tag, name, flag, work, step per contact start, per physics step, fades in, end value, colour,
      // counter, count that ends the task, fill, fill step, tip emitter, at each start, at each fade,
      // effects, after finishing, task end
      {"GelYellowTeeth", nullptr, "Grinder_Jell_Stick_Bool", fade, 0.12f, 0.02f, true, 1, gel,
       "Inside_Teeth_Counter", 10, Sq(&G::FillBar_Grinder_Stick), 0.1f,
       on_stay, nullptr, nullptr, SquirrelToothDone, nullptr, GrinderDone},
      {"YellowTeeth", "Yellow Teeth Disappearing", "RS_Stain_Remover_Bool", fade, -0.1f, -0.05f, false, 0, white,
       "Lining_Teeth_Counter", 10, &C::FillBar_RS_Stain_Remover, 0.1f,
       always, nullptr, nullptr, SquirrelToothDone, nullptr, RSStainRemoverDone},
      {"WaxLayerCorrect", nullptr, "RS_Stain_Remover_Bool", Work::kAtOnce, std::nullopt, std::nullopt, false, 0,
       std::nullopt, nullptr, 1, nullptr, 0,
       kEmitterIdle, nullptr, nullptr, nullptr, nullptr, WaxLayerReached},
      {"WaxedTeeth", nullptr, "ToothBrush_Bool", fade, 0.025f, 0.025f, true, 1, white,
       "Waxed_Teeth_Counter", 2, &C::FillBar_Tooth_Brush, 0.5f,
       always, nullptr, nullptr, SquirrelToothDone, nullptr, PasteDone},
      {"CrowDirtySmell", nullptr, "MouthFreshner_Bool", Work::kCountStarts, std::nullopt, std::nullopt, false, 0,
       std::nullopt, "Dirty_Smell_Counter", 4, Sq(&G::FillBar_Mouth_Freshner), 0.25f,
       kEmitterIdle, nullptr, nullptr, nullptr, nullptr, MouthFreshenerDone},
      {"WaxLayerCracked", nullptr, "WaxTool_Bool", fade, 0.1f, 0.025f, true, 1, std::nullopt,
       "WaxLayerCracked_Teeth_Counter", 2, Sq(&G::FillBar_WaxTool), 0.5f,
       always, nullptr, nullptr, SquirrelToothDone, nullptr, WaxDone},
      // The cotton cleaner keeps its tip emitter running over the finished teeth.
      {"WhiteTeeth", nullptr, "Cotton_Cleaner_Bool", fade, 0.15f, 0.025f, true, 1, white,
       "White_Teeth_Counter", 12, Sq(&G::FillBar_Cotton_Cleaner), 0.1f,
       kEmitterOnStay, nullptr, nullptr, WhitenedToothDone, nullptr, CottonCleanerDone},
      {"WhiteCorrectTeeth", nullptr, "RS_Stain_Remover_Bool_02", fade, 0.1f, 0.025f, true, 1, std::nullopt,
       "WaxCorrect_Teeth_Counter", 2, Sq(&G::FillBar_RS_Stain_Remover_02), 0.5f,
       always, nullptr, UncoverWax, SquirrelToothDone, nullptr, StainRemoverDone},
      },
      // contact steps: grinder, RS stain remover, paste, cotton cleaner, stain remover, wax tool
      {0, 1, 3, 6, 7, 5},
      {{"GelYellowTeeth", nullptr, "Grinder_Jell_Stick_Bool"},
       {"StainInsideTeeth", nullptr, "Grinder_Jell_Stick_Bool"},
       {"YellowTeeth", "Yellow Teeth Disappearing", "RS_Stain_Remover_Bool"},
       {"LiningTeeth", nullptr, "RS_Stain_Remover_Bool"},
       {"WaxedTeeth", nullptr, "ToothBrush_Bool"},
       {"WaxLayerCracked", nullptr, "WaxTool_Bool"},
       {"WhiteCorrectTeeth", nullptr, "RS_Stain_Remover_Bool_02"}}};
  return member;
}
// clang-format on

}  // namespace

Drag_Assembling_Squirrel::Drag_Assembling_Squirrel() : ToolDrag(SquirrelDrag()) {}

// One class serves the nine rows of SquirrelDrag(), so a single tool uses just a few of these
// parts. Which ones it cannot do without is stated in its row, by the names given here.
void Drag_Assembling_Squirrel::DeclareFields(engine::Fields& f) {
  ToolDrag::DeclareFields(f);
  Part(f, "Grinder_Jell_Stick_Parent", &Grinder_Jell_Stick_Parent);
  Part(f, "Grinder_Jell_Stick_Animator", &Grinder_Jell_Stick_Animator);
  Part(f, "RS_Stain_Remover_Parent", &RS_Stain_Remover_Parent);
  Part(f, "RS_StainRemover_Animator", &RS_StainRemover_Animator);
  Part(f, "Cotton_Cleaner_Parent", &Cotton_Cleaner_Parent);
  Part(f, "Cotton_Cleaner_Animator", &Cotton_Cleaner_Animator);
  Part(f, "StainRemover_Animator", &StainRemover_Animator);
  Part(f, "ToothPaste_Parent", &ToothPaste_Parent);
  Part(f, "ToothPaste_Child", &ToothPaste_Child);
  Part(f, "MouthFreshner_Animator", &MouthFreshner_Animator);
  Part(f, "MouthFreshner_Particles", &MouthFreshner_Particles);
  Part(f, "TeethBreaker_Animator", &TeethBreaker_Animator);
}

// Must return the squirrel's controller, because Controller(ToolDrag&) casts the result to that
// type without a check.
TreatmentController* Drag_Assembling_Squirrel::controller() const {
  return GamePlay_Squirrel::instance();
}

PS_Tip_Tool_Collider_Squirrel::PS_Tip_Tool_Collider_Squirrel() : ToolTip(SquirrelTip()) {}

// Remembers the four wax sprites for UncoverWax. If there is no controller at this point the
// pointers are left as they are, so the controller has to exist, with its fields bound, before the
// tips start.
void PS_Tip_Tool_Collider_Squirrel::Start() {
  if (GamePlay_Squirrel* c = GamePlay_Squirrel::instance()) {
    wx_tth_01 = c->Waxed_Teeth_01;
    wx_tth_02 = c->Waxed_Teeth_02;
    wx_tth_03 = c->Waxed_Teeth_03;
    wx_tth_04 = c->Waxed_Teeth_04;
  }
}

// The task ends rely on this type when they cast the controller to GamePlay_Squirrel.
TreatmentController* PS_Tip_Tool_Collider_Squirrel::controller() const {
  return GamePlay_Squirrel::instance();
}

}  // namespace treatment
