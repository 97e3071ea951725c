/*
 * Plays a patient's intro as one chain of steps: walk in, jump onto the chair, meet the giraffe,
 * zoom in, show a thought bubble, zoom out and load the treatment scene. Coroutines handle the
 * waits, and tween completion callbacks start the next step, so dropping a callback stops the
 * chain there. A TalkingValues set per patient supplies times, animation states, event names and
 * the kind of thought. The skip button leaves early through the same cover and delayed scene
 * switch as the normal ending.
 */
#include "intro/talking_scene.h"

#include "engine/animator.h"
#include "engine/audio.h"
#include "engine/components.h"
#include "engine/engine.h"
#include "engine/object.h"
#include "engine/particles.h"
#include "engine/scene.h"
#include "engine/tween.h"
#include "shell/service_hooks.h"

namespace intro {

using engine::Ease;
using engine::Sequence;
using engine::Vec3;
using engine::Wait;
namespace scenes = shell::scenes;
using shell::GuardedProgressionEvent;
using shell::HomeKind;
using shell::LogEvent;
using shell::Patient;
using shell::Progression;
using shell::SceneConventions;

namespace {

// Where the patient walks to and the giraffe stops, in their parents' space; where the camera zooms to.
constexpr Vec3 kWalkTarget{-1.8f, -6, 0};
constexpr Vec3 kGiraffeTarget{-2, -5.9f, 0};
// The closing camera positions share this z of -10, so the move back only shifts the view sideways
// and up; the field of view does the zooming.
constexpr Vec3 kZoomCamera{1, -0.5f, -10};
constexpr float kDoorX = -5.75f;   // the camera looks at the door the patient comes through
constexpr float kReceptionX = -7;  // and at the giraffe waiting by it
constexpr float kZoomedFov = 35;
constexpr float kWideFov = 60;
constexpr float kDimAlpha = 0.6f;
constexpr float kBubbleTime = 7;        // the thought bubble stays this long
// Longer than the 0.5 s music fade in CoverScreen, so the music is silent before the scene
// changes.
constexpr float kCoverSeconds = 0.85f;  // from the black cover to the treatment

SceneConventions IntroConventions(const TalkingValues& v) {
  SceneConventions c;
  c.exit_event = v.exit_event;
  c.home = HomeKind::kLeaveAtOnce;
  c.home_design_event = v.home_design_event;
  c.home_named_event = v.home_named_event;
  c.home_scene = scenes::kSelection;
  return c;
}

// Pans and walks run at an even speed.
template <class Tween>
Tween Linear(Tween tween) {
  return tween.Ease(Ease::kLinear);
}

}  // namespace

// The base class is built before values_, so the conventions are made from the parameter; reading
// values_ there would use a member not yet initialised.
TalkingScene::TalkingScene(TalkingValues values)
    : SceneController(IntroConventions(values)), values_(values) {
  RegisterOp("Switch_Scene", [this] { Switch_Scene(); });
  // Invoke finds these by name, and only the burger branch of Dimmed schedules them.
  if (values_.thought == Thought::kBurgers) {
    RegisterOp("Burger_Func_01", [this] { Burger_Func_01(); });
    RegisterOp("Burger_Func_02", [this] { Burger_Func_02(); });
  }
  // A null skip_event marks an intro without a skip button, so the operation is not registered and
  // CoverScreen never gets that null as its event.
  if (values_.skip_event) RegisterOp("Skip_Button_Func", [this] { Skip_Button_Func(); });
}

void TalkingScene::DeclareFields(engine::Fields& f) {
  SceneController::DeclareFields(f);
  f.Bind("Main_Camera_Obj", &Main_Camera_Obj);
  f.Bind("BlackImage_FadeIn", &BlackImage_FadeIn);
  // The field names vary with the patient: the panda's side pose is bound as "Pinguin_SidePose",
  // the pig's as "Piggy_SidePose". A name changed in the values must also change in the scene
  // data.
  f.Bind(values_.side_pose_field, &Side_Pose);
  f.Bind(values_.on_chair_field, &On_Chair);
  f.Bind("Jirrafe", &Jirrafe);
  f.Bind("Think_Pop_BlackScreen", &Think_Pop_BlackScreen);
  f.Bind("Think_Pop_Obj", &Think_Pop_Obj);
  f.Bind("Think_Bubble_01", &Think_Bubble_01);
  f.Bind("Think_Bubble_02", &Think_Bubble_02);
  f.Bind("Think_Bubble_03", &Think_Bubble_03);
  // Only the fields of the chosen thought are bound, so code touching the burger or the mother and
  // baby objects must sit behind the same check.
  if (values_.thought == Thought::kBurgers) {
    f.Bind("Hand_01", &Hand_01);
    f.Bind("Hand_02", &Hand_02);
    f.Bind("Burger_01", &Burger_01);
    f.Bind("Burger_02", &Burger_02);
    f.Bind("Burger_03", &Burger_03);
    f.Bind("Burger_Particles", &Burger_Particles);
  } else {
    f.Bind("Pinguin_Baby", &Pinguin_Baby);
    f.Bind("Pinguin_Mommy", &Pinguin_Mommy);
  }
  f.Bind("WhatHappenedToYou", &WhatHappenedToYou);
  f.Bind(values_.reply_field, &Reply);
  f.Bind("Walking_Sound", &Walking_Sound);
  f.Bind("JumpToSeat_Sound", &JumpToSeat_Sound);
  f.Bind("PopUp_Close_Sound", &PopUp_Close_Sound);
}

// ---- the walk-in and the jump ----

void TalkingScene::Start() {
  // Paired with the completion event in ZoomedOut. Leaving by the skip button sends its own event
  // but no completion.
  GuardedProgressionEvent(engine(), Progression::kStart, values_.progression_stage);
  scene().tweens().Start(Bg_Sound->object(), engine::VolumeTo(0.5f, 2));
  StartSequence(Post_Start());
}

Sequence TalkingScene::Post_Start() {
  auto& tweens = scene().tweens();
  engine::GameObject& camera = Main_Camera_Obj->object();
  co_await Wait(3);
  Side_Pose->EnableResetPlay(values_.idle_state);
  tweens.Start(camera, Linear(engine::LocalX(kDoorX, values_.pan_to_door_time)));
  // Counted from the start of the pan, not its end. The pig's 1.25 s pan and 1.3 s wait leave 0.05
  // s at the door, while the panda's 0.75 s and 0.65 s start the walk 0.1 s before the pan's full
  // time.
  co_await Wait(values_.walk_wait);
  Side_Pose->EnableResetPlay(values_.walking_state);
  Walking_Sound->Play();
  // Camera and patient share one duration and an even speed, so the view is back at 0 just as the
  // patient arrives.
  tweens.Start(camera, Linear(engine::LocalX(0, values_.walk_time)));
  tweens.Start(
      Side_Pose->object(),
      Linear(engine::LocalMoveTo(kWalkTarget, values_.walk_time)).Then(*this, [this] { Arrived(); }));
  LogEvent(engine(), values_.walk_in_event);
}

void TalkingScene::Arrived() {
  Walking_Sound->Stop();
  Side_Pose->ResetPlay(values_.idle_state);
  JumpToSeat_Sound->Play();
  scene().tweens().Start(
      Side_Pose->object(),
      engine::LocalJump(values_.jump_to, 3, 1, values_.jump_time).Then(*this, [this] { Landed(); }));
}

// ---- the giraffe ----

void TalkingScene::Landed() {
  // The patient is two objects, one walking and one seated. Swapping them in the same call avoids
  // a frame with both or neither.
  Side_Pose->object().SetActive(false);
  On_Chair->object().SetActive(true);
  Jirrafe->object().SetActive(true);
  Jirrafe->Play("Zarafa_Talking_Anim");
  // The giraffe talks during the delay and the pan, and walks only when both are over: 0.6 + 0.75
  // = 1.35 s after the landing for the panda, 1 + 1.5 = 2.5 s for the pig.
  scene().tweens().Start(Main_Camera_Obj->object(),
                         Linear(engine::LocalX(kReceptionX, values_.giraffe_pan_time))
                             .Delay(values_.giraffe_pan_delay)
                             .Then(*this, [this] { GiraffeCalled(); }));
}

void TalkingScene::GiraffeCalled() {
  auto& tweens = scene().tweens();
  Walking_Sound->Play();
  Jirrafe->EnableResetPlay("Zarafa_Walking_Anim_03");
  tweens.Start(Main_Camera_Obj->object(), Linear(engine::LocalX(0, values_.giraffe_walk_time)));
  tweens.Start(Jirrafe->object(),
               Linear(engine::LocalMoveTo(kGiraffeTarget, values_.giraffe_walk_time)).Then(*this, [this] {
                 GiraffeArrived();
               }));
}

void TalkingScene::GiraffeArrived() {
  Walking_Sound->Stop();
  Jirrafe->EnableResetPlay("sampleanimation");
  WhatHappenedToYou->Play();
  // The question is still the cue here: the coroutine's first wait runs from the moment that sound
  // starts.
  StartSequence(Open_Think_PopUp());
}

// ---- the zoom and the thought bubble ----

Sequence TalkingScene::Open_Think_PopUp() {
  auto& tweens = scene().tweens();
  engine::GameObject& camera = Main_Camera_Obj->object();
  co_await Wait(values_.zoom_wait);
  Jirrafe->ResetPlay("Zarafa_Talking_Anim");
  tweens.Start(camera, engine::FovTo(kZoomedFov, values_.zoom_time));
  tweens.Start(camera, engine::MoveTo(kZoomCamera, values_.zoom_time));
  // Runs from the start of the zoom and is longer than zoom_time for each patient, so the giraffe
  // is hidden only after the zoom has ended. For the panda that leaves 1.5 - 1 = 0.5 s of still
  // picture.
  co_await Wait(values_.telling_wait);
  Jirrafe->object().SetActive(false);
  On_Chair->EnableResetPlay(values_.telling_state);
  co_await Wait(0.5f);
  Think_Pop_Obj->SetActive(true);
  tweens.Start(Think_Pop_BlackScreen->object(),
               engine::SpriteFade(kDimAlpha, values_.dim_time).Then(*this, [this] { Dimmed(); }));
}

void TalkingScene::Dimmed() {
  auto& tweens = scene().tweens();
  PopUp_Open_Sound->Play();
  const bool burgers = values_.thought == Thought::kBurgers;
  if (burgers) {
    tweens.Start(*Think_Bubble_01, engine::ScaleTo({0.6f, 0.6f, 1}, 0.15f));
    tweens.Start(*Think_Bubble_02, engine::ScaleTo({0.6f, 0.6f, 1}, 0.2f));
  }
  // Both run together; the later one wins, so the bubble ends at 0.6.
  tweens.Start(*Think_Bubble_03, engine::ScaleTo({1, 1, 1}, 0.7f));
  tweens.Start(*Think_Bubble_03, engine::ScaleTo({0.6f, 0.6f, 0.6f}, 1));
  if (!burgers) {
    // The baby is drawn mirrored, so its x scale ends negative.
    tweens.Start(Pinguin_Baby->object(), engine::ScaleTo({-0.65f, 0.65f, 1}, 1).Delay(1));
    // Both figures have the same delay and duration, so one callback serves for the pair. It comes
    // 2 s after the dimming ends, and only then do the reply and the closing countdown start.
    tweens.Start(Pinguin_Mommy->object(), engine::ScaleTo({0.85f, 0.85f, 1}, 1).Delay(1).Then(*this, [this] {
      MotherAndBabyShown();
    }));
    // The burger steps below start the reply and the countdown themselves; falling through would
    // start them twice.
    return;
  }
  // The picture alternates every 0.5 s and ends on the bitten burger.
  for (int i = 0; i < 6; ++i) {
    // The last pair falls at 5.5 s and 6 s, so the pictures stop changing 1 s before the bubble
    // starts to close at kBubbleTime. More rounds would need a longer bubble time.
    Invoke("Burger_Func_01", 0.5f + static_cast<float>(i));
    Invoke("Burger_Func_02", 1.0f + static_cast<float>(i));
  }
  Reply->Play();
  StartSequence(Close_Think_Pop());
}

void TalkingScene::MotherAndBabyShown() {
  Pinguin_Baby->ResetPlay("Pinguin_Baby_Listening_Animation");
  Pinguin_Mommy->ResetPlay("Pinguin_Mommy_Talking_Animation");
  Reply->Play();
  StartSequence(Close_Think_Pop());
}

// This and its counterpart each set all five objects, so the result does not depend on which
// picture was showing before.
void TalkingScene::Burger_Func_01() {
  Hand_01->SetActive(true);
  Burger_01->SetActive(true);
  Hand_02->SetActive(false);
  Burger_02->SetActive(false);
  Burger_03->SetActive(false);
}

void TalkingScene::Burger_Func_02() {
  Hand_01->SetActive(false);
  Burger_01->SetActive(false);
  Hand_02->SetActive(true);
  Burger_02->SetActive(true);
  Burger_03->SetActive(true);
  Burger_Particles->Play();
}

// ---- closing and leaving ----

Sequence TalkingScene::Close_Think_Pop() {
  // The countdown begins together with the reply, so a reply longer than this would still be
  // playing when the bubble closes.
  co_await Wait(kBubbleTime);
  auto& tweens = scene().tweens();
  // The pig changes pose here, as the bubble starts to shrink; the panda and penguin use
  // back_state and change once it has gone.
  if (values_.close_state) On_Chair->EnableResetPlay(values_.close_state);
  PopUp_Close_Sound->Play();
  if (values_.thought == Thought::kBurgers) {
    tweens.Start(*Think_Bubble_01, engine::ScaleTo({0, 0, 1}, 0.1f));
    tweens.Start(*Think_Bubble_02, engine::ScaleTo({0, 0, 1}, 0.125f));
  }
  // The slowest of the shrinking tweens (0.4 s against 0.1 and 0.125), so its callback means the
  // whole bubble is closed.
  tweens.Start(*Think_Bubble_03, engine::ScaleTo({0, 0, 1}, 0.4f).Then(*this, [this] { BubbleClosed(); }));
}

void TalkingScene::BubbleClosed() {
  if (values_.back_state) On_Chair->EnableResetPlay(values_.back_state);
  scene().tweens().Start(Think_Pop_BlackScreen->object(),
                         engine::SpriteFade(0, values_.undim_time).Then(*this, [this] { Undimmed(); }));
}

void TalkingScene::Undimmed() {
  auto& tweens = scene().tweens();
  engine::GameObject& camera = Main_Camera_Obj->object();
  tweens.Start(camera, engine::FovTo(kWideFov, 1));
  // Same 1 s as the field of view change, so this callback marks the end of both.
  tweens.Start(camera, engine::MoveTo(values_.end_camera, 1).Then(*this, [this] { ZoomedOut(); }));
}

void TalkingScene::ZoomedOut() {
  CoverScreen(values_.complete_event);
  GuardedProgressionEvent(engine(), Progression::kComplete, values_.progression_stage);
  Invoke("Switch_Scene", kCoverSeconds);
}

void TalkingScene::Skip_Button_Func() {
  // Catches a second press as well as a press after ZoomedOut has scheduled the switch; either
  // would log another event and schedule another load.
  if (IsInvoking("Switch_Scene")) return;  // already on its way to the treatment
  CoverScreen(values_.skip_event);
  Invoke("Switch_Scene", kCoverSeconds);
}

void TalkingScene::CoverScreen(const char* event) {
  BlackImage_FadeIn->SetActive(true);
  // A skip in the first 2 s would otherwise hand the music back to its fade-in once this fade ends.
  scene().tweens().KillAll(Bg_Sound->object().id());
  // Started after the KillAll, which would otherwise remove this fade too.
  scene().tweens().Start(Bg_Sound->object(), engine::VolumeTo(0, 0.5f));
  LogEvent(engine(), event);
}

void TalkingScene::Switch_Scene() {
  engine().LoadScene(Info(values_.patient).treatment_scene);
}

// ---- the three patients ----

namespace {

TalkingValues PandaValues() {
  TalkingValues v;
  v.patient = Patient::kPanda;
  v.progression_stage = "PandaCutScene";
  v.exit_event = "Talking_Panda_Exit";
  v.home_design_event = "PandaCutSceneBackButton";
  v.home_named_event = "Talking_Panda_Back";
  v.walk_in_event = "Talking_Panda_Start";
  v.complete_event = "Talking_Panda_Complete";
  v.skip_event = "Talking_Panda_Skip";
  v.side_pose_field = "Pinguin_SidePose";
  v.on_chair_field = "Pinguin_On_Chair";
  v.reply_field = "PinguinReply";
  v.idle_state = "Panda_Idle_Animation";
  v.pan_to_door_time = 0.75f;
  v.walk_wait = 0.65f;
  v.walking_state = "Panda_Walking_Animation";
  v.walk_time = 1;
  v.jump_to = {0.65f, -4.35f, 1};
  v.jump_time = 0.75f;
  v.giraffe_pan_time = 0.75f;
  v.giraffe_pan_delay = 0.6f;
  v.giraffe_walk_time = 1.5f;
  v.zoom_wait = 1.2f;
  v.zoom_time = 1;
  v.telling_wait = 1.5f;
  v.telling_state = "Panda_Telling_Animation";
  v.dim_time = 0.75f;
  v.thought = Thought::kBurgers;
  // No close_state is set, so the panda keeps its telling pose until the bubble has shrunk away.
  v.back_state = "Panda_Telling_Black_Animation";
  v.undim_time = 0.75f;
  v.end_camera = {1, 0, -10};
  return v;
}

TalkingValues PiggyValues() {
  TalkingValues v;
  v.patient = Patient::kPiggy;
  v.progression_stage = "PiggyCutScene";
  v.exit_event = "Talking_Piggy_Exit";
  v.home_design_event = "PiggyCutSceneBackButton";
  v.home_named_event = "Talking_Piggy_Back";
  v.walk_in_event = "Talking_Piggy_Skip";  // this intro sends no start event
  v.complete_event = "Talking_Piggy_Complete";
  v.skip_event = nullptr;  // and has no skip button
  v.side_pose_field = "Piggy_SidePose";
  v.on_chair_field = "Piggy_On_Chair";
  v.reply_field = "PiggyReply";
  v.idle_state = "Piggy_Idle_Animation";
  v.pan_to_door_time = 1.25f;
  v.walk_wait = 1.3f;
  v.walking_state = "Piggy_Walking_Animation";
  // Twice the other patients' walk time; camera and walking sound follow it, since both are tied
  // to the same walk.
  v.walk_time = 2;
  v.jump_to = {0.65f, -4.35f, 1};
  v.jump_time = 1.25f;
  v.giraffe_pan_time = 1.5f;
  v.giraffe_pan_delay = 1;
  v.giraffe_walk_time = 2.5f;
  v.zoom_wait = 2.5f;
  v.zoom_time = 2;
  v.telling_wait = 3;
  v.telling_state = "Piggy Front Pose Seeing Upward";
  v.dim_time = 1.5f;
  v.thought = Thought::kBurgers;
  v.close_state = "Piggy Front Pose Idle_00";
  v.undim_time = 1.25f;
  v.end_camera = {0, 0, -10};
  return v;
}

TalkingValues PinguinValues() {
  TalkingValues v;
  v.patient = Patient::kPinguin;
  v.progression_stage = "PinguinCutScene";
  v.exit_event = "Talking_Pinguin_Exit";
  v.home_design_event = "PinguinCutSceneBackButton";
  v.home_named_event = "Talking_Pinguin_Back";
  v.walk_in_event = "Talking_Pinguin_Start";
  v.complete_event = "Talking_Pinguin_Complete";
  v.skip_event = "Talking_Pinguin_Skip";
  v.side_pose_field = "Pinguin_SidePose";
  v.on_chair_field = "Pinguin_On_Chair";
  v.reply_field = "PinguinReply";
  v.idle_state = "Penguin_Idle_Animation";
  v.pan_to_door_time = 0.75f;
  v.walk_wait = 0.65f;
  v.walking_state = "Penguin_Walking_Animation";
  v.walk_time = 1;
  v.jump_to = {1.35f, -4.25f, 1};
  v.jump_time = 0.75f;
  v.giraffe_pan_time = 0.75f;
  v.giraffe_pan_delay = 1;
  v.giraffe_walk_time = 1.5f;
  v.zoom_wait = 1.2f;
  v.zoom_time = 1;
  v.telling_wait = 1.5f;
  v.telling_state = "Pinguin_OnSeat_Telling_Animation";
  v.dim_time = 0.75f;
  // The only patient with this thought: the burger fields and operations are left out, and the
  // bubble starts closing 2 + 7 = 9 s after the dimming instead of 7.
  v.thought = Thought::kMotherAndBaby;
  v.back_state = "Pinguin_OnSeat_Telling_Back_Animation";
  v.undim_time = 0.75f;
  v.end_camera = {1, 0, -10};
  return v;
}

}  // namespace

Talking_Panda::Talking_Panda() : TalkingScene(PandaValues()) {}
Talking_Piggy::Talking_Piggy() : TalkingScene(PiggyValues()) {}
Talking_Pinguin::Talking_Pinguin() : TalkingScene(PinguinValues()) {}

}  // namespace intro
