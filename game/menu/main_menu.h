#pragma once
// The main menu: the front of the clinic with the giraffe receptionist, who walks in 3 s after the start
// and turns to the player; the play button rising out of its slot a second later and pulsing; the title;
// the settings group with rate us, more games and the privacy policy; the sound toggle; the exit panel.
// Play hides the side buttons, fades the play button, lifts the title away and zooms to the door while
// the giraffe walks through it; "Selection" follows 4.75 s after the press.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/math.h"
#include "shell/scene_controller.h"

namespace engine {
class Animator;
class Button;
struct Camera;
struct UIImage;
}  // namespace engine

namespace menu {

class Clip_Mask;

class MainMenu : public shell::SceneController {
 public:
  static constexpr const char* kTypeName = "MainMenu";
  MainMenu();
  void DeclareFields(engine::Fields& f) override;
  /// Checks that the scene gave every control the parts it is used through (a button, an image).
  void Awake() override;
  /// Never sleep, one touch, the start event, the loading overlay by its counter, the black cover fading
  /// out, sound on whatever was stored, the music rising to 0.5, and the giraffe's walk-in after 3 s.
  void Start() override;

  // ---- the giraffe and the play button ----
  /// The walk-in: the giraffe grows to 75 on its way to its first place over 2 s, then turns to talk,
  /// makes play and itself pressable, and the play button rises 1 s later.
  void Jiraffe_Walk_01();
  /// The play button rises to its slot over 1 s, then pulses, unclipped.
  void Disable_PlayButton_Mask();
  /// Play: the side buttons go, the play button fades, the title lifts, the camera zooms to the door and
  /// the giraffe walks out.
  void Play_Button_Function();
  void Disable_All_UI_Buttons();
  void DoFading_items();
  /// The walk-out: to the door over 2 s, the door opens, behind it over 2 s; the black cover, and the
  /// switch 0.75 s later.
  void Jiraffe_Walk_02();
  /// The end event, the music fading out, and "Selection" at once.
  void Switch_Scene();
  /// The giraffe giggles; play and the giraffe are not pressable for 1.5 s.
  void Giraffe_Tapping_Button();
  void Giraffe_Standing_Position();

  // ---- the side buttons ----
  /// Opens the settings group when it is closed, closes it when it is open (by "Setting_Button_Clicked").
  void Settings_Button_Clicked();
  /// Sound off when it is on, on when it is off (by "Sound_OnOff"); the toggle shows the state.
  void SoundOnOff_Button_Func();
  void Rate_Us_Panel_Open();
  void Rate_Us_Link();
  void Rate_Us_Link_Post();
  void Rate_Us_Close();
  void More_Game_Link();
  void More_Game_Link_Post();
  /// The first privacy pop-up until the policy is accepted, the second one from then on.
  void PrivacyPolicy_Open();
  void PrivacyPolicy_Accepted();
  void PrivacyPolicy_Link();
  void PrivacyPolicy_Link_Post();
  void PrivacyPolicy_Link_JustVisit();
  void PrivacyPolicy_Link_JustVisit_Post();

  // ---- vibration, for scene buttons ----
  void Vibration_Single();
  void Vibration_Repeate();
  void Vibration_Cancel();

  // Fields the scene sets (with those of SceneController).
  Clip_Mask* Play_Button_Mask = nullptr;
  engine::UIImage* Play_Button = nullptr;  ///< with a button and its own pulse
  engine::UIImage* Play_Button_Small_Icon = nullptr;
  engine::Animator* Jiraffe = nullptr;
  engine::GameObject* Door_Left = nullptr;
  engine::Button* Giraffe_Button = nullptr;
  engine::Vec3 Jiraffe_1st_Position;
  engine::Vec3 Jiraffe_2nd_Position;
  engine::Vec3 Jiraffe_3rd_Position;
  engine::GameObject* Text_Holder = nullptr;
  engine::GameObject* BlackScreen_FadeIn = nullptr;
  engine::GameObject* BlackScreen_FadeOut = nullptr;
  engine::Camera* MainCamera_Object = nullptr;
  engine::GameObject* Loading = nullptr;
  engine::Animator* Setting_Button = nullptr;  ///< with a button and an image
  engine::Button* RateUs_Button = nullptr;     ///< the three with an image
  engine::Button* MoreGame_Button = nullptr;
  engine::Button* PrivacyPolicy_Button = nullptr;
  engine::UIImage* SoundOnOff_Button = nullptr;
  engine::UIImage* SoundOn_Button = nullptr;
  engine::UIImage* SoundOff_Button = nullptr;
  engine::Animator* RateUs_Panel = nullptr;
  engine::Animator* PrivacyPolicy_Panel_01 = nullptr;
  engine::Animator* PrivacyPolicy_Panel_02 = nullptr;
  engine::SoundSource* PopUp_Close_Sound = nullptr;
  engine::SoundSource* Jiraffe_Walking_Sound = nullptr;
  engine::SoundSource* Swip_Sound = nullptr;
  engine::SoundSource* Zoom_Sound = nullptr;
  engine::SoundSource* Giraffe_Sound = nullptr;
  /// The vibration pattern in milliseconds.
  std::vector<int64_t> pattern_values = {40, 40, 40, 40, 40, 40};

 private:
  /// The settings button and the three buttons it reveals.
  std::array<engine::Button*, 4> SideButtons() const;
  engine::Button& PlayButton() const;
  engine::GameObject& Giraffe() const;
  /// The opening animation of a pop-up from its start.
  static void OpenPopUp(engine::Animator& panel);
  void OpenAddress(const std::string& url);
};

}  // namespace menu
