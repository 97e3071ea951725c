/*
 * Carries the pig's treatment through its first stage and its ending. The base class leads the
 * order and comes back through the overridden hooks; each hook makes the next tool usable, reports
 * progress events or schedules named operations with `Invoke`. Those names are registered in the
 * constructor, and the objects they work on are bound from the scene file, so neither may be
 * renamed alone. The closing is a coroutine whose waits are matched to the tweens it starts.
 */
#include "treatment/gameplay_piggy.h"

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
using engine::Wait;

namespace {
// Starts from the defaults of `TreatmentValues` and sets only what differs. The gargle and
// open-mouth idle states, which the panda fills in, stay at their defaults here, in line with
// `has_mouthwash` being off.
TreatmentValues PiggyValues() {
  TreatmentValues v;
  v.patient = shell::Patient::kPiggy;
  v.front_pose = "Piggy_Front_Pose";
  v.open_mouth_pose = "Piggy_Open_Mouth_Pose";
  v.side_pose = "Piggy_Side_Pose";
  v.front_idle_state = "Piggy Front Pose Idle";
  v.front_ready_state = "Piggy Front Pose Opening Mouth";
  v.walking_state = "Piggy_Walking_Animation";
  v.table_time = 3.25f;
  v.drop_delay = 2.75f;
  v.shower_delay = 0.5f;
  v.light_on_at_press = true;
  v.has_mouthwash = false;
  v.has_plus_sign = false;
  v.toothpaste_start_event = "PiggyFirstToolStart";
  // The first name of each pair is the one passed to `FadeTool`, as in `FadeTool("ToothBrush",
  // true)`; rename it in both places or not at all.
  v.fades = {{"ToothBrush", "ToothBrush_To_Fade"},     {"MouthFreshner", "MouthFreshner_To_Fade"},
             {"TeethBreaker", "TeethBreaker_To_Fade"}, {"StoneTool", "StoneTool_To_Fade"},
             {"WaxTool", "WaxTool_To_Fade"},           {"StainRemover", "StainRemover_To_Fade"}};
  return v;
}

// The holder operation runs 2 s after the table has arrived (and again after the lamp).
constexpr float kHolderAfterArrival = 2;
}  // namespace

GamePlay_Piggy::GamePlay_Piggy() : Treatment(PiggyValues()) {
  RegisterOp("ToolHolder_01_OnOff", [this] { ToolHolder_01_OnOff(); });
  RegisterOp("Play_Task_Completion_Particles", [this] { Play_Task_Completion_Particles(); });
  // The voice field is still null while the constructor runs. The lambda holds `this` and reads
  // the field only when the operation is called, by which time the scene must have bound it.
  RegisterOp("MouthFreshner_VoiceOver_Func", [this] { MouthFreshner_VoiceOver->Play(); });
  RegisterOp("Vibration_Invoke", [this] { Vibration_Invoke(); });
  RegisterOp("Open_PopUp_Root_Canal", [this] { Open_PopUp_Root_Canal(); });
  RegisterOp("Move_Water_Tools_02", [this] { Move_Water_Tools_02(); });
  RegisterOp("Water_Shower_Button_Func_02", [this] { Water_Shower_Button_Func_02(); });
  RegisterOp("Table_02_Coming", [this] { Table_02_Coming(); });
  RegisterOp("StoneTool_Working", [this] { StoneTool_Working(); });
  RegisterOp("Water_Sucker_Button_Func_02", [this] { Water_Sucker_Button_Func_02(); });
  RegisterOp("Enable_WaxTool", [this] { Enable_WaxTool(); });
  RegisterOp("Wax_Working", [this] { Wax_Working(); });
  RegisterOp("Enable_StainRemover", [this] { Enable_StainRemover(); });
  RegisterOp("StainRemover_Working", [this] { StainRemover_Working(); });
  // These four operations also read their list when called, not now, since the lists are empty
  // until the fields are bound.
  RegisterOp("Rotten_Teeths_Fade_In", [this] { TintGroup(Rotten_Teeths_To_Fade, true); });
  RegisterOp("Rotten_Teeths_Fade_Out", [this] { TintGroup(Rotten_Teeths_To_Fade, false); });
  RegisterOp("Healthy_Teeths_Fade_In", [this] { TintGroup(Healthy_Teeths_To_Fade, true); });
  RegisterOp("Healthy_Teeths_Fade_Out", [this] { TintGroup(Healthy_Teeths_To_Fade, false); });
}

