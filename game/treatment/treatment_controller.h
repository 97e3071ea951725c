#pragma once
// The treatment scene framework shared by the four patients. A treatment controller slides the table
// in, opens the mouth, waits for the lamp, brings the tools and runs the button tools (water shower,
// water sucker, mouthwash, toothpaste); the dragged tools' tips call back into it through the
// controller class's `instance`. Each patient's controller configures it with its own values
// (TreatmentValues) and its own steps (the virtual hooks).

#include <functional>
#include <string>
#include <vector>

#include "engine/behaviour.h"
#include "engine/timeline.h"
#include "shell/scene_controller.h"
#include "shell/scene_flow.h"

namespace engine {
class Animator;
class Button;
class GameObject;
class ParticleEmitter;
class SoundSource;
struct Sprite;
struct UIImage;
}  // namespace engine

namespace shell {
class Fading_Script;
}

namespace treatment {

/// One tool fade pair: `<name>_Fade_In` / `<name>_Fade_Out` over the objects of field `group`.
struct ToolFade {
  const char* name;   ///< "PS_Tool_Tip"
  const char* group;  ///< "PS_Tool_To_Fade"
};

/// What differs between the patients' treatments, besides their steps.
struct TreatmentValues {
  shell::Patient patient;
  // The patient's pose objects (field names) and their animation states.
  const char* front_pose;         ///< "Pinguin_Front_Pose"
  const char* open_mouth_pose;    ///< "Pinguin_Open_Mouth_Pose"
  const char* side_pose;          ///< "Pinguin_Side_Pose"
  const char* front_idle_state;   ///< played at scene start
  const char* front_ready_state;  ///< played in the second step of the opening
  const char* open_mouth_gargle_state = nullptr;
  const char* open_mouth_idle_state = nullptr;
  const char* walking_state;
  /// Played on the front pose just before it gives way to the open-mouth pose, if set.
  const char* front_state_before_open = nullptr;
  float table_time;                ///< the table slides to x 0 over this
  float drop_delay;                ///< then drops after this delay (from scene start)
  float shower_delay;              ///< the shower rises this long after the water tools start to grow
  bool light_on_at_press = false;  ///< plays the light-on sound at the lamp press, not when it lights
  bool has_mouthwash = true;
  bool has_plus_sign = true;
  bool has_tweezer_voice_over = true;
  /// The design event of the toothpaste's opening; none: "<patient>SixthToolStart".
  const char* toothpaste_start_event = nullptr;
  std::vector<ToolFade> fades;
};

class TreatmentController : public shell::SceneController {
 public:
  explicit TreatmentController(TreatmentValues values);

  void DeclareFields(engine::Fields& f) override;
  void Start() override;

  // ---- operations by name (all take nothing and return nothing) ----
  void Lamp_Button_Func();
  void Lamp_Light_Switch_On_Sound_Play();
  void Lamp_Button_Func_Reverse();
  void CrowButton_Func();
  void CrowButton_Func_02();
  void Plus_Sign_Button_Func();
  void Move_Water_Tools();
  void Water_Shower_Button_Func();
  void Water_Sucker_Button_Func();
  void MouthWash_Bottle_Button_func();
  void ToothPaste_Make_Enable();
  void ToothPaste_Button_Func();
  void Make_ToothBrush_Drag_Enable();
  void Play_Scene_Completion_Particles();
  void Show_In_Game_Ads();
  /// Starts the closing sequence (the patient's own steps).
  void Close_Mouth();
  /// Starts the scene's end: the black cover, the played keys, the completion events, the next scene.
  void Switch_Scene();
  /// `<tool>_Fade_In` / `<tool>_Fade_Out`: the tool's group white (in use) or grey (not in use), at once.
  void FadeTool(const std::string& name, bool in_use);
  /// The objects of a tool fade pair (empty for a name the patient has no pair of).
  const std::vector<engine::GameObject*>& FadeGroup(const std::string& name) const;

  const TreatmentValues& values() const { return values_; }
  /// Switches on the trigger area and the drag behaviour of a dragged tool.
  static void MakeToolUsable(engine::GameObject& tool);

