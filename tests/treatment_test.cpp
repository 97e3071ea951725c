// The treatment framework on the penguin's real scene: arrival and opening, the lamp and its
// voice-over, the tools' arrival, the water tools under the pause, the crow, the in-game ad hook, the
// scene's end and the controller's `instance`.

#include <gtest/gtest.h>

#include "engine/audio.h"
#include "engine/components.h"
#include "engine/object.h"
#include "engine/prefs.h"
#include "game_support.h"
#include "script.h"
#include "shell/service_hooks.h"
#include "treatment/gameplay_pinguin.h"

namespace {

using testing_support::Game;
using treatment::GamePlay_Pinguin;

struct PinguinTest : ::testing::Test {
  Game g;
  void SetUp() override { g.Load("GamePlay Pinguin"); }
  GamePlay_Pinguin& controller() { return *GamePlay_Pinguin::instance(); }
  bool Pressable(const std::string& path) { return g.Find(path).button()->interactable(); }
  void PressLampAtOnce() {
    g.RunUntil([&] { return Pressable("Lamp_Rotating"); }, 10);
    g.Tap("Lamp_Rotating");
  }
};

TEST_F(PinguinTest, TheTableArrivesTheMouthOpensAndTheLampWaitsFrom6Point25Seconds) {
  g.RunToGameTime(3.55);
  EXPECT_FLOAT_EQ(g.Find("Table").local_position.x, 0);
  EXPECT_FALSE(g.Active("Mouth_Open"));
  EXPECT_FALSE(Pressable("Lamp_Rotating"));
  g.RunToGameTime(7);
  EXPECT_NEAR(g.FirstAt("button", "name", "Lamp_Rotating"), 6.25, 1e-4);
  EXPECT_FLOAT_EQ(g.Find("Table").local_position.y, -4.661f);
  EXPECT_TRUE(g.Active("Mouth_Open"));
  EXPECT_FLOAT_EQ(g.Find("Mouth_Open").local_scale.x, 0.7f);
  EXPECT_TRUE(g.Active("Pinguin_Open_Mouth_Pose"));
  EXPECT_FALSE(g.Active("Pinguin_Front_Pose"));
  EXPECT_TRUE(g.Active("Indication_Lamp"));
  EXPECT_EQ(g.Analytics("progression"), std::vector<std::string>{"1:PinguinGamePlay"});
  EXPECT_EQ(g.Analytics("named"), std::vector<std::string>{"GamePlay_Pinguin_Start"});
}

TEST_F(PinguinTest, TheLampVoiceOverRepeatsEveryFiveSecondsUntilPressedAndNeverAfter) {
  g.RunToGameTime(18);
  auto before = g.Plays("Lamp_VoiceOver");
  ASSERT_EQ(before.size(), 3u);
  for (size_t i = 0; i < before.size(); ++i) EXPECT_NEAR(before[i], 7.25 + 5.0 * double(i), 1e-4);
  g.Tap("Lamp_Rotating");
  EXPECT_FALSE(Pressable("Lamp_Rotating"));
  EXPECT_FALSE(g.Active("Indication_Lamp"));
  g.Tap("Lamp_Rotating");  // a second press cannot happen
  g.Run(20);
  EXPECT_EQ(g.Plays("Lamp_VoiceOver").size(), 3u);
  EXPECT_EQ(g.Plays("Light_On_Sound").size(), 1u);
}

// The lamp swings in over 0.75 s and lights with its sound; the switch clicks a quarter second later.
TEST(LampTest, TheLightComesOnWhenTheLampHasSwungInAndTheSwitchSoundsAQuarterSecondLater) {
  for (const char* scene : {"GamePlay Pinguin", "GamePlay Panda"}) {
    SCOPED_TRACE(scene);
    Game g;
    g.Load(scene);
    ASSERT_TRUE(g.RunUntil([&] { return g.Find("Lamp_Rotating").button()->interactable(); }, 10));
    g.Tap("Lamp_Rotating");
    const double pressed = g.scene().now() - Game::kDt;  // the press ran in the tap's second frame
    g.Run(1.5);
    const double light = g.FirstAt("sound", "name", "Light_On_Sound");
    EXPECT_NEAR(light - pressed, 0.75, 1e-4);
    EXPECT_NEAR(g.FirstAt("sound", "name", "Lamp_Light_Switch_On_Sound") - light, 0.25, 1e-4);
  }
}

TEST_F(PinguinTest, TheToolTipIsUsableFourSecondsAfterTheLampPress) {
  PressLampAtOnce();
  const double pressed = g.scene().now() - Game::kDt;  // the press ran in the tap's second frame
  engine::Collider2D& tool = *g.Find("PS_Tool_Tip_Drag").collider();
  g.RunToGameTime(pressed + 2.7);
  EXPECT_FALSE(g.Active("Tool_Holder_01"));
  g.RunToGameTime(pressed + 2.8);
  EXPECT_TRUE(g.Active("Tool_Holder_01"));
  EXPECT_FLOAT_EQ(g.Find("PS_Tool_Tip_Drag").sprite()->color.r, 0.7f) << "holder 01's tools come in grey";
  EXPECT_FALSE(tool.enabled);
  g.RunToGameTime(pressed + 4.05);
  EXPECT_TRUE(tool.enabled);
  EXPECT_FLOAT_EQ(g.Find("PS_Tool_Tip_Drag").sprite()->color.r, 1.0f);
  EXPECT_TRUE(g.Active("Bar_PS_Tool_Tip"));
  EXPECT_EQ(g.Analytics("design"), std::vector<std::string>{"PinguinFirstToolStart"});
  EXPECT_EQ(g.Plays("Whoosh_Sound").size(), 3u);
}

// The plus sign fades holder 01's pictures out over 0.8 s, but never the tool in use (usable or held):
// the voice still asks for it, and the child must see it.
TEST(PlusSignTest, FadesHolder01ButNeverTheToolInUse) {
  struct Case {
    const char* when;
    bool tool_tip_usable, tool_tip_held;
    float tool_tip_alpha;
  };
  const Case cases[] = {
      {"holder 01 has come in", false, false, 0},
      {"the tool tip is usable", true, false, 1},
      {"the tool tip is held", true, true, 1},
  };
  const char* others[] = {"Tray_01",
                          "Tool_Holders/Tool_Holder_01/Tool_02/RS_StainRemover_Drag/Spray_Holder/Spray",
                          "MouthWash_Bottle"};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.when);
    Game g;
    g.Load("GamePlay Pinguin");
    ASSERT_TRUE(g.RunUntil([&] { return g.Find("Lamp_Rotating").button()->interactable(); }, 10));
    g.Tap("Lamp_Rotating");
    engine::GameObject& tool_tip = g.Find("PS_Tool_Tip_Drag");
    if (c.tool_tip_usable)
      ASSERT_TRUE(g.RunUntil([&] { return tool_tip.collider()->enabled; }, 6));
    else
      g.Run(3.2);
    if (c.tool_tip_held) {
      g.engine.input().PointerDown(engine::ScreenPointOf(g.engine, tool_tip));
      g.engine.Step(Game::kDt);
      GamePlay_Pinguin::instance()->CallOp("Plus_Sign_Button_Func");  // the finger is on the tool
    } else {
      g.Tap("Plus_Sign_Button");
    }
    g.Run(0.85);
    EXPECT_TRUE(g.Active("Tool_Holder_02"));
    EXPECT_FLOAT_EQ(tool_tip.sprite()->color.a, c.tool_tip_alpha);
    for (const char* other : others) EXPECT_FLOAT_EQ(g.Find(other).sprite()->color.a, 0) << other;
  }
}

