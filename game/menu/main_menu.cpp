/*
 * Runs the menu scene as two chains of timed steps plus a set of button handlers. The entry chain
 * goes from Start through Jiraffe_Walk_01 to Disable_PlayButton_Mask, the exit chain from
 * Play_Button_Function through Jiraffe_Walk_02 to Switch_Scene; one step leads to the next through
 * a tween's completion or an Invoke by name. Both chains and the giraffe's giggle switch the same
 * buttons on and off, so the order of those calls matters. The settings, sound and privacy states
 * live in the stored preferences, not in members.
 */
#include "menu/main_menu.h"

#include <string>
#include <utility>

#include "engine/animator.h"
#include "engine/audio.h"
#include "engine/engine.h"
#include "engine/object.h"
#include "engine/scene.h"
#include "engine/scene_file.h"
#include "engine/tween.h"
#include "menu/clip_mask.h"
#include "shell/debug_log.h"
#include "shell/grown_up_gate.h"
#include "shell/prefs_keys.h"
#include "shell/service_hooks.h"
#include "shell/settings.h"

namespace menu {

namespace keys = shell::keys;
namespace scenes = shell::scenes;
using shell::DebugLog;
using shell::GuardedProgressionEvent;
using shell::HideBannerAll;
using shell::HideBigBannnerAll;
using shell::Progression;
using shell::SceneConventions;
using shell::Settings;
using shell::ShowBannerAll;
using shell::ShowBigBannnerAll;

namespace {

constexpr const char* kStage = "MainMenu";
constexpr const char* kWalking = "Zarafa_Walking_Anim_03";
constexpr const char* kTalking = "Zarafa_Talking_Anim";
constexpr const char* kGiggling = "sampleanimation";
constexpr const char* kSettingsOpen = "Settings_Button_Animations";
constexpr const char* kSettingsClose = "Settings_Button_Animations_Reverse";
// The id of the configured tweens that start with the play button's own pulse.
constexpr const char* kPlayButtonScale = "PlayButton_Scale";

// A free function, because the base constructor needs the finished conventions before any member
// of MainMenu exists.
SceneConventions MainMenuConventions() {
  SceneConventions c;
  c.exit_event = "MainMenu_Exit";
  return c;
}

}  // namespace

// The names passed to Invoke further down are among those registered here, so renaming an
// operation means changing both places.
MainMenu::MainMenu() : SceneController(MainMenuConventions()) {
  RegisterOp("Jiraffe_Walk_01", [this] { Jiraffe_Walk_01(); });
  RegisterOp("Disable_PlayButton_Mask", [this] { Disable_PlayButton_Mask(); });
  RegisterOp("Play_Button_Function", [this] { Play_Button_Function(); });
  RegisterOp("Disable_All_UI_Buttons", [this] { Disable_All_UI_Buttons(); });
  RegisterOp("DoFading_items", [this] { DoFading_items(); });
  RegisterOp("Jiraffe_Walk_02", [this] { Jiraffe_Walk_02(); });
  RegisterOp("Switch_Scene", [this] { Switch_Scene(); });
  RegisterOp("Giraffe_Tapping_Button", [this] { Giraffe_Tapping_Button(); });
  RegisterOp("Giraffe_Standing_Position", [this] { Giraffe_Standing_Position(); });
  RegisterOp("Settings_Button_Clicked", [this] { Settings_Button_Clicked(); });
  RegisterOp("SoundOnOff_Button_Func", [this] { SoundOnOff_Button_Func(); });
  RegisterOp("Rate_Us_Panel_Open", [this] { Rate_Us_Panel_Open(); });
  // The grown-up gate sits in the registration, not in the method: the operation called by name
  // passes through it, a direct C++ call to Rate_Us_Link does not. The other link operations
  // wrapped below work the same way.
  RegisterOp("Rate_Us_Link", [this] { shell::ThroughGate(engine(), [this] { Rate_Us_Link(); }); });
  RegisterOp("Rate_Us_Link_Post", [this] { Rate_Us_Link_Post(); });
  RegisterOp("Rate_Us_Close", [this] { Rate_Us_Close(); });
  RegisterOp("More_Game_Link", [this] { shell::ThroughGate(engine(), [this] { More_Game_Link(); }); });
  RegisterOp("More_Game_Link_Post", [this] { More_Game_Link_Post(); });
  RegisterOp("PrivacyPolicy_Open", [this] { PrivacyPolicy_Open(); });
  RegisterOp("PrivacyPolicy_Accepted", [this] { PrivacyPolicy_Accepted(); });
  RegisterOp("PrivacyPolicy_Link",
             [this] { shell::ThroughGate(engine(), [this] { PrivacyPolicy_Link(); }); });
  RegisterOp("PrivacyPolicy_Link_Post", [this] { PrivacyPolicy_Link_Post(); });
  RegisterOp("PrivacyPolicy_Link_JustVisit",
             [this] { shell::ThroughGate(engine(), [this] { PrivacyPolicy_Link_JustVisit(); }); });
  RegisterOp("PrivacyPolicy_Link_JustVisit_Post", [this] { PrivacyPolicy_Link_JustVisit_Post(); });
  RegisterOp("Vibration_Single", [this] { Vibration_Single(); });
  RegisterOp("Vibration_Repeate", [this] { Vibration_Repeate(); });
  RegisterOp("Vibration_Cancel", [this] { Vibration_Cancel(); });
}

void MainMenu::DeclareFields(engine::Fields& f) {
  // The base class binds its own fields here. Button_Sound, Bg_Sound and PopUp_Open_Sound are used
  // in this class but not bound below.
  SceneController::DeclareFields(f);
  f.Bind("Play_Button_Mask", &Play_Button_Mask);
  f.Bind("Play_Button", &Play_Button);
  f.Bind("Play_Button_Small_Icon", &Play_Button_Small_Icon);
  f.Bind("Jiraffe", &Jiraffe);
  f.Bind("Door_Left", &Door_Left);
  f.Bind("Giraffe_Button", &Giraffe_Button);
  f.Bind("Jiraffe_1st_Position", &Jiraffe_1st_Position);
  f.Bind("Jiraffe_2nd_Position", &Jiraffe_2nd_Position);
  f.Bind("Jiraffe_3rd_Position", &Jiraffe_3rd_Position);
  f.Bind("Text_Holder", &Text_Holder);
  f.Bind("BlackScreen_FadeIn", &BlackScreen_FadeIn);
  f.Bind("BlackScreen_FadeOut", &BlackScreen_FadeOut);
  f.Bind("MainCamera_Object", &MainCamera_Object);
  f.Bind("Loading", &Loading);
  f.Bind("Setting_Button", &Setting_Button);
  f.Bind("RateUs_Button", &RateUs_Button);
  f.Bind("MoreGame_Button", &MoreGame_Button);
  f.Bind("PrivacyPolicy_Button", &PrivacyPolicy_Button);
  f.Bind("SoundOnOff_Button", &SoundOnOff_Button);
  f.Bind("SoundOn_Button", &SoundOn_Button);
  f.Bind("SoundOff_Button", &SoundOff_Button);
  f.Bind("RateUs_Panel", &RateUs_Panel);
  f.Bind("PrivacyPolicy_Panel_01", &PrivacyPolicy_Panel_01);
  f.Bind("PrivacyPolicy_Panel_02", &PrivacyPolicy_Panel_02);
  f.Bind("PopUp_Close_Sound", &PopUp_Close_Sound);
  f.Bind("Jiraffe_Walking_Sound", &Jiraffe_Walking_Sound);
  f.Bind("Swip_Sound", &Swip_Sound);
  f.Bind("Zoom_Sound", &Zoom_Sound);
  f.Bind("Giraffe_Sound", &Giraffe_Sound);
}

// Reports a control without its button or image as a scene error that names scene, object and
// field, before the handlers dereference those parts unchecked. The fields themselves must already
// be bound, since they are dereferenced here.
void MainMenu::Awake() {
  auto need = [this](bool ok, const std::string& field, const char* what) {
    if (ok) return;
    throw engine::SceneFileError("scene \"" + scene().name() + "\": object \"" + object().path() +
                                 "\": MainMenu: field \"" + field + "\": the object needs " + what);
  };
  need(Play_Button->object().button() != nullptr, "Play_Button", "a button");
  need(Setting_Button->object().button() != nullptr, "Setting_Button", "a button");
  need(Setting_Button->object().image() != nullptr, "Setting_Button", "a UI image");
  const std::pair<engine::Button*, const char*> side[] = {{RateUs_Button, "RateUs_Button"},
                                                          {MoreGame_Button, "MoreGame_Button"},
                                                          {PrivacyPolicy_Button, "PrivacyPolicy_Button"}};
  // These three are bound as buttons already, so only the image is checked; Disable_All_UI_Buttons
  // uses it without a null check.
  for (auto& [button, field] : side) need(button->owner->image() != nullptr, field, "a UI image");
}

// Awake has made sure that the button exists, so the reference is valid from then on.
engine::Button& MainMenu::PlayButton() const {
  return *Play_Button->object().button();
}

engine::GameObject& MainMenu::Giraffe() const {
  return Jiraffe->object();
}

// Setting_Button is bound as an animator, so its button is fetched through the object, while the
// other three are buttons themselves.
std::array<engine::Button*, 4> MainMenu::SideButtons() const {
  return {RateUs_Button, MoreGame_Button, PrivacyPolicy_Button, Setting_Button->object().button()};
}

// Callers activate the panel's object first and then start its default state here.
void MainMenu::OpenPopUp(engine::Animator& panel) {
  panel.EnableResetPlay(panel.default_state);
}

void MainMenu::OpenAddress(const std::string& url) {
  engine().platform().OpenUrl(url);
}

// ------------------------------------------------------------------ the start

void MainMenu::Start() {
  engine::Platform& platform = engine().platform();
  platform.SetSleepTimeout(-1);
  platform.SetMultiTouch(false);
  GuardedProgressionEvent(engine(), Progression::kStart, kStage);
  // The overlay's own writers keep the counter at 1 or below, so in a normal run it stays hidden here.
  Loading->SetActive(engine().prefs().GetInt(keys::kStartShowingAdsCounter) > 2);
  BlackScreen_FadeOut->SetActive(true);
  // The menu always starts with sound on, whatever was stored before.
  engine().prefs().SetInt(keys::kSoundOnOff, 0);
  // Stored flag, volume and icon have to agree, because the toggle looks only at the flag: 0 means
  // sound on, 1 means sound off.
  engine().SetListenerVolume(1);
  SoundOnOff_Button->image = SoundOn_Button->image;
  scene().tweens().Start(Bg_Sound->object(), engine::VolumeTo(0.5f, 2));
  // Counted from here, the giraffe sets off at 3 s and arrives at 5 s, and the play button starts
  // to rise at 6 s and is in place at 7 s.
  Invoke("Jiraffe_Walk_01", 3);
}

// ------------------------------------------------------------------ the giraffe and the play button

void MainMenu::Jiraffe_Walk_01() {
  Jiraffe->EnableResetPlay(kWalking);
  Jiraffe_Walking_Sound->Play();
  engine::TweenSystem& tweens = scene().tweens();
  // Growing and walking both take 2 s, so the giraffe has its full size on arrival; only the move
  // carries the follow-up steps.
  tweens.Start(Giraffe(), engine::ScaleTo({75, 75, 0}, 2));
  tweens.Start(Giraffe(), engine::LocalMoveTo(Jiraffe_1st_Position, 2).Then(*this, [this] {
    Jiraffe->EnableResetPlay(kTalking);
    Jiraffe_Walking_Sound->Stop();
    Giraffe_Button->SetInteractable(true);
    PlayButton().SetInteractable(true);
    Invoke("Disable_PlayButton_Mask", 1);
  }));
}

void MainMenu::Disable_PlayButton_Mask() {
  Swip_Sound->Play();
  // The clip stays on during the rise, so the part of the button still outside the slot remains
  // hidden. It comes off only on completion, when the pulse starts, so that the scaling is not cut
  // at the slot's edges.
  scene().tweens().Start(Play_Button->object(),
                         engine::LocalY(-30, 1).Ease(engine::Ease::kOutBack).Then(*this, [this] {
                           engine::TweenSystem& tweens = scene().tweens();
                           tweens.PlayConfigured(kPlayButtonScale);
                           Play_Button_Mask->SetClipping(false);
                           // The button's own pulse is looked up by its object id, the tweens that
                           // accompany it by the shared id above.
                           tweens.PlayConfigured(Play_Button->object().id());
                         }));
}

void MainMenu::Play_Button_Function() {
  Button_Sound->Play();
  // Locking play and the giraffe first keeps a second press or a giggle from interfering with the
  // walk-out.
  PlayButton().SetInteractable(false);
  Giraffe_Button->SetInteractable(false);
  for (engine::Button* b : SideButtons()) b->SetInteractable(false);
  for (engine::Button* b : SideButtons()) b->owner->SetActive(false);
  Disable_All_UI_Buttons();
  DebugLog(engine(), "Play Button Pressed");
  DoFading_items();
  // The delay of 0 starts the walk-out alongside the fades instead of after them.
  Invoke("Jiraffe_Walk_02", 0);
}

// Switches off the images' touch catching as well as the buttons. It is also an operation of its
// own, so it does not rely on Play_Button_Function having disabled the buttons before.
void MainMenu::Disable_All_UI_Buttons() {
  for (engine::Button* b : SideButtons()) {
    b->SetInteractable(false);
    b->owner->image()->raycast_target = false;
  }
}

void MainMenu::DoFading_items() {
  engine::TweenSystem& tweens = scene().tweens();
  tweens.Start(Play_Button_Small_Icon->object(), engine::ImageFade(0, 0.5f));
  tweens.Start(Play_Button->object(), engine::ImageFade(0, 0.5f));
  // Takes the clip off in case it is still on, which also puts back the recorded fill and touch
  // settings of the images below the mask.
  Play_Button_Mask->SetClipping(false);
  // The delay lets the two fades finish first. Counted from the press, the title lifts from 0.5 to
  // 1.5 s and the camera zooms from 1.5 to 2.5 s, while the giraffe reaches the door at about 2 s.
  tweens.Start(*Text_Holder,
               engine::LocalY(2100, 1).Delay(0.5f).Ease(engine::Ease::kOutBack).Then(*this, [this] {
                 Zoom_Sound->Play();
                 engine::TweenSystem& t = scene().tweens();
                 engine::GameObject& camera = MainCamera_Object->object();
                 // The narrower field of view enlarges the picture while the move, over the same
                 // second, brings the door into it.
                 t.Start(camera, engine::FovTo(25, 1));
                 t.Start(camera, engine::MoveTo({-3.5f, -17.5f, -10}, 1).Ease(engine::Ease::kOutBack));
               }));
}

// Each leg starts in the completion of the one before, so the positions are reached in order. The
// scale falls from 75 to 35 and then 17, which makes the giraffe seem to walk away into the
// distance.
void MainMenu::Jiraffe_Walk_02() {
  Jiraffe_Walking_Sound->Play();
  Jiraffe->EnableResetPlay(kWalking);
  engine::TweenSystem& tweens = scene().tweens();
  tweens.Start(Giraffe(), engine::ScaleTo({35, 35, 0}, 2));
  tweens.Start(Giraffe(), engine::LocalMoveTo(Jiraffe_2nd_Position, 2).Then(*this, [this] {
    engine::TweenSystem& t = scene().tweens();
    t.Start(*Door_Left, engine::LocalX(-85, 1));  // the door opens
    // The door takes 1 s and this leg 2 s, so the door is fully open when the giraffe is halfway
    // through in time.
    t.Start(Giraffe(), engine::ScaleTo({17, 17, 0}, 2));
    t.Start(Giraffe(), engine::LocalMoveTo(Jiraffe_3rd_Position, 2).Then(*this, [this] {
      // Behind the door the giraffe turns round (mirrored) and talks once more.
      Giraffe().local_scale = {-17, 17, 0};
      Jiraffe->EnableResetPlay(kTalking);
      Jiraffe_Walking_Sound->Stop();
      BlackScreen_FadeIn->SetActive(true);
      // Gives the black cover time before the scene changes: 2 s + 2 s + 0.75 s makes 4.75 s from
      // the start of the walk-out.
      Invoke("Switch_Scene", 0.75f);
    }));
  }));
}

void MainMenu::Switch_Scene() {
  // Matches the start event sent in Start, under the same stage name.
  GuardedProgressionEvent(engine(), Progression::kComplete, kStage);
  scene().tweens().Start(Bg_Sound->object(), engine::VolumeTo(0, 1));
  engine().LoadScene(scenes::kSelection);
}

void MainMenu::Giraffe_Tapping_Button() {
  // Play must stay locked during the giggle: otherwise a press could start the walk-out while
  // Giraffe_Standing_Position is still pending, and that would make the buttons pressable again
  // and replace the walking animation.
  PlayButton().SetInteractable(false);
  Giraffe_Button->SetInteractable(false);
  Jiraffe->EnableResetPlay(kGiggling);
  Giraffe_Sound->Play();
  Invoke("Giraffe_Standing_Position", 1.5f);
}

void MainMenu::Giraffe_Standing_Position() {
  PlayButton().SetInteractable(true);
  Giraffe_Button->SetInteractable(true);
  Jiraffe->EnableResetPlay(kTalking);
}

// ------------------------------------------------------------------ the side buttons

void MainMenu::Settings_Button_Clicked() {
  Button_Sound->Play();
  engine::Prefs& prefs = engine().prefs();
  const char* state = nullptr;
  // The flag holds 0 for a closed group and 1 for an open one, and is flipped together with the
  // choice of animation. With any other value only the button sound plays, and the return keeps a
  // null state from reaching the animator.
  switch (prefs.GetInt(keys::kSettingButtonClicked)) {
    case 0:
      state = kSettingsOpen;
      prefs.SetInt(keys::kSettingButtonClicked, 1);
      break;
    case 1:
      state = kSettingsClose;
      prefs.SetInt(keys::kSettingButtonClicked, 0);
      break;
    default:
      return;
  }
  Setting_Button->EnableResetPlay(state);
}

void MainMenu::SoundOnOff_Button_Func() {
  engine::Prefs& prefs = engine().prefs();
  // The flag read here is the state before the press, so case 0 turns the sound off. The toggle
  // takes its picture from SoundOn_Button or SoundOff_Button, which serve this class only as
  // sources of the images. Any other value changes nothing.
  switch (prefs.GetInt(keys::kSoundOnOff)) {
    case 0:
      engine().SetListenerVolume(0);
      prefs.SetInt(keys::kSoundOnOff, 1);
      SoundOnOff_Button->image = SoundOff_Button->image;
      break;
    case 1:
      engine().SetListenerVolume(1);
      prefs.SetInt(keys::kSoundOnOff, 0);
      SoundOnOff_Button->image = SoundOn_Button->image;
      break;
    default:
      break;
  }
}

// While this panel is up the big banner replaces the normal one; Rate_Us_Link and Rate_Us_Close
// swap them back.
void MainMenu::Rate_Us_Panel_Open() {
  ShowBigBannnerAll(engine());
  HideBannerAll(engine());
  PopUp_Open_Sound->Play();
  RateUs_Panel->object().SetActive(true);
  OpenPopUp(*RateUs_Panel);
}

void MainMenu::Rate_Us_Link() {
  Button_Sound->Play();
  RateUs_Panel->object().SetActive(false);
  HideBigBannnerAll(engine());
  ShowBannerAll(engine());
  // The half second lets the button sound play and the panel disappear before the address opens.
  Invoke("Rate_Us_Link_Post", 0.5f);
}

void MainMenu::Rate_Us_Link_Post() {
  OpenAddress(Settings(engine()).store_url);
}

// Only swaps the banners back; the panel's object is not touched here.
void MainMenu::Rate_Us_Close() {
  HideBigBannnerAll(engine());
  ShowBannerAll(engine());
}

void MainMenu::More_Game_Link() {
  Button_Sound->Play();
  Invoke("More_Game_Link_Post", 0.5f);
}

void MainMenu::More_Game_Link_Post() {
  OpenAddress(Settings(engine()).developer_url);
}

// Any non-zero stored value counts as accepted. Both panels are set from the same flag, so exactly
// one of them is active, and that one is animated.
void MainMenu::PrivacyPolicy_Open() {
  PopUp_Open_Sound->Play();
  const bool accepted = engine().prefs().GetInt(keys::kPrivacyPolicyAccepted) != 0;
  PrivacyPolicy_Panel_01->object().SetActive(!accepted);
  PrivacyPolicy_Panel_02->object().SetActive(accepted);
  OpenPopUp(accepted ? *PrivacyPolicy_Panel_02 : *PrivacyPolicy_Panel_01);
  // No banner is shown while a privacy pop-up is up.
  HideBigBannnerAll(engine());
  HideBannerAll(engine());
}

// Storing the flag makes PrivacyPolicy_Open choose the second panel from the next time on. Only
// the first panel is closed, since it is the one shown before acceptance.
void MainMenu::PrivacyPolicy_Accepted() {
  engine().prefs().SetInt(keys::kPrivacyPolicyAccepted, 1);
  PopUp_Close_Sound->Play();
  PrivacyPolicy_Panel_01->object().SetActive(false);
  HideBigBannnerAll(engine());
  ShowBannerAll(engine());
}

// Following the link neither stores the acceptance nor deactivates a panel. The banners change at
// once, while the address opens half a second later.
void MainMenu::PrivacyPolicy_Link() {
  Button_Sound->Play();
  Invoke("PrivacyPolicy_Link_Post", 0.5f);
  HideBigBannnerAll(engine());
  ShowBannerAll(engine());
}

void MainMenu::PrivacyPolicy_Link_Post() {
  OpenAddress(Settings(engine()).privacy_url);
}

// Takes the same steps as PrivacyPolicy_Link under an operation name of its own, so a change to
// one usually belongs in both.
void MainMenu::PrivacyPolicy_Link_JustVisit() {
  Button_Sound->Play();
  Invoke("PrivacyPolicy_Link_JustVisit_Post", 0.5f);
  HideBigBannnerAll(engine());
  ShowBannerAll(engine());
}

void MainMenu::PrivacyPolicy_Link_JustVisit_Post() {
  OpenAddress(Settings(engine()).privacy_url);
}

// ------------------------------------------------------------------ vibration

void MainMenu::Vibration_Single() {
  engine().platform().Vibrate(60);
}

// pattern_values has no Bind in DeclareFields, so its six entries of 40 ms, 240 ms in all, apply
// unless C++ code changes them.
void MainMenu::Vibration_Repeate() {
  engine().platform().VibratePattern(pattern_values, 100);
}

void MainMenu::Vibration_Cancel() {
  engine().platform().CancelVibration();
}

}  // namespace menu