  // ---- what the tools read and call (public fields, as the scene sets them) ----
  engine::GameObject* BlackImage_FadeIn = nullptr;
  engine::Sprite* Black_Bg_01 = nullptr;
  engine::Sprite* Black_Bg_02 = nullptr;
  engine::GameObject* InGame_Ads_Loading = nullptr;
  engine::Sprite* Table = nullptr;
  engine::GameObject* Lamp_Holder = nullptr;
  engine::GameObject* Lamp_Rotating = nullptr;
  engine::GameObject* Lamp_Pointer = nullptr;
  engine::Sprite* Lamp_Light = nullptr;
  engine::GameObject* Mouth_Open = nullptr;
  engine::GameObject* Chair_Seat = nullptr;
  engine::GameObject* Chair_Stand = nullptr;
  engine::Animator* WaterShower = nullptr;
  engine::Animator* WaterSucker = nullptr;
  engine::Button* Water_Shower_Button = nullptr;
  engine::Button* Water_Sucker_Button = nullptr;
  engine::ParticleEmitter* Water_Shower_Particles = nullptr;
  engine::ParticleEmitter* Water_Sucker_Particles = nullptr;
  engine::UIImage* Sucker_Inside_Water = nullptr;
  engine::GameObject* WaterShower_WaterLayer_01 = nullptr;
  engine::GameObject* WaterShower_WaterLayer_02 = nullptr;
  engine::Animator* MouthWash_Bottle = nullptr;
  engine::Sprite* MouthWash_Bottle_Fading = nullptr;
  engine::Button* MouthWash_Bottle_Button = nullptr;
  engine::ParticleEmitter* MouthWash_Liquid_Particles = nullptr;
  engine::GameObject* MouthWash_Layer = nullptr;
  engine::Button* Lamp_Button = nullptr;
  std::vector<engine::Sprite*> Front_Pose_To_Fade;
  std::vector<engine::Sprite*> MouthOpen_Pose_To_Fade;
  shell::Fading_Script* Bar_RS_Stain_Remover = nullptr;
  shell::Fading_Script* Bar_Tooth_Brush = nullptr;
  engine::UIImage* FillBar_RS_Stain_Remover = nullptr;
  engine::UIImage* FillBar_Tooth_Brush = nullptr;
  engine::GameObject* Indication_Lamp = nullptr;
  engine::GameObject* Indication_Water_Shower = nullptr;
  engine::GameObject* Indication_Water_Sucker = nullptr;
  engine::GameObject* Indication_MouthWash_Bottle = nullptr;
  engine::GameObject* Indication_Tooth_Paste = nullptr;
  engine::GameObject* ToothBrush_Drag_Obj = nullptr;
  engine::Animator* ToothBrush_Animator = nullptr;
  engine::Button* ToothBrush_Button = nullptr;
  engine::GameObject* Tool_Holder_01 = nullptr;
  engine::GameObject* Tool_Holder_02 = nullptr;
  std::vector<engine::Sprite*> Tool_Holder_01_Fading_Items;
  std::vector<engine::Sprite*> Tool_Holder_02_Fading_Items;
  engine::ParticleEmitter* Throat_Particles = nullptr;
  std::vector<engine::ParticleEmitter*> Task_Completion_Particles;
  std::vector<engine::ParticleEmitter*> Scene_Completion_Particles;
  engine::SoundSource *Lid_Open_Sound = nullptr, *Garara_Sound = nullptr, *Shower_Sound = nullptr,
                      *ToothBrush_Sound = nullptr, *ToothPaste_Apply_Sound = nullptr,
                      *Laser_Apply_Sound = nullptr, *Water_Sucker_Sound = nullptr,
                      *Mini_Task_Done_Sound = nullptr, *Tap_Sound = nullptr, *Whoosh_Sound = nullptr,
                      *Completion_Sound = nullptr, *Task_Completed_Sound = nullptr, *Light_On_Sound = nullptr,
                      *Table_Come_Sound = nullptr, *Cavity_Tool_Sound = nullptr,
                      *MouthWash_Pouring_Sound = nullptr, *Thank_You_Sound = nullptr,
                      *Lamp_Light_Switch_On_Sound = nullptr, *Say_Aaa_Sound = nullptr, *Aaaa_Sound = nullptr,
                      *PopUp_Close_Sound = nullptr;
  std::vector<engine::SoundSource*> Wao_VoiceOver_Sounds_Array;
  engine::SoundSource *Lamp_VoiceOver = nullptr, *StainRemover_VoiceOver = nullptr,
                      *WaterShower_VoiceOver = nullptr, *WaterSucker_VoiceOver = nullptr,
                      *MouthWash_VoiceOver = nullptr, *ToothPaste_VoiceOver = nullptr,
                      *ToothBrush_VoiceOver = nullptr, *Laser_VoiceOver = nullptr,
                      *Tweezer_VoiceOver = nullptr;
  engine::Sprite* Crow_Parent_Image = nullptr;
  engine::Sprite* Crow_Child_Image = nullptr;
  engine::GameObject* Front_Pose = nullptr;       ///< bound under values().front_pose
  engine::GameObject* Open_Mouth_Pose = nullptr;  ///< bound under values().open_mouth_pose
  engine::GameObject* Side_Pose = nullptr;        ///< bound under values().side_pose

 protected:
  /// Publishes this controller in its class's `instance` if no live controller holds it.
  virtual void ClaimInstance() = 0;