// The base binds the common treatment fields first. Each string is a scene file's key, odd
// spellings included, and has to match it exactly.
void GamePlay_Piggy::DeclareFields(engine::Fields& f) {
  TreatmentController::DeclareFields(f);
  f.Bind("Piggy_After_Teatment", &Piggy_After_Teatment);
  f.Bind("MouthFreshner_Drag_Obj", &MouthFreshner_Drag_Obj);
  f.Bind("Indication_MouthFreshner_Bottle", &Indication_MouthFreshner_Bottle);
  f.Bind("Bar_Mouth_Freshner", &Bar_Mouth_Freshner);
  f.Bind("FillBar_Mouth_Freshner", &FillBar_Mouth_Freshner);
  f.Bind("TeethBreaker_Drag_Obj", &TeethBreaker_Drag_Obj);
  f.Bind("Root_Canal_PopUp", &Root_Canal_PopUp);
  f.Bind("WaterShower_02", &WaterShower_02);
  f.Bind("Water_Shower_Button_02", &Water_Shower_Button_02);
  f.Bind("Water_Shower_Particles_02", &Water_Shower_Particles_02);
  f.Bind("WaterShower_02_Layer", &WaterShower_02_Layer);
  f.Bind("SpriteMask_WaterLayer", &SpriteMask_WaterLayer);
  f.Bind("Indication_Water_Shower_02", &Indication_Water_Shower_02);
  f.Bind("Table_02", &Table_02);
  f.Bind("Tool_Holder_03", &Tool_Holder_03);
  f.Bind("Tool_Second_01", &Tool_Second_01);
  f.Bind("Tool_Second_02", &Tool_Second_02);
  f.Bind("Tool_Second_03", &Tool_Second_03);
  f.Bind("StoneTool_Drag_Obj", &StoneTool_Drag_Obj);
  f.Bind("StoneTool_Working_Object", &StoneTool_Working_Object);
  f.Bind("StoneTool_Working_Object_Parent", &StoneTool_Working_Object_Parent);
  f.Bind("Stone_Image_Left", &Stone_Image_Left);
  f.Bind("Stone_Image_Right", &Stone_Image_Right);
  f.Bind("StoneTool_RigidBody_Left", &StoneTool_RigidBody_Left, 1);
  f.Bind("StoneTool_RigidBody_Right", &StoneTool_RigidBody_Right, 1);
  f.Bind("StoneTool_Particles_Left", &StoneTool_Particles_Left);
  f.Bind("StoneTool_Particles_Right", &StoneTool_Particles_Right);
  f.Bind("Bar_StoneTool", &Bar_StoneTool);
  f.Bind("FillBar_StoneTool", &FillBar_StoneTool);
  f.Bind("StoneTool_WorkingObject_To_Fade", &StoneTool_WorkingObject_To_Fade, 1);
  f.Bind("WaterSucker_02", &WaterSucker_02);
  f.Bind("Water_Sucker_Button_02", &Water_Sucker_Button_02);
  f.Bind("Water_Sucker_Particles_02", &Water_Sucker_Particles_02);
  f.Bind("Sucker_Inside_Water_02", &Sucker_Inside_Water_02);
  f.Bind("Indication_Water_Sucker_02", &Indication_Water_Sucker_02);
  f.Bind("WaxTool_Drag_Obj", &WaxTool_Drag_Obj);
  f.Bind("WaxTool_Initial_Animator", &WaxTool_Initial_Animator);
  f.Bind("WaxTool_Working_Object", &WaxTool_Working_Object);
  f.Bind("Paste_On_Stick", &Paste_On_Stick);
  f.Bind("Wax_Layer_Cracked", &Wax_Layer_Cracked);
  f.Bind("Wax_Layer_Correct", &Wax_Layer_Correct);
  f.Bind("StainRemover_Drag_Obj", &StainRemover_Drag_Obj);
  f.Bind("StainRemover_Working_Object", &StainRemover_Working_Object);
  f.Bind("StainRemover_Initial_Animator", &StainRemover_Initial_Animator);
  f.Bind("Rotten_Teeths_To_Fade", &Rotten_Teeths_To_Fade, 1);
  f.Bind("Healthy_Teeths_To_Fade", &Healthy_Teeths_To_Fade, 1);
  f.Bind("Yellow_Teeth_To_Fade", &Yellow_Teeth_To_Fade, 1);
  f.Bind("White_Teeth_To_Fade", &White_Teeth_To_Fade, 1);
  f.Bind("MouthFreshner_Sound", &MouthFreshner_Sound);
  f.Bind("TeethBreaker_Sound", &TeethBreaker_Sound);
  f.Bind("StoneTool_Sound", &StoneTool_Sound);
  f.Bind("WaxTool_Sound", &WaxTool_Sound);
  f.Bind("MouthFreshner_VoiceOver", &MouthFreshner_VoiceOver);
  f.Bind("TeethBreaker_VoiceOver", &TeethBreaker_VoiceOver);
  f.Bind("StoneTool_VoiceOver", &StoneTool_VoiceOver);
  f.Bind("WaxTool_VoiceOver", &WaxTool_VoiceOver);
  // `Play_Task_Completion_Particles` picks an index from 0 to 6 in this list, so it needs seven
  // voices.
  f.Bind("Instant_Trigger_Voice", &Instant_Trigger_Voice, 7);
}

