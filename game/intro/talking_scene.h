#pragma once
// The intro scenes: a patient walks into the treatment room and jumps onto the chair, the giraffe walks
// up and asks what happened, the camera zooms in and the patient remembers in a thought bubble (burger
// after burger, or its mother telling it to brush), the bubble closes, the camera zooms out, the screen
// goes black and the patient's treatment scene is loaded. The child only watches; there is a home
// button, for two patients a skip button, and the back key with the exit panel.
//
// One mechanism, TalkingScene, configured per patient with TalkingValues: durations, a few positions,
// the names of its fields and animation states, the content of its thought bubble, whether it has a
// skip button, and the names it sends to analytics.

#include "engine/math.h"
#include "engine/timeline.h"
#include "shell/scene_controller.h"

namespace engine {
class Animator;
class GameObject;
class ParticleEmitter;
class SoundSource;
struct Camera;
struct Sprite;
}  // namespace engine

namespace intro {

/// What the patient remembers in its thought bubble.
enum class Thought {
  kBurgers,        ///< a hand bringing burger after burger to the mouth, with crumbs
  kMotherAndBaby,  ///< the mother talking to her baby
};

/// What differs between the patients' intros.
struct TalkingValues {
  shell::Patient patient = shell::Patient::kPinguin;
  // Analytics.
  const char* progression_stage = "";  ///< "PandaCutScene": progression start and complete
  const char* walk_in_event = "";      ///< named event when the patient starts to walk in
  const char* complete_event = "";     ///< named event when the camera has zoomed out again
  const char* skip_event = nullptr;    ///< named event of the skip button; nullptr: the scene has none
  const char* exit_event = "";         ///< named event of the exit panel's confirm
  const char* home_design_event = "";  ///< design and named event of the home button
  const char* home_named_event = "";
  // Field names of the patient's objects and its answer.
  const char* side_pose_field = "";  ///< "Pinguin_SidePose"
  const char* on_chair_field = "";   ///< "Pinguin_On_Chair"
  const char* reply_field = "";      ///< "PinguinReply"
  // The walk-in and the jump.
  const char* idle_state = "";
  float pan_to_door_time = 0;  ///< the camera's pan to the door
  float walk_wait = 0;         ///< from the pan's start to the walk
  const char* walking_state = "";
  float walk_time = 0;  ///< the walk, and the camera's pan back with it
  engine::Vec3 jump_to{};
  float jump_time = 0;
  // The giraffe.
  float giraffe_pan_time = 0, giraffe_pan_delay = 0;
  float giraffe_walk_time = 0;
  // The zoom and the thought bubble.
  float zoom_wait = 0;  ///< from the giraffe's question to the zoom
  float zoom_time = 0;
  float telling_wait = 0;  ///< from the zoom's start to the telling state
  const char* telling_state = "";
  float dim_time = 0;
  Thought thought = Thought::kBurgers;
  // The closing.
  const char* close_state = nullptr;  ///< played on the seated patient as the bubble starts to close
  const char* back_state = nullptr;   ///< played on the seated patient when the bubble has closed
  float undim_time = 0;
  engine::Vec3 end_camera{};  ///< where the camera goes as it zooms out
};

class TalkingScene : public shell::SceneController {
 public:
  explicit TalkingScene(TalkingValues values);

  void DeclareFields(engine::Fields& f) override;
  void Start() override;

  // ---- operations by name (all take nothing and return nothing) ----
  /// One hand with a whole burger at the mouth.
  void Burger_Func_01();
  /// The other hand with the bitten burger, the bite, and crumbs.
  void Burger_Func_02();
  /// Loads the patient's treatment scene.
  void Switch_Scene();
  /// The black cover, the music to silence, and the treatment 0.85 s later; the cut scene runs on behind.
  void Skip_Button_Func();

  const TalkingValues& values() const { return values_; }

  // ---- what the scene binds ----
  engine::Camera* Main_Camera_Obj = nullptr;  ///< panned by local x, moved, zoomed by field of view
  engine::GameObject* BlackImage_FadeIn = nullptr;
  engine::Animator* Side_Pose = nullptr;  ///< bound under values().side_pose_field
  engine::Animator* On_Chair = nullptr;   ///< bound under values().on_chair_field
  engine::Animator* Jirrafe = nullptr;
  engine::Sprite* Think_Pop_BlackScreen = nullptr;
  engine::GameObject* Think_Pop_Obj = nullptr;
  engine::GameObject *Think_Bubble_01 = nullptr, *Think_Bubble_02 = nullptr, *Think_Bubble_03 = nullptr;
  // The burger picture (Thought::kBurgers).
  engine::GameObject *Hand_01 = nullptr, *Hand_02 = nullptr;
  engine::GameObject *Burger_01 = nullptr, *Burger_02 = nullptr, *Burger_03 = nullptr;
  engine::ParticleEmitter* Burger_Particles = nullptr;
  // The mother-and-baby picture (Thought::kMotherAndBaby).
  engine::Animator* Pinguin_Baby = nullptr;
  engine::Animator* Pinguin_Mommy = nullptr;
  engine::SoundSource* WhatHappenedToYou = nullptr;
  engine::SoundSource* Reply = nullptr;  ///< bound under values().reply_field
  engine::SoundSource *Walking_Sound = nullptr, *JumpToSeat_Sound = nullptr, *PopUp_Close_Sound = nullptr;

 private:
  engine::Sequence Post_Start();
  engine::Sequence Open_Think_PopUp();
  engine::Sequence Close_Think_Pop();
  // The steps that run on tween completions.
  void Arrived();
  void Landed();
  void GiraffeCalled();
  void GiraffeArrived();
  void Dimmed();
  void MotherAndBabyShown();
  void BubbleClosed();
  void Undimmed();
  void ZoomedOut();
  /// The black cover, the music fading to silence over 0.5 s, and `event`; the switch follows 0.85 s later.
  void CoverScreen(const char* event);

  TalkingValues values_;
};

class Talking_Panda : public TalkingScene {
 public:
  static constexpr const char* kTypeName = "Talking_Panda";
  Talking_Panda();
};

/// Nothing on the road loads this intro, but it is complete and ends in the treatment like the others.
class Talking_Piggy : public TalkingScene {
 public:
  static constexpr const char* kTypeName = "Talking_Piggy";
  Talking_Piggy();
};

class Talking_Pinguin : public TalkingScene {
 public:
  static constexpr const char* kTypeName = "Talking_Pinguin";
  Talking_Pinguin();
};

}  // namespace intro