  // ---- the patient's own steps ----
  /// After the lamp has lit: the first tool steps.
  virtual void ScheduleFirstToolSteps() = 0;
  /// When the shower has left / the sucker has left.
  virtual void AfterShowerLeft() = 0;
  virtual void AfterSuckerLeft() = 0;
  /// The closing steps, from the end of the last task to the start of the scene's end.
  virtual engine::Sequence CloseMouthSteps() = 0;

  // ---- shared pieces the patients' steps use ----
  /// Schedules the voice-over operation first after 1 s, then every 5 s.
  void StartVoiceOver(const char* op);
  /// Stops its sound and cancels its repeating call.
  void StopVoiceOver(const char* op, engine::SoundSource* sound);
  /// Reset and play (`enable` first, when asked) a state on an animator.
  static void PlayState(engine::Animator& animator, const char* state, bool enable);
  /// Every sprite of `sprites` to `alpha` over `duration`.
  void FadeSprites(const std::vector<engine::Sprite*>& sprites, float alpha, float duration, float delay = 0);
  /// A jump of a tool slot's local position (height 1, one jump), after `delay`.
  void JumpSlot(engine::GameObject& slot, engine::Vec3 to, float delay, float duration = 0.5f,
                std::function<void()> then = {});
  /// Plays one of the first four cheers, chosen at random.
  void PlayRandomCheer();

  /// A set of water tools: the shower that rinses the mouth and the sucker that sucks the water up, with
  /// their buttons, water, hints and the water layers in the mouth. The controller's own fields make the
  /// first set; a patient with a second set names its own objects.
  struct WaterSet {
    engine::Animator* shower;
    engine::Animator* sucker;
    engine::Button* shower_button;
    engine::Button* sucker_button;
    engine::ParticleEmitter* shower_water;
    engine::ParticleEmitter* sucker_water;
    engine::UIImage* sucker_inside;  ///< the water the sucker fills up with
    engine::GameObject* layer_01;
    engine::GameObject* layer_02;
    engine::GameObject* shower_hint;
    engine::GameObject* sucker_hint;
  };
  /// The set grows in and rises; its shower is pressable (with its hint and voice-over) when it has risen.
  void BringWaterTools(const WaterSet& set);
  /// The shower rinses the mouth for 4 s, then goes; `left` runs when it has gone.
  void Rinse(const WaterSet& set, std::function<void()> left);
  /// The sucker sucks the water up for 4 s, then goes with it; `left` runs when it has gone.
  void SuckUp(const WaterSet& set, std::function<void()> left);

 private:
  engine::Sequence Post_Start();
  engine::Sequence Play_Whoosh_Sound_01();
  engine::Sequence Play_Whoosh_Sound_02();
  engine::Sequence MouthWash_Play_Particles();
  engine::Sequence SwitchSceneSteps();
  void LampLit();
  WaterSet FirstWaterSet() const;
  void WaterToolDone(engine::Animator& tool, engine::SoundSource& sound, engine::ParticleEmitter& water,
                     engine::Vec3 rest_scale, std::function<void()> next);

  TreatmentValues values_;
  std::vector<std::vector<engine::GameObject*>> fade_groups_;  // in the order of values_.fades
};

/// The end of a treatment: after the patient's first wait the black cover and the music fade, 0.5 s
/// later the played keys, the completion events and the load of the next scene.
engine::Sequence SwitchSceneSequence(engine::Behaviour& controller, shell::Patient patient,
                                     engine::GameObject& black_cover, engine::SoundSource& music);

/// Starts a tool's working sound (a drill, a brush, a laser) unless it plays. Its clip is short, so it
/// loops from here until a step stops it, whether the child holds the tool or it works by itself.
void PlayWorkingSound(engine::SoundSource* sound);

/// A field of a patient's controller class `C`, as a field of the running controller: a patient's tool
/// tables are only ever played with that patient's own controller.
template <class C, class T>
T TreatmentController::*ControllerField(T C::*field) {
  return static_cast<T TreatmentController::*>(field);
}

/// A patient's controller class on top of `Base`: the class's own `instance`, never left pointing at a
/// controller whose scene has ended.
template <class Derived, class Base = TreatmentController>
class Treatment : public Base {
 public:
  using Base::Base;
  ~Treatment() override {
    if (slot_ == this) slot_ = nullptr;
  }
  /// The controller of the running treatment scene, or nullptr.
  static Derived* instance() { return slot_ && !slot_->destroyed() ? slot_ : nullptr; }

 protected:
  void ClaimInstance() override {
    if (!instance()) slot_ = static_cast<Derived*>(this);
  }

 private:
  static inline Derived* slot_ = nullptr;
};

}  // namespace treatment
