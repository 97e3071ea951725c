// The scene flow and the conventions every scene shares, on the real scene files: the splash, the
// exit and home panels with the pause, the flow variant's roads, the settings and the guarded calls.

#include <gtest/gtest.h>

#include <fstream>
#include <optional>

#include "autoplay/autoplay.h"
#include "engine/components.h"
#include "engine/object.h"
#include "engine/prefs.h"
#include "engine/scene_file.h"
#include "game_support.h"
#include "shell/prefs_keys.h"
#include "shell/scene_controller.h"
#include "shell/scene_flow.h"
#include "shell/service_hooks.h"
#include "shell/settings.h"
#include "support.h"

namespace {

using testing_support::Game;
using testing_support::TempDir;
namespace keys = shell::keys;

shell::SceneController& ControllerOf(Game& g) {
  shell::SceneController* found = nullptr;
  g.scene().VisitInOrder([&](engine::GameObject& o) {
    for (auto& b : o.behaviours())
      if (auto* c = dynamic_cast<shell::SceneController*>(b.get())) found = c;
  });
  if (!found) throw std::runtime_error("no controller in " + g.scene_name());
  return *found;
}

TEST(SplashTest, MakesTheLaunchSettingsAndLoadsTheMenuAt3Point5Seconds) {
  Game g;
  g.engine.prefs().SetInt(keys::kStartShowingAdsCounter, 5);
  g.engine.prefs().SetInt(keys::kSettingButtonClicked, 1);
  g.engine.platform().SetDebugLog(true);
  g.Load("Splash");
  auto* platform = g.engine.recording_platform();
  EXPECT_EQ(platform->sleep_timeout, -1);
  EXPECT_FALSE(platform->multi_touch);
  EXPECT_EQ(platform->target_frame_rate, 60);
  EXPECT_FALSE(platform->debug_log());
  EXPECT_EQ(g.engine.prefs().GetInt(keys::kStartShowingAdsCounter), 0);
  EXPECT_EQ(g.engine.prefs().GetInt(keys::kSettingButtonClicked), 0);
  g.RunUntil([&] { return g.scene_name() == "MainMenu"; }, 5);
  ASSERT_EQ(g.scene_name(), "MainMenu");
  EXPECT_NEAR(g.engine.unscaled_time(), 3.5, 1.0 / 60 + 1e-6);
}

// The exit panel's three states: closed, open (pause pending), open and paused 0.5 s after the latest
// opening; cancel returns to closed with time and sound back.
TEST(ExitPanelTest, OpensOnTheBackKeyAndPausesHalfASecondAfterTheLatestOpening) {
  Game g;
  g.Load("Selection");
  auto& c = ControllerOf(g);
  g.Back();
  EXPECT_FALSE(c.exit_panel_bool);
  EXPECT_TRUE(g.Active("Exit_Panel"));
  g.Back();  // while open: nothing
  g.Run(0.3);
  EXPECT_EQ(g.engine.time_scale(), 1);
  // Cancelled within 0.5 s: no pause follows.
  g.Tap("Exit_No_Button");
  EXPECT_FALSE(g.Active("Exit_Panel"));
  EXPECT_TRUE(c.exit_panel_bool);
  g.Run(1);
  EXPECT_EQ(g.engine.time_scale(), 1);
  EXPECT_EQ(g.engine.listener_volume(), 1);

  // Reopened: the pause comes 0.5 s after this opening, with the volume.
  g.Back();
  const double opened = g.engine.unscaled_time();
  g.RunUntil([&] { return g.engine.time_scale() == 0; }, 2);
  EXPECT_NEAR(g.engine.unscaled_time() - opened, 0.5, 1.0 / 60 + 1e-6);
  EXPECT_EQ(g.engine.listener_volume(), 0);
  g.Tap("Exit_No_Button");
  EXPECT_EQ(g.engine.time_scale(), 1);
  EXPECT_EQ(g.engine.listener_volume(), 1);
  g.Back();
  EXPECT_TRUE(g.Active("Exit_Panel"));

  // The panel asks for the large banner in place of the standard ones, and back on cancel.
  std::vector<std::string> calls;
  for (auto* e : g.engine.trace().OfKind("ads")) calls.push_back(e->Text("call"));
  ASSERT_GE(calls.size(), 4u);
  EXPECT_EQ(
      std::vector<std::string>(calls.begin(), calls.begin() + 4),
      (std::vector<std::string>{"ShowBigBannnerAll", "HideBannerAll", "HideBigBannnerAll", "ShowBannerAll"}));
}

TEST(ExitPanelTest, ConfirmSendsTheExitEventAndQuits) {
  Game g;
  g.Load("GamePlay Piggy");
  g.Back();
  g.Tap("Exit_Yes_Button");
  EXPECT_TRUE(g.engine.quit_requested());
  EXPECT_EQ(g.Analytics("named"), std::vector<std::string>{"GamePlay_Piggy_Exit"});
}

// The home panel pauses 0.5 s after it opens; the back key opens the exit panel over it, and the pause
// then comes 0.5 s after the exit panel opened.
TEST(HomePanelTest, TheBackKeyOverTheHomePanelMovesThePause) {
  Game g;
  g.Load("GamePlay Squirrel");
  g.Tap("Home_Button");
  EXPECT_TRUE(g.Active("Home_Panel"));
  g.Run(0.3);
  g.Back();
  const double exit_opened = g.engine.unscaled_time();
  EXPECT_TRUE(g.Active("Exit_Panel"));
  g.RunUntil([&] { return g.engine.time_scale() == 0; }, 2);
  EXPECT_NEAR(g.engine.unscaled_time() - exit_opened, 0.5, 1.0 / 60 + 1e-6);
}

TEST(HomePanelTest, ConfirmLeavesForTheClinicWithoutMarkingThePatientPlayed) {
  Game g;
  g.Load("GamePlay Pinguin");
  g.Run(1);
  g.Tap("Home_Button");
  g.Run(1);  // paused by now
  ASSERT_EQ(g.engine.time_scale(), 0);
  g.Tap("Home_Yes_Button");
  g.RunUntil([&] { return g.scene_name() == "Selection"; }, 2);
  ASSERT_EQ(g.scene_name(), "Selection");
  EXPECT_EQ(g.engine.time_scale(), 1);
  EXPECT_EQ(g.Analytics("named"), (std::vector<std::string>{"GamePlay_Pinguin_Back"}));
  EXPECT_EQ(g.Analytics("design"), (std::vector<std::string>{"PinguinGamePlayBackButton"}));
  for (shell::Patient p : shell::kPatients) EXPECT_EQ(g.engine.prefs().GetInt(shell::Info(p).played_key), 0);
}

// In every scene, the exit and home panels are drawn and take touches over every other full-screen
// image (covers, pop-ups, overlays) even with all of them showing at once.
TEST(PanelOverCoverTest, InEveryScenePanelsAreOverEveryFullScreenImage) {
  Game g;
  int panels = 0;
  for (const std::string& name : g.engine.scene_names()) {
    g.Load(name);
    g.engine.Step(Game::kDt);
    for (const char* panel_name : {"Exit_Panel", "Home_Panel"}) {
      engine::GameObject* panel = nullptr;
      std::vector<engine::GameObject*> full_screen;
      g.scene().VisitInOrder([&](engine::GameObject& o) {
        if (o.name() == panel_name) panel = &o;
        float r[4];
        const engine::Engine::ScreenArea v = g.engine.game_view();
        if (o.image() && o.image()->raycast_target && g.engine.ScreenRectOf(o, r) && r[2] >= v.w &&
            r[3] >= v.h)
          full_screen.push_back(&o);
      });
      if (!panel) continue;
      SCOPED_TRACE(name + ": " + panel_name);
      ++panels;
      for (engine::GameObject* o : full_screen) {
        if (o->name() == "Exit_Panel" || o->name() == "Home_Panel") continue;  // the other panel
        if (o->name() == "Grown_Up_Gate") continue;  // it stands over every panel, as it should
        for (engine::GameObject* up = o; up; up = up->parent()) up->SetActive(true);
        if (o->image()) o->image()->enabled = true;
      }
      for (engine::GameObject* up = panel; up; up = up->parent()) up->SetActive(true);
      for (engine::GameObject* button : panel->children()) {
        if (!button->button()) continue;
        const engine::Engine::PressHit hit = g.engine.HitAt(engine::ScreenPointOf(g.engine, *button));
        EXPECT_EQ(hit.button, button->button())
            << button->name() << " under " << (hit.ui ? hit.ui->path() : std::string("nothing"));
      }
      panel->SetActive(false);
    }
  }
  EXPECT_GE(panels, 13)
      << "an exit panel in each scene but the splash and the demo, a home panel in each treatment";
}

// A panel opened in the last moments before a scene's black cover shows stays over the cover: its
// buttons take the touch, cancel lifts the pause, and the scene then ends as it would have. Every scene
// with a cover, played by the autoplay player; the panel opens 0.3 s before the cover (or as the scene
// starts, for a cover that shows from the start), so the cover shows while the pause is still pending.
TEST(PanelOverCoverTest, APanelOpenedJustBeforeTheCoverIsCancelledAndTheSceneEndsAsItWouldHave) {
  struct Case {
    const char* scene;
    const char* cover;
    bool home;  // the home panel (else the back key's exit panel)
  } cases[] = {
      {"GamePlay Pinguin", "BlackImage_FadeIn", false}, {"GamePlay Pinguin", "BlackImage_FadeIn", true},
      {"GamePlay Panda", "BlackImage_FadeIn", true},    {"GamePlay Panda", "BlackImage_FadeIn", false},
      {"GamePlay Piggy", "BlackImage_FadeIn", false},   {"GamePlay Squirrel", "BlackImage_FadeIn", true},
      {"Talking Panda", "BlackImage_FadeIn", false},    {"Talking Piggy", "BlackImage_FadeIn", false},
      {"Talking Pinguin", "BlackImage_FadeIn", false},  {"MainMenu", "BlackScreen_FadeIn", false},
      {"MainMenu", "BlackScreen_FadeOut", false},       {"Selection", "BlackImage_FadeOut", false},
  };
  struct Ending {
    double cover = -1;  // game time the cover first shows
    std::string next;
    std::vector<std::string> named, progression;
  };
  // Plays the scene with the autoplay player; at game time `open_at` (if given) opens the panel, checks
  // it over the cover, and cancels it.
  auto play = [](const Case& c, std::optional<double> open_at) {
    Game g;
    g.Load(c.scene);
    autoplay::Autoplay player(g.engine, {});
    Ending end;
    const char* panel = c.home ? "Home_Panel" : "Exit_Panel";
    const std::string no = c.home ? "Home_No_Button" : "Exit_No_Button";
    const std::string yes = c.home ? "Home_Yes_Button" : "Exit_Yes_Button";
    for (int frame = 0; frame < 60 * 600 && g.scene_name() == c.scene; ++frame) {
      if (end.cover < 0 && g.Active(c.cover)) end.cover = g.scene().now();
      // The player's finger is let go first: one pointer at a time.
      if (open_at && g.scene().now() >= *open_at - 1e-9 && !g.engine.input().pointer_down()) {
        open_at.reset();
        if (c.home)
          g.Tap("Home_Button");
        else
          g.Back();
        g.Run(1);  // the cover shows, then the pause holds
        if (g.scene_name() != c.scene) {
          ADD_FAILURE() << "the pause did not hold";
          break;
        }
        EXPECT_TRUE(g.Active(c.cover)) << "the cover shows under the panel";
        EXPECT_TRUE(g.Active(panel));
        EXPECT_EQ(g.engine.time_scale(), 0);
        for (const std::string& button : {yes, no}) {
          engine::Engine::PressHit hit = g.engine.HitAt(engine::ScreenPointOf(g.engine, g.Find(button)));
          EXPECT_EQ(hit.button, g.Find(button).button()) << button << " takes the touch over the cover";
        }
        g.Tap(no);
        EXPECT_EQ(g.engine.time_scale(), 1) << "cancel lifts the pause";
        EXPECT_FALSE(g.Active(panel));
        continue;
      }
      player.Tick();
      g.engine.Step(Game::kDt);
    }
    end.next = g.scene_name();
    end.named = g.Analytics("named", c.scene);
    end.progression = g.Analytics("progression", c.scene);
    return end;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.scene) + ", " + c.cover + (c.home ? ", home panel" : ", exit panel"));
    const Ending alone = play(c, std::nullopt);
    ASSERT_GE(alone.cover, 0) << "the cover shows";
    ASSERT_NE(alone.next, c.scene) << "the scene ends";
    const Ending cancelled = play(c, std::max(0.2, alone.cover - 0.3));
    EXPECT_EQ(cancelled.next, alone.next);
    EXPECT_EQ(cancelled.named, alone.named);
    EXPECT_EQ(cancelled.progression, alone.progression);
  }
}

