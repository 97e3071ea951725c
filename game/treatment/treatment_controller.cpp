/*
 * Drives one patient's dental treatment as a chain of timed steps, from the arrival of the table
 * to the load of the next scene. A button press ends its own voice prompt and hint, locks the
 * button and starts tweens, and the end of a tween or a delayed operation opens the next step.
 * Operations are registered by name in the constructor, because delayed and repeated calls look
 * them up by that string. The values object handed to the constructor decides timings, animation
 * states and which optional tools exist. The fields must be bound before Start, since the steps
 * use most of them without a null check.
 */
#include "treatment/treatment_controller.h"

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

namespace treatment {

using engine::Ease;
using engine::Sequence;
using engine::Vec3;
using engine::Wait;

namespace {
// Both colours have alpha 1, so applying either one also overwrites whatever alpha an earlier fade
// left on the sprite or image.
const engine::Color kInUse{1, 1, 1, 1};
const engine::Color kNotInUse{0.7f, 0.7f, 0.7f, 1};

/// True when `o` is (a part of) a tool in use: one that takes presses, a dragged tool that is usable,
/// held or sliding back (its drag is on), or a tool button that may be pressed.
bool ToolInUse(const engine::GameObject& o) {
  // Climbs from the object through its parents, so a decorative child sprite counts as in use when
  // the tool above it takes presses. The walk ends at the root, whose parent is null.
  for (const engine::GameObject* at = &o; at; at = at->parent())
    if (engine::ReceivesPointer(*at)) return true;
  return false;
}

}  // namespace

// The base class is built before the members, so it reads `values.patient` while `values` is still
// intact; the move into `values_` comes after. From here on the body must use `values_`, as the
// parameter has been moved from.
TreatmentController::TreatmentController(TreatmentValues values)
    : SceneController(shell::TreatmentConventions(values.patient)), values_(std::move(values)) {
  // Sized once, before any binding: DeclareFields hands out the addresses of these elements, and a
  // later resize could move them and leave the bindings dangling.
  fade_groups_.resize(values_.fades.size());
  // The strings are the keys that Invoke, InvokeRepeating and CancelInvoke use further down, so
  // renaming one here means renaming it at those calls as well.
  RegisterOp("Lamp_Button_Func", [this] { Lamp_Button_Func(); });
  RegisterOp("Lamp_Light_Switch_On_Sound_Play", [this] { Lamp_Light_Switch_On_Sound_Play(); });
  RegisterOp("Lamp_Button_Func_Reverse", [this] { Lamp_Button_Func_Reverse(); });
  RegisterOp("Lamp_Button_VoiceOver_Func", [this] { Lamp_VoiceOver->Play(); });
  RegisterOp("WaterShower_VoiceOver_Func", [this] { WaterShower_VoiceOver->Play(); });
  RegisterOp("WaterSucker_VoiceOver_Func", [this] { WaterSucker_VoiceOver->Play(); });
  RegisterOp("ToothPaste_VoiceOver_Func", [this] { ToothPaste_VoiceOver->Play(); });
  RegisterOp("CrowButton_Func", [this] { CrowButton_Func(); });
  RegisterOp("CrowButton_Func_02", [this] { CrowButton_Func_02(); });
  RegisterOp("Play_Whoosh_Sound_01", [this] { StartSequence(Play_Whoosh_Sound_01()); });
  RegisterOp("Play_Whoosh_Sound_02", [this] { StartSequence(Play_Whoosh_Sound_02()); });
  RegisterOp("Move_Water_Tools", [this] { Move_Water_Tools(); });
  RegisterOp("Water_Shower_Button_Func", [this] { Water_Shower_Button_Func(); });
  RegisterOp("Water_Sucker_Button_Func", [this] { Water_Sucker_Button_Func(); });
  RegisterOp("ToothPaste_Make_Enable", [this] { ToothPaste_Make_Enable(); });
  RegisterOp("ToothPaste_Button_Func", [this] { ToothPaste_Button_Func(); });
  RegisterOp("Make_ToothBrush_Drag_Enable", [this] { Make_ToothBrush_Drag_Enable(); });
  RegisterOp("Close_Mouth", [this] { Close_Mouth(); });
  RegisterOp("Play_Scene_Completion_Particles", [this] { Play_Scene_Completion_Particles(); });
  RegisterOp("Show_In_Game_Ads", [this] { Show_In_Game_Ads(); });
  RegisterOp("Switch_Scene", [this] { Switch_Scene(); });
  // Optional operations are registered under the same conditions that bind their fields in
  // DeclareFields, so an operation never exists without the objects it works on. Keep the two
  // lists of conditions in step.
  if (values_.has_plus_sign) RegisterOp("Plus_Sign_Button_Func", [this] { Plus_Sign_Button_Func(); });
  if (values_.has_mouthwash) {
    RegisterOp("MouthWash_VoiceOver_Func", [this] { MouthWash_VoiceOver->Play(); });
    RegisterOp("MouthWash_Bottle_Button_func", [this] { MouthWash_Bottle_Button_func(); });
    RegisterOp("MouthWash_Play_Particles", [this] { StartSequence(MouthWash_Play_Particles()); });
  }
  // Each fade entry yields two operations: an entry named "Drill" would give "Drill_Fade_In" and
  // "Drill_Fade_Out". The lambdas keep their own copy of the name, because the local string ends
  // with the loop pass.
  for (const ToolFade& fade : values_.fades) {
    const std::string name = fade.name;
    RegisterOp(name + "_Fade_In", [this, name] { FadeTool(name, true); });
    RegisterOp(name + "_Fade_Out", [this, name] { FadeTool(name, false); });
  }
}

// Ties the names used in the scene to the members. The base class binds its own fields first, and
// optional tools are bound only for patients that have them, so their pointers must not be used
// for the others.
void TreatmentController::DeclareFields(engine::Fields& f) {
  SceneController::DeclareFields(f);
  f.Bind("BlackImage_FadeIn", &BlackImage_FadeIn);
  f.Bind("Black_Bg_01", &Black_Bg_01);
  f.Bind("Black_Bg_02", &Black_Bg_02);
  f.Bind("InGame_Ads_Loading", &InGame_Ads_Loading);
  f.Bind("Table", &Table);
  f.Bind("Lamp_Holder", &Lamp_Holder);
  f.Bind("Lamp_Rotating", &Lamp_Rotating);
  f.Bind("Lamp_Pointer", &Lamp_Pointer);
  f.Bind("Lamp_Light", &Lamp_Light);
  f.Bind("Mouth_Open", &Mouth_Open);
  f.Bind("Chair_Seat", &Chair_Seat);
  f.Bind("Chair_Stand", &Chair_Stand);
  f.Bind("WaterShower", &WaterShower);
  f.Bind("WaterSucker", &WaterSucker);
  f.Bind("Water_Shower_Button", &Water_Shower_Button);
  f.Bind("Water_Sucker_Button", &Water_Sucker_Button);
  f.Bind("Water_Shower_Particles", &Water_Shower_Particles);
  f.Bind("Water_Sucker_Particles", &Water_Sucker_Particles);
  f.Bind("Sucker_Inside_Water", &Sucker_Inside_Water);
  f.Bind("WaterShower_WaterLayer_01", &WaterShower_WaterLayer_01);
  f.Bind("WaterShower_WaterLayer_02", &WaterShower_WaterLayer_02);
  if (values_.has_mouthwash) {
    f.Bind("MouthWash_Bottle", &MouthWash_Bottle);
    f.Bind("MouthWash_Bottle_Fading", &MouthWash_Bottle_Fading);
    f.Bind("MouthWash_Bottle_Button", &MouthWash_Bottle_Button);
    f.Bind("MouthWash_Liquid_Particles", &MouthWash_Liquid_Particles);
    f.Bind("MouthWash_Layer", &MouthWash_Layer);
    f.Bind("Indication_MouthWash_Bottle", &Indication_MouthWash_Bottle);
    f.Bind("MouthWash_VoiceOver", &MouthWash_VoiceOver);
  }
  f.Bind("Lamp_Button", &Lamp_Button);
  f.Bind("Front_Pose_To_Fade", &Front_Pose_To_Fade);
  f.Bind("MouthOpen_Pose_To_Fade", &MouthOpen_Pose_To_Fade);
  f.Bind("Bar_RS_Stain_Remover", &Bar_RS_Stain_Remover);
  f.Bind("Bar_Tooth_Brush", &Bar_Tooth_Brush);
  f.Bind("FillBar_RS_Stain_Remover", &FillBar_RS_Stain_Remover);
  f.Bind("FillBar_Tooth_Brush", &FillBar_Tooth_Brush);
  f.Bind("Indication_Lamp", &Indication_Lamp);
  f.Bind("Indication_Water_Shower", &Indication_Water_Shower);
  f.Bind("Indication_Water_Sucker", &Indication_Water_Sucker);
  f.Bind("Indication_Tooth_Paste", &Indication_Tooth_Paste);
  f.Bind("ToothBrush_Drag_Obj", &ToothBrush_Drag_Obj);
  f.Bind("ToothBrush_Animator", &ToothBrush_Animator);
  f.Bind("ToothBrush_Button", &ToothBrush_Button);
  f.Bind("Tool_Holder_01", &Tool_Holder_01);
  f.Bind("Tool_Holder_02", &Tool_Holder_02);
  if (values_.has_plus_sign) {
    f.Bind("Tool_Holder_01_Fading_Items", &Tool_Holder_01_Fading_Items);
    f.Bind("Tool_Holder_02_Fading_Items", &Tool_Holder_02_Fading_Items);
  }
  // Binds straight into the elements of `fade_groups_`, at the same index as the fade entry.
  // FadeTool and FadeGroup depend on this pairing of the two lists.
  for (size_t i = 0; i < values_.fades.size(); ++i) f.Bind(values_.fades[i].group, &fade_groups_[i], 1);
  f.Bind("Throat_Particles", &Throat_Particles);
  f.Bind("Task_Completion_Particles", &Task_Completion_Particles, 8);
  f.Bind("Scene_Completion_Particles", &Scene_Completion_Particles, 1);
  // Pairs each name with the address of its pointer, so that one loop can bind them all and leave
  // out the mouthwash sounds by comparing addresses.
  const std::pair<const char*, engine::SoundSource**> sounds[] = {
      {"Lid_Open_Sound", &Lid_Open_Sound},
      {"Garara_Sound", &Garara_Sound},
      {"Shower_Sound", &Shower_Sound},
      {"ToothBrush_Sound", &ToothBrush_Sound},
      {"ToothPaste_Apply_Sound", &ToothPaste_Apply_Sound},
      {"Laser_Apply_Sound", &Laser_Apply_Sound},
      {"Water_Sucker_Sound", &Water_Sucker_Sound},
      {"Mini_Task_Done_Sound", &Mini_Task_Done_Sound},
      {"Tap_Sound", &Tap_Sound},
      {"Whoosh_Sound", &Whoosh_Sound},
      {"Completion_Sound", &Completion_Sound},
      {"Task_Completed_Sound", &Task_Completed_Sound},
      {"Light_On_Sound", &Light_On_Sound},
      {"Table_Come_Sound", &Table_Come_Sound},
      {"Cavity_Tool_Sound", &Cavity_Tool_Sound},
      {"MouthWash_Pouring_Sound", &MouthWash_Pouring_Sound},
      {"Thank_You_Sound", &Thank_You_Sound},
      {"Lamp_Light_Switch_On_Sound", &Lamp_Light_Switch_On_Sound},
      {"Say_Aaa_Sound", &Say_Aaa_Sound},
      {"Aaaa_Sound", &Aaaa_Sound},
      {"PopUp_Close_Sound", &PopUp_Close_Sound},
      {"Lamp_VoiceOver", &Lamp_VoiceOver},
      {"StainRemover_VoiceOver", &StainRemover_VoiceOver},
      {"WaterShower_VoiceOver", &WaterShower_VoiceOver},
      {"WaterSucker_VoiceOver", &WaterSucker_VoiceOver},
      {"ToothPaste_VoiceOver", &ToothPaste_VoiceOver},
      {"ToothBrush_VoiceOver", &ToothBrush_VoiceOver},
      {"Laser_VoiceOver", &Laser_VoiceOver},
  };
  for (auto& [name, slot] : sounds) {
    // A treatment without mouthwash has none of its sounds.
    const bool mouthwash_sound =
        slot == &Lid_Open_Sound || slot == &Garara_Sound || slot == &MouthWash_Pouring_Sound;
    if (values_.has_mouthwash || !mouthwash_sound) f.Bind(name, slot);
  }
  if (values_.has_tweezer_voice_over) f.Bind("Tweezer_VoiceOver", &Tweezer_VoiceOver);
  f.Bind("Wao_VoiceOver_Sounds_Array", &Wao_VoiceOver_Sounds_Array, 4);
  f.Bind("Crow_Parent_Image", &Crow_Parent_Image);
  f.Bind("Crow_Child_Image", &Crow_Child_Image);
  // The pose fields have different names from patient to patient, so the names come from the
  // values, while the code below works with the same three members.
  f.Bind(values_.front_pose, &Front_Pose);
  f.Bind(values_.open_mouth_pose, &Open_Mouth_Pose);
  f.Bind(values_.side_pose, &Side_Pose);
}

// ---- arrival and opening ----

void TreatmentController::Start() {
  // Announces the controller and reports the start of play, which SwitchSceneSequence later
  // matches with a completion event under the same patient name. The opening then runs as parallel
  // tweens, and only the table's drop leads on to the next step.
  ClaimInstance();
  const shell::PatientInfo& info = shell::Info(values_.patient);
  shell::GuardedProgressionEvent(engine(), shell::Progression::kStart,
                                 shell::EventName{info.name, "GamePlay"});
  auto& tweens = scene().tweens();
  tweens.Start(Bg_Sound->object(), engine::VolumeTo(0.5f, 2));
  tweens.Start(Black_Bg_01->object(), engine::SpriteFade(1, 1));
  tweens.Start(Black_Bg_02->object(), engine::SpriteFade(1, 1));
  PlayState(*Front_Pose->animator(), values_.front_idle_state, false);
  tweens.Start(Table->object(),
               engine::LocalX(0, values_.table_time).Then(*this, [this] { Table_Come_Sound->Play(); }));
  // A second tween on the table, for the other axis, running beside the sideways slide. The
  // opening dialogue hangs on the end of this one, after `drop_delay` plus 0.5 s; the end of the
  // slide only plays a sound.
  tweens.Start(Table->object(), engine::LocalY(-4.661f, 0.5f).Delay(values_.drop_delay).Then(*this, [this] {
    StartSequence(Post_Start());
  }));
}

// Swaps the front pose for the open-mouth pose and then offers the lamp. Three waits of 0.75 s put
// the lamp's button 2.25 s after the start of this sequence.
Sequence TreatmentController::Post_Start() {
  Say_Aaa_Sound->Play();
  co_await Wait(0.75f);
  PlayState(*Front_Pose->animator(), values_.front_ready_state, false);
  co_await Wait(0.75f);
  Aaaa_Sound->Play();
  auto& tweens = scene().tweens();
  Mouth_Open->SetActive(true);
  tweens.Start(*Mouth_Open, engine::ScaleTo({0.7f, 0.7f, 1}, 0.5f));
  FadeSprites(Front_Pose_To_Fade, 0, 0.5f);
  // The alpha is cleared before the pose is switched on; otherwise the open mouth would show at
  // its old alpha before its fade in begins.
  for (engine::Sprite* s : MouthOpen_Pose_To_Fade) s->color.a = 0;
  Open_Mouth_Pose->SetActive(true);
  FadeSprites(MouthOpen_Pose_To_Fade, 1, 0.5f);
  // Longer than the 0.5 s fades started above, so the front pose is already invisible when it is
  // switched off below.
  co_await Wait(0.75f);
  Throat_Particles->object().SetActive(true);
  Throat_Particles->Play();
  // Optional last state for the front pose, set while the object is still active; null leaves the
  // animator as it is.
  if (values_.front_state_before_open)
    PlayState(*Front_Pose->animator(), values_.front_state_before_open, false);
  Front_Pose->SetActive(false);
  Open_Mouth_Pose->SetActive(true);
  Indication_Lamp->SetActive(true);
  Lamp_Button->SetInteractable(true);
  shell::LogEvent(engine(), shell::EventName{"GamePlay_", shell::Info(values_.patient).name, "_Start"});
  StartVoiceOver("Lamp_Button_VoiceOver_Func");
}

// ---- the lamp ----

void TreatmentController::Lamp_Button_Func() {
  // The button is locked at once, so the lamp cannot be started twice while it turns. What follows
  // waits for the 0.75 s rotation to end in LampLit.
  StopVoiceOver("Lamp_Button_VoiceOver_Func", Lamp_VoiceOver);
  Indication_Lamp->SetActive(false);
  Lamp_Button->SetInteractable(false);
  // The same flag is tested the other way round in LampLit, so the sound plays once per press:
  // either now or 0.75 s later.
  if (values_.light_on_at_press) Light_On_Sound->Play();
  scene().tweens().Start(*Lamp_Rotating,
                         engine::LocalRotate({0, 0, -25}, 0.75f).Then(*this, [this] { LampLit(); }));
}

// Runs when the lamp has finished turning. It starts the pointer and light tweens that are
// configured for those object ids, then hands over to the patient's first tool steps.
void TreatmentController::LampLit() {
  if (!values_.light_on_at_press) Light_On_Sound->Play();
  scene().tweens().PlayConfigured(Lamp_Pointer->id());
  scene().tweens().PlayConfigured(Lamp_Light->object().id());
  Invoke("Lamp_Light_Switch_On_Sound_Play", 0.25f);
  ScheduleFirstToolSteps();
}

void TreatmentController::Lamp_Light_Switch_On_Sound_Play() {
  Lamp_Light_Switch_On_Sound->Play();
}

// Puts the lamp away in a strict chain, each tween started by the end of the one before: the light
// fades for 0.5 s, the arm turns back for 0.75 s, the holder slides out for 0.5 s, 1.75 s in all.
void TreatmentController::Lamp_Button_Func_Reverse() {
  Indication_Lamp->SetActive(false);
  Lamp_Button->SetInteractable(false);
  auto& tweens = scene().tweens();
  tweens.Start(Lamp_Light->object(), engine::SpriteFade(0, 0.5f).Then(*this, [this] {
    scene().tweens().Start(*Lamp_Rotating, engine::LocalRotate({0, 0, 0}, 0.75f).Then(*this, [this] {
      scene().tweens().Start(*Lamp_Holder, engine::LocalX(1500, 0.5f));
    }));
  }));
}

// ---- decorations ----

void TreatmentController::CrowButton_Func() {
  // The two images trade places through their alpha while both objects stay active; the delayed
  // counterpart swaps them back after 1.5 s.
  Crow_Parent_Image->color = {1, 1, 1, 0};
  Crow_Child_Image->color = {1, 1, 1, 1};
  scene().tweens().RestartConfigured(Crow_Child_Image->object().id());
  Invoke("CrowButton_Func_02", 1.5f);
}

void TreatmentController::CrowButton_Func_02() {
  Crow_Parent_Image->color = {1, 1, 1, 1};
  Crow_Child_Image->color = {1, 1, 1, 0};
}

// Holder 01 fades away, but never the tool in use: the child is still asked to use it.
void TreatmentController::Plus_Sign_Button_Func() {
  // The second holder is switched on first, so that its sprites can be faded in.
  Tool_Holder_02->SetActive(true);
  std::vector<engine::Sprite*> fading;
  // Use is judged once, at the moment of the press. A tool left out here keeps its look even if it
  // goes out of use during the fade.
  for (engine::Sprite* s : Tool_Holder_01_Fading_Items)
    if (!ToolInUse(s->object())) fading.push_back(s);
  FadeSprites(fading, 0, 0.8f);
  // The last argument delays this fade until the first holder's 0.8 s fade is over, so the holders
  // change one after the other and the whole swap takes 1.6 s.
  FadeSprites(Tool_Holder_02_Fading_Items, 1, 0.8f, 0.8f);
}

// ---- tool fades and holders ----

void TreatmentController::FadeTool(const std::string& name, bool in_use) {
  for (size_t i = 0; i < values_.fades.size(); ++i) {
    if (name != values_.fades[i].name) continue;
    for (engine::GameObject* o : fade_groups_[i]) {
      if (o->sprite()) o->sprite()->color = in_use ? kInUse : kNotInUse;
      if (o->image()) o->image()->color = in_use ? kInUse : kNotInUse;
    }
  }
}

const std::vector<engine::GameObject*>& TreatmentController::FadeGroup(const std::string& name) const {
  // Gives the function something lasting to return by reference when the name is unknown, so
  // callers can loop over the result without a check.
  static const std::vector<engine::GameObject*> kNone;
  for (size_t i = 0; i < values_.fades.size(); ++i)
    if (name == values_.fades[i].name) return fade_groups_[i];
  return kNone;
}

// Three whooshes, at 0, 0.23 and 0.46 s, in time with several things moving one after another.
Sequence TreatmentController::Play_Whoosh_Sound_01() {
  Whoosh_Sound->Play();
  co_await Wait(0.23f);
  Whoosh_Sound->Play();
  co_await Wait(0.23f);
  Whoosh_Sound->Play();
}

// Two whooshes, at 1 s and 1.23 s after the call.
Sequence TreatmentController::Play_Whoosh_Sound_02() {
  co_await Wait(1);
  Whoosh_Sound->Play();
  co_await Wait(0.23f);
  Whoosh_Sound->Play();
}

void TreatmentController::JumpSlot(engine::GameObject& slot, Vec3 to, float delay, float duration,
                                   std::function<void()> then) {
  auto jump = engine::LocalJump(to, 1, 1, duration).Delay(delay);
  // `then` may be empty; a callback is attached only when there is one, because calling an empty
  // std::function throws.
  if (then) jump.Then(*this, std::move(then));
  scene().tweens().Start(slot, std::move(jump));
}

// ---- water tools ----

void TreatmentController::Move_Water_Tools() {
  Show_In_Game_Ads();
  BringWaterTools(FirstWaterSet());
}

// Gathers the fields of one shower and sucker pair, so that the steps below work on whichever set
// they are given. The values are matched by position and several look alike (two buttons, two
// emitters, two layers), so a swapped pair could go unnoticed by the compiler.
TreatmentController::WaterSet TreatmentController::FirstWaterSet() const {
  return {WaterShower,
          WaterSucker,
          Water_Shower_Button,
          Water_Sucker_Button,
          Water_Shower_Particles,
          Water_Sucker_Particles,
          Sucker_Inside_Water,
          WaterShower_WaterLayer_01,
          WaterShower_WaterLayer_02,
          Indication_Water_Shower,
          Indication_Water_Sucker};
}

// Brings both tools up into view, but unlocks only the shower, `shower_delay` plus 1.25 s after
// the call. The sucker is in place after 1.75 s and its button is left alone here.
void TreatmentController::BringWaterTools(const WaterSet& set) {
  auto& tweens = scene().tweens();
  engine::GameObject& shower = set.shower->object();
  engine::GameObject& sucker = set.sucker->object();
  // The negative x scale mirrors the shower. Rinse passes the same -100 as its resting scale, so
  // the tool does not flip over when it settles.
  tweens.Start(shower, engine::ScaleTo({-100, 100, 1}, 1.5f).Then(*this, [this] { Whoosh_Sound->Play(); }));
  tweens.Start(sucker, engine::ScaleTo({100, 100, 1}, 1.3f));
  // The button and hint are copied into the callback as pointers. Capturing `set` by reference
  // would fail, since callers pass a temporary that is gone long before the tween ends.
  tweens.Start(shower, engine::LocalY(-627, 1.25f)
                           .Delay(values_.shower_delay)
                           .Then(*this, [this, button = set.shower_button, hint = set.shower_hint] {
                             button->SetInteractable(true);
                             hint->SetActive(true);
                             StartVoiceOver("WaterShower_VoiceOver_Func");
                           }));
  tweens.Start(sucker, engine::LocalY(-627, 1.25f).Delay(0.5f));
}

void TreatmentController::Water_Shower_Button_Func() {
  Rinse(FirstWaterSet(), [this] { AfterShowerLeft(); });
}

// Runs the shower for 4 s while two water layers grow to full size, then calls `left` once the
// tool has gone down. `left` is copied into the callback, because it has to outlive this call.
void TreatmentController::Rinse(const WaterSet& set, std::function<void()> left) {
  Button_Sound->Play();
  Shower_Sound->Play();
  StopVoiceOver("WaterShower_VoiceOver_Func", WaterShower_VoiceOver);
  set.shower_hint->SetActive(false);
  set.shower_button->SetInteractable(false);
  set.shower_water->object().SetActive(true);
  set.shower_water->Play();
  PlayState(*set.shower, "Water_Shower_Animation", true);
  auto& tweens = scene().tweens();
  // Both layers take the same 4 s, but only the second carries the ending, so the work is finished
  // once and not once per layer.
  tweens.Start(*set.layer_01, engine::ScaleTo({1, 1, 1}, 4));
  tweens.Start(
      *set.layer_02,
      engine::ScaleTo({1, 1, 1}, 4).Then(*this, [this, shower = set.shower, water = set.shower_water, left] {
        WaterToolDone(*shower, *Shower_Sound, *water, {-100, 100, 1}, left);
      }));
}

// A water tool's work is done: its sound, water and animation stop, it settles to its resting scale,
// and 0.5 s later it goes down out of view; then the patient's next step.
void TreatmentController::WaterToolDone(engine::Animator& tool, engine::SoundSource& sound,
                                        engine::ParticleEmitter& water, Vec3 rest_scale,
                                        std::function<void()> next) {
  sound.Stop();
  water.Stop();
  water.object().SetActive(false);
  // The animator stops before the tweens below take over the same object, so that animation and
  // tween do not both drive it.
  tool.SetEnabled(false);
  auto& tweens = scene().tweens();
  tweens.Start(tool.object(),
               engine::ScaleTo(rest_scale, 0.7f).Then(*this, [this] { Whoosh_Sound->Play(); }));
  Show_In_Game_Ads();
  // The patient's next step waits for this move, so it comes 1.75 s after the water stopped: 0.5 s
  // of delay and 1.25 s of travel.
  tweens.Start(tool.object(), engine::LocalY(-2200, 1.25f).Delay(0.5f).Then(*this, std::move(next)));
}

void TreatmentController::Water_Sucker_Button_Func() {
  SuckUp(FirstWaterSet(), [this] { AfterSuckerLeft(); });
}

// The counterpart of Rinse: over the same 4 s the two layers shrink to nothing while the fill
// inside the sucker rises to 1. `left` runs when the sucker is out of view.
void TreatmentController::SuckUp(const WaterSet& set, std::function<void()> left) {
  Button_Sound->Play();
  Water_Sucker_Sound->Play();
  StopVoiceOver("WaterSucker_VoiceOver_Func", WaterSucker_VoiceOver);
  set.sucker_hint->SetActive(false);
  set.sucker_button->SetInteractable(false);
  set.sucker_water->object().SetActive(true);
  set.sucker_water->Play();
  PlayState(*set.sucker, "Water_Sucker_Animation", true);
  auto& tweens = scene().tweens();
  tweens.Start(*set.layer_01, engine::ScaleTo({0, 0, 0}, 4));
  tweens.Start(*set.layer_02, engine::ScaleTo({0, 0, 0}, 4));
  // The fill carries the ending for all three tweens. The later fade of the sucked-up water uses
  // the same 0.5 s delay and 1.25 s length as the tool's way down, so both finish together.
  tweens.Start(set.sucker_inside->object(),
               engine::FillTo(1, 4).Then(*this, [this, sucker = set.sucker, water = set.sucker_water,
                                                 inside = set.sucker_inside, left] {
                 WaterToolDone(*sucker, *Water_Sucker_Sound, *water, {100, 100, 1}, left);
                 // The water it sucked up goes away with it.
                 scene().tweens().Start(inside->object(), engine::ImageFade(0, 1.25f).Delay(0.5f));
               }));
}

// ---- mouthwash ----

void TreatmentController::MouthWash_Bottle_Button_func() {
  Button_Sound->Play();
  StopVoiceOver("MouthWash_VoiceOver_Func", MouthWash_VoiceOver);
  Lid_Open_Sound->Play();
  Indication_MouthWash_Bottle->SetActive(false);
  MouthWash_Bottle_Button->SetInteractable(false);
  PlayState(*MouthWash_Bottle, "Mouth_Wash_Bottle_Opening_Anim", true);
  StartSequence(MouthWash_Play_Particles());
}

// Pours, closes the mouth, gargles and opens it again. The waits have to match the animation and
// tweens they cover, since nothing here checks that those have ended. The gargling stops 10.25 s
// after the start (2.5 + 2.25 + 0.25 + 1.25 + 4).
Sequence TreatmentController::MouthWash_Play_Particles() {
  auto& tweens = scene().tweens();
  co_await Wait(2.5f);
  MouthWash_Pouring_Sound->Play();
  MouthWash_Liquid_Particles->object().SetActive(true);
  MouthWash_Liquid_Particles->Play();
  // The layer grows for as long as the next wait lasts, so the pouring stops just as it reaches
  // its size.
  tweens.Start(*MouthWash_Layer, engine::ScaleTo({0.4f, 0.4f, 1}, 2.25f));
  co_await Wait(2.25f);
  MouthWash_Pouring_Sound->Stop();
  MouthWash_Liquid_Particles->Stop();
  co_await Wait(0.25f);
  // Switched off before the bottle is moved and turned back by tweens, so that the opening
  // animation does not hold it in its pose.
  MouthWash_Bottle->SetEnabled(false);
  engine::GameObject& bottle = MouthWash_Bottle->object();
  tweens.Start(MouthWash_Bottle_Fading->object(), engine::SpriteFade(0.75f, 1));
  tweens.Start(bottle, engine::LocalMoveTo({0.55f, 0, 0}, 1));
  tweens.Start(bottle, engine::LocalRotate({0, 0, 0}, 1));
  co_await Wait(1.25f);
  shell::DesignEvent(engine(), shell::EventName{shell::Info(values_.patient).name, "FifthToolComplete"});
  Throat_Particles->object().SetActive(false);
  PopUp_Close_Sound->Play();
  // The liquid shrinks only after the mouth has closed to zero scale, and the gargle begins at
  // that same moment.
  tweens.Start(*Mouth_Open, engine::ScaleTo({0, 0, 1}, 0.75f).Then(*this, [this] {
    scene().tweens().Start(*MouthWash_Layer, engine::ScaleTo({0, 0, 0}, 0.1f));
    PlayState(*Open_Mouth_Pose->animator(), values_.open_mouth_gargle_state, true);
    Garara_Sound->Play();
  }));
  // Counted from the start of the closing, which takes 0.75 s, so the gargle is heard for about
  // 3.25 s.
  co_await Wait(4);
  Garara_Sound->Stop();
  PlayState(*Open_Mouth_Pose->animator(), values_.open_mouth_idle_state, true);
  Invoke("ToolHolder_01_OnOff", 0.75f);
  Aaaa_Sound->Play();
  // The toothpaste is offered 2 s after the mouth has reopened, 2.75 s after the gargle ended.
  tweens.Start(*Mouth_Open, engine::ScaleTo({0.7f, 0.7f, 1}, 0.75f).Then(*this, [this] {
    Invoke("ToothPaste_Make_Enable", 2);
  }));
}

// ---- toothpaste and toothbrush ----

void TreatmentController::ToothPaste_Make_Enable() {
  // A patient may bring its own event name; null selects the one built from the patient's name.
  if (values_.toothpaste_start_event)
    shell::DesignEvent(engine(), values_.toothpaste_start_event);
  else
    shell::DesignEvent(engine(), shell::EventName{shell::Info(values_.patient).name, "SixthToolStart"});
  Indication_Tooth_Paste->SetActive(true);
  ToothBrush_Button->SetInteractable(true);
  StartVoiceOver("ToothPaste_VoiceOver_Func");
}

void TreatmentController::ToothPaste_Button_Func() {
  ToothPaste_Apply_Sound->Play();
  StopVoiceOver("ToothPaste_VoiceOver_Func", ToothPaste_VoiceOver);
  Indication_Tooth_Paste->SetActive(false);
  // Locked until ToothPaste_Make_Enable opens it again, so the tube animation cannot be restarted
  // by a second press. The brush becomes draggable 2 s later through the delayed call.
  ToothBrush_Button->SetInteractable(false);
  PlayState(*ToothBrush_Animator, "ToothPaste_Tube_Animations", true);
  Invoke("Make_ToothBrush_Drag_Enable", 2);
}

void TreatmentController::Make_ToothBrush_Drag_Enable() {
  // The brush becomes usable together with its progress bar, whose object is switched on before
  // its fade in is asked for.
  MakeToolUsable(*ToothBrush_Drag_Obj);
  Bar_Tooth_Brush->object().SetActive(true);
  Bar_Tooth_Brush->Do_Fade_In();
}

// ---- closing and the scene's end ----

void TreatmentController::Close_Mouth() {
  StartSequence(CloseMouthSteps());
}

void TreatmentController::Play_Scene_Completion_Particles() {
  Completion_Sound->Play();
  for (engine::ParticleEmitter* e : Scene_Completion_Particles) e->Play();
}

void TreatmentController::Show_In_Game_Ads() {
  engine::Engine& e = engine();
  // The order matters: ShowAd is called only when the manager is present. If either test fails,
  // the function leaves the loading panel as it was.
  if (!shell::AdUnitManagerPresent(e) || !shell::ShowAd(e)) return;
  // The mediation is asked only when no interstitial is available from the first source and the
  // SDK is valid. The panel follows the result both ways, so it is also hidden when nothing is
  // ready.
  const bool ready =
      shell::HasInterstitialAvailable(e) || (shell::IsValidSDK(e) && shell::MediationInterstitialReady(e));
  InGame_Ads_Loading->SetActive(ready);
}

void TreatmentController::Switch_Scene() {
  StartSequence(SwitchSceneSteps());
}

Sequence TreatmentController::SwitchSceneSteps() {
  // Hands on the shared sequence without waiting itself, so controllers of another type can end
  // their scene in the same way.
  return SwitchSceneSequence(*this, values_.patient, *BlackImage_FadeIn, *Bg_Sound);
}

// The controller, cover and music are taken by reference and used after the waits, so they must
// live until the sequence ends.
Sequence SwitchSceneSequence(engine::Behaviour& controller, shell::Patient patient,
                             engine::GameObject& black_cover, engine::SoundSource& music) {
  const shell::PatientInfo& info = shell::Info(patient);
  engine::Engine& engine = controller.engine();
  co_await Wait(info.end_first_wait);
  black_cover.SetActive(true);
  controller.scene().tweens().Start(music.object(), engine::VolumeTo(0, 0.85f));
  co_await Wait(0.5f);
  // Stored before the next scene is chosen, because SceneAfterTreatment is given the same prefs
  // and should find this treatment recorded. The scene load comes last, after both completion
  // events.
  shell::StorePlayed(patient, engine.prefs());
  shell::LogEvent(engine, shell::EventName{"GamePlay_", info.name, "_Complete"});
  shell::GuardedProgressionEvent(engine, shell::Progression::kComplete,
                                 shell::EventName{info.name, "GamePlay"});
  engine.LoadScene(shell::SceneAfterTreatment(patient, engine.prefs()));
}

// ---- shared pieces ----

void TreatmentController::StartVoiceOver(const char* op) {
  InvokeRepeating(op, 1, 5);
}

void TreatmentController::StopVoiceOver(const char* op, engine::SoundSource* sound) {
  // Both halves are needed: stopping the sound cuts off the prompt being spoken, and cancelling
  // the operation prevents the next repeat.
  sound->Stop();
  CancelInvoke(op);
}

// Can be called again and again during the work: a sound already playing is not restarted, and a
// null one is ignored. It loops, so the caller has to stop it.
void PlayWorkingSound(engine::SoundSource* sound) {
  if (!sound || sound->IsPlaying()) return;
  sound->loop = true;
  sound->Play();
}

// Switches on the collider, if there is one, and all behaviours of this object; its children are
// not touched.
void TreatmentController::MakeToolUsable(engine::GameObject& tool) {
  if (tool.collider()) tool.collider()->enabled = true;
  for (auto& b : tool.behaviours()) b->set_enabled(true);
}

// The front pose passes false here, while the tools and the gargling pose pass true. WaterToolDone
// switches a tool's animator off, so a tool that is to play again needs true.
void TreatmentController::PlayState(engine::Animator& animator, const char* state, bool enable) {
  if (enable)
    animator.EnableResetPlay(state);
  else
    animator.ResetPlay(state);
}

// Gives each sprite its own tween with the same delay, so the group fades together. An empty list
// does nothing.
void TreatmentController::FadeSprites(const std::vector<engine::Sprite*>& sprites, float alpha,
                                      float duration, float delay) {
  for (engine::Sprite* s : sprites)
    scene().tweens().Start(s->object(), engine::SpriteFade(alpha, duration).Delay(delay));
}

void TreatmentController::PlayRandomCheer() {
  // The 4 matches the count given when this array is bound in DeclareFields; change both together.
  Wao_VoiceOver_Sounds_Array[engine().random().Range(0, 4)]->Play();
}

}  // namespace treatment