TEST_F(PinguinTest, TheCrowPressedTwiceSwapsBackOneAndAHalfSecondsAfterTheFirstPress) {
  g.Run(1);
  g.Tap("Crow_Parent_Image");
  const double first = g.scene().now();
  EXPECT_FLOAT_EQ(g.Find("Crow_Child_Image").sprite()->color.a, 1);
  g.Run(1);
  g.Tap("Crow_Parent_Image");
  g.RunToGameTime(first + 1.45);
  EXPECT_FLOAT_EQ(g.Find("Crow_Parent_Image").sprite()->color.a, 0);
  g.RunToGameTime(first + 1.55);
  EXPECT_FLOAT_EQ(g.Find("Crow_Parent_Image").sprite()->color.a, 1);
  EXPECT_FLOAT_EQ(g.Find("Crow_Child_Image").sprite()->color.a, 0);
}

// The shower is drawn mirrored: it grows to (-100, 100) over 1.5 s with its x scale negative all the
// way, and whooshes when it is full size; the sucker grows the right way round in 1.3 s.
TEST_F(PinguinTest, TheShowerGrowsMirroredAndTheSuckerTheRightWayRound) {
  PressLampAtOnce();
  controller().CallOp("Move_Water_Tools");
  const double moved = g.scene().now();
  engine::GameObject& shower = g.Find("WaterShower");
  engine::GameObject& sucker = g.Find("WaterSucker");
  g.RunToGameTime(moved + 0.75);
  EXPECT_LT(shower.local_scale.x, -1);
  EXPECT_FLOAT_EQ(shower.local_scale.x, -shower.local_scale.y);
  EXPECT_FLOAT_EQ(sucker.local_scale.x, sucker.local_scale.y);
  EXPECT_GT(sucker.local_scale.x, 1);
  g.RunToGameTime(moved + 1.5 + Game::kDt);
  EXPECT_FLOAT_EQ(shower.local_scale.x, -100);
  EXPECT_FLOAT_EQ(shower.local_scale.y, 100);
  EXPECT_FLOAT_EQ(sucker.local_scale.x, 100);
  EXPECT_NEAR(g.Plays("Whoosh_Sound").back() - moved, 1.5, 1e-4);
}