// With the pig's table time the holder changes 3.25 + 2 = 5.25 s after the start.
void GamePlay_Piggy::Start() {
  TreatmentController::Start();
  // Both table tweens end when the table has arrived.
  Invoke("ToolHolder_01_OnOff", values().table_time + kHolderAfterArrival);
}

// ---- the first stage ----

void GamePlay_Piggy::ToolHolder_01_OnOff() {
  // Sets fixed states and toggles nothing, whatever the name suggests. That matters because it is
  // scheduled twice, from `Start` and from `ScheduleFirstToolSteps`: the second run ends with the
  // same holder shown and the same tool in use.
  FadeTool("ToothBrush", true);
  FadeTool("MouthFreshner", false);
  FadeTool("TeethBreaker", false);
  Tool_Holder_01->SetActive(false);
  Tool_Holder_02->SetActive(true);
}

// The brush's fade comes 0.25 s after the other two calls, so the holder carrying it is already on
// the table.
void GamePlay_Piggy::ScheduleFirstToolSteps() {
  Invoke("ToolHolder_01_OnOff", 1);
  Invoke("ToothPaste_Make_Enable", 1);
  Invoke("ToothBrush_Fade_In", 1.25f);
}

// Ends the shower's step and opens the sucker's: its button takes presses from here on, with the
// pointing hand and the voice-over to lead the player to it.
void GamePlay_Piggy::AfterShowerLeft() {
  shell::DesignEvent(engine(), "PiggySecondToolComplete");
  shell::DesignEvent(engine(), "PiggyThirdToolStart");
  Water_Sucker_Button->SetInteractable(true);
  Indication_Water_Sucker->SetActive(true);
  StartVoiceOver("WaterSucker_VoiceOver_Func");
}

// Hands over from the sucker to the mouth freshener, the first dragged tool after the two water
// tools. The tool is lit, pointed at and made usable in one step, and its task bar appears with
// it.
void GamePlay_Piggy::AfterSuckerLeft() {
  FadeTool("MouthFreshner", true);
  Indication_MouthFreshner_Bottle->SetActive(true);
  MakeToolUsable(*MouthFreshner_Drag_Obj);
  // `Do_Fade_In` only tweens the images' alpha and never switches the bar on, so the object has to
  // be activated first.
  Bar_Mouth_Freshner->object().SetActive(true);
  Bar_Mouth_Freshner->Do_Fade_In();
  shell::DesignEvent(engine(), "PiggyThirdToolComplete");
  shell::DesignEvent(engine(), "PiggyFourthToolStart");
}

void GamePlay_Piggy::Play_Task_Completion_Particles() {
  // A cheer that follows closely on another leaves the running sound alone and does not restart
  // it; the star burst and the voice are played each time.
  if (!Task_Completed_Sound->IsPlaying()) Task_Completed_Sound->Play();
  // The upper bound is left out, so this gives 0 to 7, and the voice below 0 to 6. Neither index
  // is checked against its list: a shorter list in the scene would be read past its end.
  const int star = engine().random().Range(0, 8);
  const int voice = engine().random().Range(0, 7);
  Task_Completion_Particles[star]->Play();
  Instant_Trigger_Voice[voice]->Play();
}