TEST(HomeButtonTest, TheSelectionSceneAndTheIntrosLeaveAtOnce) {
  struct Case {
    const char* scene;
    const char* loads;
    std::vector<std::string> design, named;
  };
  const Case cases[] = {
      // the clinic's own start events come before its home button can be pressed
      {"Selection", "MainMenu", {"SelectionBack"}, {"Game_Start", "MainMenu_Start", "Selection_Start"}},
      {"Talking Pinguin", "Selection", {"PinguinCutSceneBackButton"}, {"Talking_Pinguin_Back"}},
      {"Talking Panda", "Selection", {"PandaCutSceneBackButton"}, {"Talking_Panda_Back"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scene);
    Game g;
    g.Load(c.scene);
    // The clinic takes touches once its opening pan has ended.
    if (std::string(c.scene) == "Selection") g.RunUntil([&] { return !g.Active("BlackImage_FadeOut"); }, 8);
    g.Tap("Home_Button");
    EXPECT_EQ(g.scene_name(), c.loads);
    EXPECT_EQ(g.Analytics("design"), c.design);
    EXPECT_EQ(g.Analytics("named"), c.named);
  }
}

// ---- the flow variant ----

// Plays a road from the selection scene: chooses `first`, then finishes each treatment as it comes
// (every patient through its controller's end), until the selection scene is back. Returns the
// scenes loaded.
std::vector<std::string> PlayRoad(Game& g, const char* choose) {
  const size_t before = g.SceneLoads().size();
  g.Load("Selection");
  g.RunUntil([&] { return !g.Active("BlackImage_FadeOut"); }, 8);  // the strip settles, then takes touches
  g.Tap(choose);
  g.RunUntil([&] { return g.scene_name() != "Selection"; }, 20);  // the giraffe fetches the patient
  for (int guard = 0; guard < 8 && g.scene_name() != "Selection"; ++guard) {
    const std::string here = g.scene_name();
    if (here.rfind("Talking", 0) == 0) {
      g.Tap("Skip_Button");
    } else {
      ControllerOf(g).CallOp("Switch_Scene");
    }
    g.RunUntil([&] { return g.scene_name() != here; }, 10);
  }
  std::vector<std::string> loads = g.SceneLoads();
  return std::vector<std::string>(loads.begin() + before + 1, loads.end());
}

TEST(FlowVariantTest, OnFromTheFirstRunTheTreatmentsFollowTheRotationFourInARow) {
  Game g;
  shell::Settings(g.engine).flow_variant = true;
  g.Load("Splash");  // the first scene of the run holds the switch
  EXPECT_EQ(g.engine.prefs().GetInt(keys::kTavikFlow), 1);
  EXPECT_EQ(PlayRoad(g, "Pinguin_Button"),
            (std::vector<std::string>{"GamePlay Pinguin", "GamePlay Piggy", "GamePlay Squirrel",
                                      "GamePlay Panda", "Selection"}));
  EXPECT_EQ(g.engine.prefs().GetInt(keys::kFlowCounter), 3);
  EXPECT_EQ(g.engine.prefs().GetInt(keys::kPandaPlayed), 1);
  // From then on the intros come back and every treatment ends in the selection scene.
  EXPECT_EQ(PlayRoad(g, "Pinguin_Button"),
            (std::vector<std::string>{"Talking Pinguin", "GamePlay Pinguin", "Selection"}));
  EXPECT_EQ(g.engine.prefs().GetInt(keys::kFlowCounter), 3);
}

TEST(FlowVariantTest, PiggyChosenFirstGoesOnAlongTheRotation) {
  Game g;
  shell::Settings(g.engine).flow_variant = true;
  g.Load("Splash");
  EXPECT_EQ(PlayRoad(g, "Piggy_Button"),
            (std::vector<std::string>{"GamePlay Piggy", "GamePlay Squirrel", "GamePlay Panda",
                                      "GamePlay Pinguin", "Selection"}));
}

TEST(FlowVariantTest, OffEveryTreatmentEndsInTheSelectionSceneAndNothingWritesTheSwitch) {
  const std::pair<const char*, std::vector<std::string>> roads[] = {
      {"Pinguin_Button", {"Talking Pinguin", "GamePlay Pinguin", "Selection"}},
      {"Panda_Button", {"Talking Panda", "GamePlay Panda", "Selection"}},
      {"Piggy_Button", {"GamePlay Piggy", "Selection"}},
      {"Squirrel_Button", {"GamePlay Squirrel", "Selection"}},
  };
  Game g;
  g.Load("Splash");
  for (auto& [button, road] : roads) {
    EXPECT_EQ(PlayRoad(g, button), road) << button;
    int played = 0;
    for (shell::Patient p : shell::kPatients) played += g.engine.prefs().GetInt(shell::Info(p).played_key);
    EXPECT_EQ(played, 1) << "exactly one played key after " << button;
  }
  for (auto* e : g.engine.trace().OfKind("pref")) EXPECT_NE(e->Text("key"), keys::kTavikFlow);
  EXPECT_EQ(g.engine.prefs().GetInt(keys::kTavikFlow), 0);
}

TEST(FlowVariantTest, AStoredValueOfTheWrongKindReadsAsNeverWritten) {
  TempDir dir;
  {
    std::ofstream f(dir.path / "prefs.json");
    f << R"({"Tavik_Flow": "yes", "Character_Played_Counter_TavikFlow": 7, "Pinguin_Played": 1,
             "Setting_Button_Clicked": 7, "Start_Showing_Ads_Counter": "many"})";
  }
  engine::EngineConfig config;
  config.data_dir = dir.path.string();
  Game g(config);
  engine::Prefs& prefs = g.engine.prefs();
  EXPECT_EQ(shell::SceneForChosenPatient(shell::Patient::kPinguin, prefs), "Talking Pinguin");
  prefs.SetInt(keys::kTavikFlow, 1);
  // A counter out of its range: the variant's direct moves are over.
  EXPECT_EQ(shell::SceneForChosenPatient(shell::Patient::kPanda, prefs), "Talking Panda");
  EXPECT_EQ(shell::SceneAfterTreatment(shell::Patient::kPanda, prefs), "Selection");
  EXPECT_EQ(prefs.GetInt(keys::kFlowCounter), 7);
  EXPECT_EQ(prefs.GetInt(keys::kPinguinPlayed), 1);
  // The launch puts its two keys back to their starting state and leaves the others as they were.
  g.Load("Splash");
  EXPECT_EQ(prefs.GetInt(keys::kSettingButtonClicked), 0);
  EXPECT_EQ(prefs.GetInt(keys::kStartShowingAdsCounter), 0);
  EXPECT_EQ(prefs.GetInt(keys::kPinguinPlayed), 1);
  EXPECT_EQ(prefs.GetString(keys::kTavikFlow), "") << "written as an integer since";
  EXPECT_EQ(prefs.GetInt(keys::kTavikFlow), 1);
}

