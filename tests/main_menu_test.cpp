// The main menu on its real scene file, on game time, through real taps: the walk-in and the play
// button's rise, the play press and its 4.75 s road to the patients' room, the giraffe tap, the pause
// over the walk-out, the sound toggle, the settings group, the pop-ups and the addresses they open.

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "engine/animator.h"
#include "engine/audio.h"
#include "engine/object.h"
#include "engine/prefs.h"
#include "game_support.h"
#include "shell/prefs_keys.h"
#include "shell/settings.h"
#include "support.h"

namespace {

using testing_support::Game;
using testing_support::TempDir;
namespace keys = shell::keys;

constexpr double kFrame = Game::kDt + 1e-6;

// The real menu, with an empty scene standing in for the patients' room: what is measured is the menu's
// own road, whatever state the next scene is in.
struct Menu : Game {
  TempDir dir{"main_menu_test"};

  explicit Menu(engine::EngineConfig config = {}) : Game(std::move(config)) {
    const std::string empty = (dir.path / "selection.json").string();
    std::ofstream(empty) << R"({"objects": []})";
    engine.AddSceneFile("Selection", empty);
  }
  bool Pressable(const std::string& path) { return Find(path).button()->interactable(); }
  double Now() { return scene().now(); }
  /// Unscaled time of the first record of `kind` whose `key` is `value`; -1 if none.
  double FirstT(const std::string& kind, const std::string& key, const std::string& value) {
    for (const engine::TraceEvent* e : engine.trace().OfKind(kind))
      if (e->Text(key) == value) return e->stamp.t;
    return -1;
  }
  /// Loads the menu and waits until the play button has risen and pulses.
  void ToIdle() {
    Load("MainMenu");
    RunToGameTime(7.2);
  }
  /// Opens the settings group and waits for its animation to end.
  void OpenSettings() {
    Tap("Setting_Button");
    Run(0.7);
  }
  std::vector<std::string> Urls() { return engine.recording_platform()->urls; }
};

// Entering: play and the giraffe wait, disabled, until the walk-in ends at 5 s; the play button waits
// hidden and untouchable below its slot, rises at 6 s, and from 7 s pulses in its slot, unclipped.
TEST(MainMenuTest, PlayAndTheGiraffeWaitForTheWalkInThenPlayRisesAndPulses) {
  Menu m;
  m.Load("MainMenu");
  m.RunToGameTime(4.9);
  EXPECT_FALSE(m.Pressable("Play_Button"));
  EXPECT_FALSE(m.Pressable("Giraffe_Button"));
  m.RunToGameTime(5.0 + kFrame);
  EXPECT_TRUE(m.Pressable("Play_Button"));
  EXPECT_TRUE(m.Pressable("Giraffe_Button"));
  EXPECT_EQ(m.Find("Jiraffe").animator()->current_state(), "Zarafa_Talking_Anim");
  const engine::Vec3 at = m.Find("Jiraffe").local_position;
  EXPECT_NEAR(at.x, 4.2, 1e-4);
  EXPECT_NEAR(at.y, -20.3, 1e-4);
  EXPECT_NEAR(m.Find("Jiraffe").local_scale.x, 75, 1e-3);

  // Below its slot it shows nothing and catches no touch, though it is pressable.
  const engine::UIImage& play = *m.Find("Play_Button").image();
  EXPECT_EQ(play.fill_amount, 0);
  EXPECT_FALSE(play.raycast_target);
  m.RunToGameTime(6.1);  // rising: its top is out of the slot, the rest still below
  EXPECT_EQ(play.fill_method, engine::FillMethod::kVertical);
  EXPECT_GT(play.fill_amount, 0.1);
  EXPECT_LT(play.fill_amount, 0.9);
  EXPECT_TRUE(play.raycast_target);
  m.RunToGameTime(7.2);
  EXPECT_NEAR(m.Find("Play_Button").local_position.y, -30, 1e-4);
  EXPECT_EQ(play.fill_method, engine::FillMethod::kNone);
  EXPECT_TRUE(play.raycast_target);
  // Both configured tweens run: the button's own pulse and the small icon's.
  const float button_scale = m.Find("Play_Button").local_scale.x;
  const float icon_scale = m.Find("Play_Button_Small_Icon").local_scale.x;
  m.Run(0.2);
  EXPECT_NE(m.Find("Play_Button").local_scale.x, button_scale);
  EXPECT_NE(m.Find("Play_Button_Small_Icon").local_scale.x, icon_scale);
}

// Play: the side buttons go at once (the sound toggle stays), the play button fades, the title lifts,
// the camera zooms to the door, the giraffe walks out through it, and "Selection" loads 4.75 s after
// the press, with the start and end events of the menu.
TEST(MainMenuTest, PlayLeadsToTheSelectionScene4Point75SecondsAfterThePress) {
  Menu m;
  m.ToIdle();
  m.OpenSettings();
  m.Tap("Play_Button");
  const double pressed = m.FirstT("press", "name", "Play_Button");
  ASSERT_GT(pressed, 0);
  const double st = m.Now();
  for (const char* side : {"Setting_Button", "RateUs_Button", "MoreGame_Button", "PrivacyPolicy_Button"})
    EXPECT_FALSE(m.Active(side)) << side;
  EXPECT_FALSE(m.Pressable("Play_Button"));
  EXPECT_FALSE(m.Pressable("Giraffe_Button"));
  EXPECT_TRUE(m.Active("SoundOnOff_Button"));
  EXPECT_TRUE(m.Pressable("SoundOnOff_Button"));

  m.RunToGameTime(st + 2.6);  // the zoom is over
  const engine::GameObject& camera = m.Find("Main Camera");
  EXPECT_NEAR(camera.camera()->field_of_view, 25, 1e-3);
  EXPECT_NEAR(camera.position().x, -3.5, 1e-3);
  EXPECT_NEAR(camera.position().y, -17.5, 1e-3);
  EXPECT_NEAR(m.Find("Text_Holder").local_position.y, 2100, 1e-2);
  EXPECT_EQ(m.Find("Play_Button").image()->color.a, 0);

  m.RunToGameTime(st + 4.1);  // behind the open door, turned round; the black cover comes
  EXPECT_NEAR(m.Find("Door_Left").local_position.x, -85, 1e-3);
  const engine::GameObject& giraffe = m.Find("Jiraffe");
  EXPECT_NEAR(giraffe.local_position.x, -3.95, 1e-4);
  EXPECT_EQ(giraffe.local_scale.x, -17);
  EXPECT_EQ(giraffe.local_scale.y, 17);
  EXPECT_TRUE(m.Active("BlackScreen_FadeIn"));
  EXPECT_EQ(m.scene_name(), "MainMenu");

  m.RunUntil([&] { return m.scene_name() == "Selection"; }, 2);
  ASSERT_EQ(m.scene_name(), "Selection");
  EXPECT_NEAR(m.FirstT("scene_load", "name", "Selection") - pressed, 4.75, kFrame);
  EXPECT_EQ(m.Analytics("progression"), (std::vector<std::string>{"1:MainMenu", "2:MainMenu"}));
}

// The back key during the walk-out: half a second later the walk, the zoom and the pending switch
// stand still, for as long as the panel is up; cancelled, they go on from where they stood.
TEST(MainMenuTest, TheBackKeyDuringTheWalkOutHoldsEverythingUntilCancelled) {
  Menu m;
  m.ToIdle();
  m.Tap("Play_Button");
  const double st = m.Now();
  m.RunToGameTime(st + 1.4);
  m.Back();
  m.Run(0.6);  // paused now: in the middle of the zoom and of the walk to the door
  ASSERT_EQ(m.engine.time_scale(), 0);
  const double held_at = m.Now();
  const engine::Vec3 giraffe = m.Find("Jiraffe").local_position;
  const engine::Vec3 camera = m.Find("Main Camera").position();
  const float fov = m.Find("Main Camera").camera()->field_of_view;
  EXPECT_GT(fov, 25);
  EXPECT_LT(fov, 60);

  m.Run(6);  // longer than the switch had left
  EXPECT_EQ(m.scene_name(), "MainMenu");
  EXPECT_EQ(m.Now(), held_at);
  EXPECT_EQ(m.Find("Jiraffe").local_position.x, giraffe.x);
  EXPECT_EQ(m.Find("Main Camera").position().y, camera.y);
  EXPECT_EQ(m.Find("Main Camera").camera()->field_of_view, fov);

  m.Tap("Exit_No_Button");
  EXPECT_EQ(m.engine.time_scale(), 1);
  const double cancelled = m.engine.unscaled_time();
  m.RunUntil([&] { return m.scene_name() == "Selection"; }, 5);
  ASSERT_EQ(m.scene_name(), "Selection");
  EXPECT_NEAR(m.engine.unscaled_time() - cancelled, st + 4.75 - held_at, 2 * kFrame);
}

// A giraffe tap: the giraffe giggles, and play (and the giraffe) cannot be pressed for 1.5 s.
// The giraffe's footsteps sound only while it walks: in from 3 s to 5 s, and out from the play press
// until it stands behind the door 4 s later.
TEST(MainMenuTest, TheGiraffesWalkSoundStopsWhenEachWalkEnds) {
  Menu m;
  m.ToIdle();
  m.Tap("Play_Button");
  const double pressed = m.FirstT("press", "name", "Play_Button");
  m.RunUntil([&] { return m.scene_name() == "Selection"; }, 6);
  std::vector<std::pair<std::string, double>> walk;
  for (const engine::TraceEvent* e : m.engine.trace().OfKind("sound"))
    if (e->Text("name") == "Jiraffe_Walking_Sound") walk.push_back({e->Text("action"), e->stamp.t});
  ASSERT_EQ(walk.size(), 4u);
  const std::pair<const char*, double> expected[] = {
      {"play", 3}, {"stop", 5}, {"play", pressed}, {"stop", pressed + 4}};
  for (size_t i = 0; i < walk.size(); ++i) {
    EXPECT_EQ(walk[i].first, expected[i].first) << i;
    EXPECT_NEAR(walk[i].second, expected[i].second, 1e-3) << i;
  }
}

TEST(MainMenuTest, AGiraffeTapMakesPlayUnusableForOneAndAHalfSeconds) {
  Menu m;
  m.ToIdle();
  m.Tap("Giraffe_Button");
  const double tapped = m.FirstAt("press", "name", "Giraffe_Button");
  ASSERT_GT(tapped, 0);
  EXPECT_EQ(m.Find("Jiraffe").animator()->current_state(), "sampleanimation");
  EXPECT_GE(m.FirstAt("sound", "name", "Giraffe_Sound"), 0);
  m.RunToGameTime(tapped + 1.4);
  m.Tap("Play_Button");
  EXPECT_EQ(m.FirstAt("press", "name", "Play_Button"), -1);
  m.RunToGameTime(tapped + 1.5 - Game::kDt);  // the last frame before the end
  EXPECT_FALSE(m.Pressable("Play_Button"));
  EXPECT_FALSE(m.Pressable("Giraffe_Button"));
  m.RunToGameTime(tapped + 1.5 + kFrame);
  EXPECT_TRUE(m.Pressable("Play_Button"));
  EXPECT_TRUE(m.Pressable("Giraffe_Button"));
  EXPECT_EQ(m.Find("Jiraffe").animator()->current_state(), "Zarafa_Talking_Anim");
  m.Tap("Play_Button");
  EXPECT_GT(m.FirstAt("press", "name", "Play_Button"), 0);
}

// Sound: on at every start whatever was stored; the toggle switches it off and on again. Cancelling an
// exit panel makes the game audible again while the toggle still shows off; confirming leaves the game.
TEST(MainMenuTest, SoundStartsOnAndTheToggleSwitchesItOffAndOn) {
  Menu m;
  engine::Prefs& prefs = m.engine.prefs();
  prefs.SetInt(keys::kSoundOnOff, 1);
  m.Load("MainMenu");
  const std::string on = m.Find("SoundOn_Button").image()->image;
  const std::string off = m.Find("SoundOff_Button").image()->image;
  const engine::UIImage& toggle = *m.Find("SoundOnOff_Button").image();
  EXPECT_EQ(prefs.GetInt(keys::kSoundOnOff), 0);
  EXPECT_EQ(m.engine.listener_volume(), 1);
  EXPECT_EQ(toggle.image, on);

  m.Tap("SoundOnOff_Button");
  EXPECT_EQ(prefs.GetInt(keys::kSoundOnOff), 1);
  EXPECT_EQ(m.engine.listener_volume(), 0);
  EXPECT_EQ(toggle.image, off);
  m.Tap("SoundOnOff_Button");
  EXPECT_EQ(prefs.GetInt(keys::kSoundOnOff), 0);
  EXPECT_EQ(m.engine.listener_volume(), 1);
  EXPECT_EQ(toggle.image, on);

  m.Tap("SoundOnOff_Button");
  m.Back();
  m.Run(0.6);
  m.Tap("Exit_No_Button");
  EXPECT_EQ(m.engine.listener_volume(), 1);
  EXPECT_EQ(prefs.GetInt(keys::kSoundOnOff), 1);
  EXPECT_EQ(toggle.image, off);

  m.Back();
  m.Tap("Exit_Yes_Button");
  EXPECT_TRUE(m.engine.quit_requested());
  EXPECT_EQ(m.Analytics("named"), std::vector<std::string>{"MainMenu_Exit"});
}

// The settings button opens the group when it is closed and closes it when it is open, by the stored
// value, which outlives the menu within a run; a value of neither kind does nothing.
TEST(MainMenuTest, TheSettingsButtonFollowsTheStoredState) {
  struct Case {
    int stored;
    const char* first_state;  // nullptr: nothing plays
    int after;
  };
  const Case cases[] = {
      {0, "Settings_Button_Animations", 1},
      {1, "Settings_Button_Animations_Reverse", 0},
      {7, nullptr, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    Menu m;
    m.engine.prefs().SetInt(keys::kSettingButtonClicked, c.stored);
    m.Load("MainMenu");
    m.Tap("Setting_Button");
    EXPECT_EQ(m.Find("Setting_Button").animator()->current_state(), c.first_state ? c.first_state : "");
    EXPECT_EQ(m.engine.prefs().GetInt(keys::kSettingButtonClicked), c.after);
  }
  // Opened, the three side buttons stand shown and pressable below the gear; closed, they are gone.
  Menu m;
  m.Load("MainMenu");
  m.OpenSettings();
  for (const char* side : {"RateUs_Button", "MoreGame_Button", "PrivacyPolicy_Button"}) {
    EXPECT_TRUE(m.Active(side)) << side;
    EXPECT_LT(m.Find(side).local_position.y, -100) << side;
  }
  m.OpenSettings();
  for (const char* side : {"RateUs_Button", "MoreGame_Button", "PrivacyPolicy_Button"})
    EXPECT_FALSE(m.Active(side)) << side;
}

// Rate us and more games open the addresses of the settings, half a second after the press.
TEST(MainMenuTest, RateUsAndMoreGamesOpenTheirAddressesHalfASecondLater) {
  Menu m;
  shell::Settings(m.engine).store_url = "https://store.test/game";
  shell::Settings(m.engine).developer_url = "https://store.test/maker";
  m.Load("MainMenu");
  m.OpenSettings();
  m.Tap("RateUs_Button");
  EXPECT_TRUE(m.Active("RateUs_Panel"));
  m.Run(0.4);
  EXPECT_EQ(m.Find("Canvas/RateUs_Panel/Board").local_scale.x, 1) << "the pop-up's opening animation ran";
  m.Tap("Rate_Button");
  EXPECT_TRUE(m.Gate().open());
  EXPECT_TRUE(m.Active("RateUs_Panel")) << "nothing happens before the grown-up gate is passed";
  m.PassGate();
  EXPECT_FALSE(m.Active("RateUs_Panel"));
  m.Run(0.4);
  EXPECT_TRUE(m.Urls().empty());
  m.Run(0.15);
  EXPECT_EQ(m.Urls(), std::vector<std::string>{"https://store.test/game"});

  m.Tap("RateUs_Button");
  m.Tap("RateUs_Close_Button");
  EXPECT_FALSE(m.Active("RateUs_Panel"));
  m.Tap("MoreGame_Button");
  m.PassGate();
  m.Run(0.6);
  EXPECT_EQ(m.Urls(), (std::vector<std::string>{"https://store.test/game", "https://store.test/maker"}));
  std::vector<std::string> ads;
  for (auto* e : m.engine.trace().OfKind("ads")) ads.push_back(e->Text("call"));
  EXPECT_EQ(ads, (std::vector<std::string>{"ShowBigBannnerAll", "HideBannerAll", "HideBigBannnerAll",
                                           "ShowBannerAll", "ShowBigBannnerAll", "HideBannerAll",
                                           "HideBigBannnerAll", "ShowBannerAll"}));
}

// The privacy button shows the first pop-up until the policy is accepted and the second one from then
// on, also in a later run of the game; both links open the privacy page of the settings.
TEST(MainMenuTest, ThePrivacyPopUpFollowsAcceptanceAcrossRuns) {
  TempDir data("main_menu_prefs");
  engine::EngineConfig config;
  config.data_dir = data.path.string();
  const std::string page = "https://privacy.test/policy";
  {
    Menu m(config);
    shell::Settings(m.engine).privacy_url = page;
    m.Load("MainMenu");
    m.OpenSettings();
    m.Tap("PrivacyPolicy_Button");
    EXPECT_TRUE(m.Active("PrivacyPolicy_Panel_01"));
    EXPECT_FALSE(m.Active("PrivacyPolicy_Panel_02"));
    m.Tap("Policy_Link_Button");
    m.PassGate();
    m.Run(0.6);
    EXPECT_EQ(m.Urls(), std::vector<std::string>{page});
    EXPECT_TRUE(m.Active("PrivacyPolicy_Panel_01")) << "the link leaves the pop-up open";
    m.Tap("Accept_Button");
    EXPECT_FALSE(m.Active("PrivacyPolicy_Panel_01"));
    EXPECT_EQ(m.engine.prefs().GetInt(keys::kPrivacyPolicyAccepted), 1);
    m.Tap("PrivacyPolicy_Button");
    EXPECT_FALSE(m.Active("PrivacyPolicy_Panel_01"));
    EXPECT_TRUE(m.Active("PrivacyPolicy_Panel_02"));
  }
  // A later run of the game, from its launch.
  Menu later(config);
  shell::Settings(later.engine).privacy_url = page;
  later.Load("Splash");
  ASSERT_TRUE(later.RunUntil([&] { return later.scene_name() == "MainMenu"; }, 5));
  later.OpenSettings();
  later.Tap("PrivacyPolicy_Button");
  EXPECT_FALSE(later.Active("PrivacyPolicy_Panel_01"));
  EXPECT_TRUE(later.Active("PrivacyPolicy_Panel_02"));
  later.Tap("Policy_Visit_Button");
  later.PassGate();
  later.Run(0.6);
  EXPECT_EQ(later.Urls(), std::vector<std::string>{page});
  later.Tap("Privacy_Close_Button");
  EXPECT_FALSE(later.Active("PrivacyPolicy_Panel_02"));
  EXPECT_TRUE(later.Pressable("PrivacyPolicy_Button"));
}

// Whichever privacy pop-up opens, its board grows in: from a fifth of its size past full size at
// 0.18 s and settled at 0.3 s, again at every opening; once accepted it is the second pop-up's board.
TEST(MainMenuTest, EachPrivacyPopUpOpensWithItsGrowingBoardEveryTime) {
  Menu m;
  m.Load("MainMenu");
  m.OpenSettings();
  auto open_and_watch = [&](const std::string& panel) {
    SCOPED_TRACE(panel);
    m.Tap("PrivacyPolicy_Button");
    ASSERT_TRUE(m.Active(panel));
    const double opened = m.Now() - Game::kDt;  // the release frame ran the opening
    const engine::GameObject& board = m.Find("Canvas/" + panel + "/Board");
    EXPECT_LT(board.local_scale.x, 0.5f) << "it starts small";
    m.RunToGameTime(opened + 0.18);
    EXPECT_NEAR(board.local_scale.x, 1.08f, 0.02f);
    m.RunToGameTime(opened + 0.45);
    EXPECT_FLOAT_EQ(board.local_scale.x, 1);
  };
  open_and_watch("PrivacyPolicy_Panel_01");
  m.Tap("Accept_Button");
  ASSERT_FALSE(m.Active("PrivacyPolicy_Panel_01"));
  for (int opening = 0; opening < 2; ++opening) {
    open_and_watch("PrivacyPolicy_Panel_02");
    m.Tap("Privacy_Close_Button");
    ASSERT_FALSE(m.Active("PrivacyPolicy_Panel_02"));
  }
}

// The loading overlay shows at the start only when its counter is above 2.
TEST(MainMenuTest, TheLoadingOverlayShowsOnlyAboveACounterOfTwo) {
  for (int counter : {0, 1, 2, 3, 9}) {
    Menu m;
    m.engine.prefs().SetInt(keys::kStartShowingAdsCounter, counter);
    m.Load("MainMenu");
    EXPECT_EQ(m.Active("Loading"), counter > 2) << counter;
  }
}

}  // namespace