void GamePlay_Piggy::VibrateTaskEnd() {
  engine().platform().Vibrate(kTaskVibrationMs);
}

// One call is one pulse of 70 ms. Repeated every 0.25 s while the stone tool grinds, it leaves
// about 180 ms of rest between pulses.
void GamePlay_Piggy::Vibration_Invoke() {
  engine().platform().Vibrate(kGrindVibrationMs);
}

// ---- the ending ----

Sequence GamePlay_Piggy::CloseMouthSteps() {
  // The waits add up to 1.25 + 0.3 + 0.5 + 2 + 2 = 6.05 s before the walk starts. Tweens run
  // beside the sequence, so a longer tween does not delay the next step.
  auto& tweens = scene().tweens();
  shell::LogEvent(engine(), "Piggy_RootCanal_Complete");
  co_await Wait(1.25f);
  tweens.Start(*Mouth_Open, engine::ScaleTo({0, 0, 0}, 0.5f));
  Lamp_Button_Func_Reverse();
  tweens.Start(Table->object(), engine::SpriteFade(0, 0.35f));
  FadeSprites(Front_Pose_To_Fade, 1, 0.3f);
  // The open-mouth pose comes back behind the shrinking close-up. Its sprites need 0.1 s and the
  // front pose's 0.3 s to reach full alpha, so both are done when the 0.3 s wait ends and the
  // seated pig takes over.
  Open_Mouth_Pose->SetActive(true);
  FadeSprites(MouthOpen_Pose_To_Fade, 1, 0.1f);
  Throat_Particles->object().SetActive(false);
  Throat_Particles->Stop();
  co_await Wait(0.3f);
  Open_Mouth_Pose->SetActive(false);
  Piggy_After_Teatment->SetActive(true);
  co_await Wait(0.5f);
  // This animator sits on the object switched on 0.5 s earlier; the happy state is asked for only
  // once that object is active.
  PlayState(*Piggy_After_Teatment->animator(), "Piggy Front Pose Happy", true);
  PlayRandomCheer();
  tweens.Start(Black_Bg_01->object(), engine::SpriteFade(0, 1));
  tweens.Start(Black_Bg_02->object(), engine::SpriteFade(0, 1));
  co_await Wait(2);
  tweens.Start(*Piggy_After_Teatment, engine::LocalJump({0, -5.85f, 0}, 2, 1, 0.75f));
  // Seat and stand get the same target and the same 0.75 s, so the chair's two parts arrive
  // together, well within the 2 s wait before the walk.
  tweens.Start(*Chair_Seat, engine::LocalX(-13, 0.75f));
  tweens.Start(*Chair_Stand, engine::LocalX(-13, 0.75f));
  Open_Mouth_Pose->SetActive(false);
  Piggy_After_Teatment->SetActive(false);
  Side_Pose->SetActive(true);
  co_await Wait(2);
  PlayState(*Side_Pose->animator(), values().walking_state, true);
  Thank_You_Sound->Play();
  Play_Scene_Completion_Particles();
  Switch_Scene();
  // Nothing waits for this 3 s slide: the sequence ends as soon as the tween has been started.
  tweens.Start(*Side_Pose, engine::LocalX(9, 3));
}

// ---- shared pieces ----

void GamePlay_Piggy::FadeObjects(const std::vector<engine::GameObject*>& group, float alpha, float duration) {
  auto& tweens = scene().tweens();
  for (engine::GameObject* o : group) {
    // The two checks are independent: an object with both a sprite and an image gets two tweens,
    // one with neither is passed over. Entries must not be null, as each is dereferenced at once.
    if (o->sprite()) tweens.Start(*o, engine::SpriteFade(alpha, duration));
    if (o->image()) tweens.Start(*o, engine::ImageFade(alpha, duration));
  }
}

// Changes the colour at once, with no tween, although the operations built on it are named as
// fades. Out of use means grey, 0.7 in each channel, not transparent. Alpha is written as 1 in
// both cases, so a sprite that had been faded to 0 becomes fully visible again.
void GamePlay_Piggy::TintGroup(const std::vector<engine::Sprite*>& group, bool in_use) {
  for (engine::Sprite* s : group)
    s->color = in_use ? engine::Color{1, 1, 1, 1} : engine::Color{0.7f, 0.7f, 0.7f, 1};
}

}  // namespace treatment