TEST(ServiceHookTest, AFailingProgressionCallIsWrittenToTheDebugLogAndTheSceneGoesOn) {
  Game g;
  shell::StandIns(g.engine).progression_failure = "analytics service not ready";
  g.Load("GamePlay Pinguin");
  g.RunToGameTime(6.3);
  auto logs = g.engine.trace().OfKind("log");
  ASSERT_EQ(logs.size(), 1u);
  EXPECT_EQ(logs[0]->Text("text"), "analytics service not ready");
  EXPECT_GE(g.FirstAt("button", "name", "Lamp_Rotating"), 0) << "the lamp still becomes pressable";
}

TEST(MainMenuButtonsTest, TheConsentPanelFirstThenTheBackKeyTogglesTheRateUsPanel) {
  Game g;
  auto scene = engine::LoadSceneText(g.engine, "Menu", R"({"objects": [
      {"name": "RateUs", "active": false}, {"name": "GDPRPanel", "active": false},
      {"name": "Menu", "behaviours": [{"type": "MainMenuButtons", "fields": {"RateUs": "RateUs", "GDPRPanel": "GDPRPanel"}}]}]})",
                                     "menu.json");
  g.engine.RunScene(std::move(scene));
  auto& menu = *g.Find("Menu").behaviours()[0];
  EXPECT_TRUE(g.Active("GDPRPanel"));
  g.Back();  // a panel counts as open: the back key closes (the rate-us panel, which is not shown)
  EXPECT_FALSE(g.Active("RateUs"));
  menu.CallOp("CloseGDPRPanel");
  EXPECT_EQ(g.engine.prefs().GetInt(keys::kPrivacy), 1);
  EXPECT_FALSE(g.Active("GDPRPanel"));
  g.Back();
  EXPECT_TRUE(g.Active("RateUs"));
  g.Back();
  EXPECT_FALSE(g.Active("RateUs"));
  // A screen without a grown-up gate opens no address: what the gate guards stays shut.
  menu.CallOp("RateUsLink");
  EXPECT_TRUE(g.engine.recording_platform()->urls.empty());
  EXPECT_EQ(g.engine.trace().OfKind("gate").back()->Text("outcome"), "missing");
  EXPECT_FALSE(g.engine.quit_requested());
}

TEST(SettingsTest, BadSettingsAreNamedWithTheirFileAndKey) {
  struct Case {
    const char* text;
    const char* error;
  };
  const Case cases[] = {
      {"{", "s.json: not valid JSON"},
      {"[]", "s.json: expected an object of settings"},
      {R"({"flow_variant": 1})", "s.json: setting \"flow_variant\": expected true or false"},
      {R"({"colour": "red"})", "s.json: unknown setting \"colour\""},
      {R"({"store_url": "file:///etc/passwd"})",
       "s.json: setting \"store_url\": expected an http, https or store"},
      {R"({"privacy_url": "https://a b"})",
       "s.json: setting \"privacy_url\": expected an http, https or store"},
      {R"({"developer_url": "--help"})",
       "s.json: setting \"developer_url\": expected an http, https or store"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(shell::ParseSettings(c.text, "s.json", &error)) << c.text;
    EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
  }
  std::string error;
  auto ok = shell::ParseSettings(R"({"flow_variant": true, "store_url": "market://details?id=x"})", "s.json",
                                 &error);
  ASSERT_TRUE(ok) << error;
  EXPECT_TRUE(ok->flow_variant);
  EXPECT_EQ(ok->store_url, "market://details?id=x");
}

}  // namespace