// The back key during the shower's 4 s: the shower stands still while paused and finishes its
// remaining time after the panel is cancelled.
TEST_F(PinguinTest, TheShowerStandsStillInThePauseAndFinishesItsRemainingTime) {
  PressLampAtOnce();
  controller().CallOp("Move_Water_Tools");
  const double moved = g.scene().now();
  g.RunUntil([&] { return Pressable("WaterShower"); }, 5);
  EXPECT_NEAR(g.scene().now() - moved, 2.0, 1.0 / 60 + 1e-6);
  g.Tap("WaterShower");
  const double pressed = g.scene().now() - Game::kDt;
  g.Run(1);
  g.Back();
  g.Run(2);  // paused from 0.5 s after the back key
  engine::GameObject& layer = g.Find("WaterShower_WaterLayer_02");
  const float held = layer.local_scale.x;
  EXPECT_GT(held, 0.2f);
  EXPECT_LT(held, 0.9f);
  const double paused_at = g.scene().now();
  g.Run(3);
  EXPECT_FLOAT_EQ(layer.local_scale.x, held);
  EXPECT_DOUBLE_EQ(g.scene().now(), paused_at);
  g.Tap("Exit_No_Button");
  // Game time stood still for the pause, so the shower still ends 4 s of game time after the press.
  g.RunUntil([&] { return !g.Find("Shower_Sound").sound()->IsPlaying() && layer.local_scale.x == 1; }, 5);
  EXPECT_NEAR(g.scene().now() - pressed, 4.0, 1.0 / 60 + 1e-6);
  g.RunUntil([&] { return Pressable("WaterSucker"); }, 5);
  EXPECT_NEAR(g.scene().now() - pressed, 5.75, 1.0 / 60 + 1e-6);
}

TEST_F(PinguinTest, TheInGameAdHookHidesTheOverlayWhenNoInterstitialIsReady) {
  struct Case {
    bool manager, show_ad, available, valid_sdk, mediation;
    bool overlay_before, overlay_after;
  };
  const Case cases[] = {
      {true, true, false, false, false, true, false},  // nothing ready: hidden, also when it was shown
      {true, true, true, false, false, false, true},   // the primary network has one
      {true, true, false, true, true, false, true},    // the mediation layer has one and the SDK is valid
      {true, true, false, false, true, false, false},  // mediation ready but the SDK is not valid
      {true, false, true, true, true, true, true},     // no ad due: nothing changes
      {false, true, true, true, true, false, false},   // no ad unit manager: nothing changes
  };
  for (const Case& c : cases) {
    auto& s = shell::StandIns(g.engine);
    s.ad_unit_manager_present = c.manager;
    s.show_ad = c.show_ad;
    s.interstitial_available = c.available;
    s.valid_sdk = c.valid_sdk;
    s.mediation_interstitial_ready = c.mediation;
    g.Find("InGame_Ads_Loading").SetActive(c.overlay_before);
    controller().Show_In_Game_Ads();
    EXPECT_EQ(g.Find("InGame_Ads_Loading").active_self(), c.overlay_after);
  }
}

TEST_F(PinguinTest, TheEndCoversTheScreenStoresThePlayedPatientAndLoadsTheClinic) {
  g.engine.prefs().SetInt("Piggy_Played", 1);
  g.Run(1);
  controller().Switch_Scene();
  const double started = g.scene().now();
  g.RunToGameTime(started + 3.95);
  EXPECT_FALSE(g.Active("BlackImage_FadeIn"));
  g.RunToGameTime(started + 4.02);
  EXPECT_TRUE(g.Active("BlackImage_FadeIn"));
  g.RunUntil([&] { return g.scene_name() == "Selection"; }, 2);
  EXPECT_NEAR(g.FirstAt("pref", "key", "Pinguin_Played") - started, 4.5, 1e-4);
  EXPECT_EQ(g.engine.prefs().GetInt("Pinguin_Played"), 1);
  EXPECT_EQ(g.engine.prefs().GetInt("Piggy_Played"), 0);
  EXPECT_EQ(g.Analytics("named", "GamePlay Pinguin").back(), "GamePlay_Pinguin_Complete");
  EXPECT_EQ(g.Analytics("progression", "GamePlay Pinguin").back(), "2:PinguinGamePlay");
}

TEST_F(PinguinTest, TheInstanceIsTheRunningScenesControllerAndNeverOneOfAnEndedScene) {
  GamePlay_Pinguin* first = GamePlay_Pinguin::instance();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(&first->scene(), g.engine.scene());
  g.Load("Selection");
  EXPECT_EQ(GamePlay_Pinguin::instance(), nullptr);
  g.Load("GamePlay Pinguin");
  ASSERT_NE(GamePlay_Pinguin::instance(), nullptr);
  EXPECT_EQ(&GamePlay_Pinguin::instance()->scene(), g.engine.scene());
}

}  // namespace
