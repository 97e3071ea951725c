// The panda's treatment on its real scene: the arrival and the opening with the panda's own poses, the
// lamp and the first tools, a whole treatment with the panda's design events, the panda's closing (the
// happy pose, the room brightening, the walk out) with both roads out of the scene, and the scene
// itself: the penguin's room made the panda's.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "engine/animator.h"
#include "engine/components.h"
#include "engine/object.h"
#include "engine/prefs.h"
#include "game_support.h"
#include "shell/settings.h"
#include "treatment/gameplay_panda.h"
#include "treatment/tool_drag.h"
#include "treatment/tool_tip.h"

namespace {

using testing_support::Game;
using treatment::GamePlay_Panda;
using treatment::ToolTip;

constexpr double kFrame = Game::kDt + 1e-6;

struct PandaTest : ::testing::Test {
  Game g;
  void SetUp() override { g.Load("GamePlay Panda"); }
  GamePlay_Panda& controller() { return *GamePlay_Panda::instance(); }
  bool Pressable(const std::string& path) { return g.Find(path).button()->interactable(); }
  std::string State(const std::string& path) { return g.Find(path).animator()->current_state(); }
  float Alpha(const std::string& path) { return g.Find(path).sprite()->color.a; }
  /// Waits for the button, presses it, and returns the game time of the press.
  double PressWhenPressable(const std::string& path) {
    EXPECT_TRUE(g.RunUntil([&] { return Pressable(path); }, 20)) << path << " never became pressable";
    g.Tap(path);
    return g.scene().now() - Game::kDt;  // the press ran in the tap's second frame
  }
  /// Waits for the dragged tool to become usable, then finishes every tooth layer of its kind.
  void FinishWith(const std::string& tool, const std::string& tag) {
    engine::GameObject& t = g.Find(tool);
    ASSERT_TRUE(g.RunUntil([&] { return t.collider()->enabled; }, 20)) << tool << " never became usable";
    ASSERT_NE(t.FindChild("Tip")->Get<treatment::PS_Tip_Tool_Collider_Panda>(), nullptr)
        << tool << ": the panda's tools carry the panda's tips";
    ToolTip& tip = *t.FindChild("Tip")->Get<ToolTip>();
    for (engine::GameObject* layer : g.scene().objects())
      if (layer->tag() == tag)
        for (int i = 0; i < 200 && layer->tag() == tag; ++i) tip.OnTriggerEnter(*layer);
  }
};

TEST_F(PandaTest, TheTableArrivesThePandaGetsReadyOpensWideAndTheLampWaitsFrom6Point25Seconds) {
  g.RunToGameTime(0.1);
  EXPECT_TRUE(g.Active("Pinguin_Front_Pose"));
  EXPECT_EQ(State("Pinguin_Front_Pose"), "Panda_Idle_Animation_GamePlay");
  EXPECT_FALSE(g.Active("Pinguin_Open_Mouth_Pose"));
  EXPECT_FALSE(g.Active("Pinguin_After_Teatment"));
  g.RunToGameTime(4.7);
  EXPECT_EQ(State("Pinguin_Front_Pose"), "Panda_Idle_Animation_GamePlay");
  g.RunToGameTime(4.8);
  EXPECT_EQ(State("Pinguin_Front_Pose"), "Panda_OpenMouth_Animation_GamePlay");
  EXPECT_FALSE(Pressable("Lamp_Rotating"));
  g.RunToGameTime(7);
  EXPECT_NEAR(g.FirstAt("button", "name", "Lamp_Rotating"), 6.25, 1e-4);
  EXPECT_TRUE(g.Active("Mouth_Open"));
  EXPECT_TRUE(g.Active("Pinguin_Open_Mouth_Pose"));
  EXPECT_FALSE(g.Active("Pinguin_Front_Pose"));
  EXPECT_EQ(State("Pinguin_Front_Pose"), "Panda_OpenMouth_Animation_GamePlay")
      << "no state is played on the front pose before it goes";
  EXPECT_EQ(g.Analytics("progression"), std::vector<std::string>{"1:PandaGamePlay"});
  EXPECT_EQ(g.Analytics("named"), std::vector<std::string>{"GamePlay_Panda_Start"});
}

TEST_F(PandaTest, AfterTheLampHolder01ComesAt2Point75AndTheToolTipIsUsableAt4Seconds) {
  const double pressed = PressWhenPressable("Lamp_Rotating");
  engine::Collider2D& tool = *g.Find("PS_Tool_Tip_Drag").collider();
  g.RunToGameTime(pressed + 2.7);
  EXPECT_FALSE(g.Active("Tool_Holder_01"));
  g.RunToGameTime(pressed + 2.8);
  EXPECT_TRUE(g.Active("Tool_Holder_01"));
  EXPECT_FLOAT_EQ(g.Find("PS_Tool_Tip_Drag").sprite()->color.r, 0.7f) << "holder 01's tools come in grey";
  g.RunToGameTime(pressed + 3.95);
  EXPECT_FALSE(tool.enabled);
  EXPECT_TRUE(g.Analytics("design").empty());
  g.RunToGameTime(pressed + 4.05);
  EXPECT_TRUE(tool.enabled);
  auto* drag = g.Find("PS_Tool_Tip_Drag").Get<treatment::Drag_Assembling_Panda>();
  ASSERT_NE(drag, nullptr) << "the panda's tools carry the panda's drag";
  EXPECT_TRUE(drag->enabled());
  EXPECT_FLOAT_EQ(g.Find("PS_Tool_Tip_Drag").sprite()->color.r, 1.0f);
  EXPECT_TRUE(g.Active("Bar_PS_Tool_Tip"));
  EXPECT_EQ(g.Analytics("design"), std::vector<std::string>{"PandaFirstToolStart"});
}

// The panda's shower rises a quarter second sooner than the penguin's: in place 1.75 s after the water
// tools start to come.
TEST_F(PandaTest, TheShowerIsInPlaceOneAndThreeQuarterSecondsAfterTheWaterToolsStart) {
  PressWhenPressable("Lamp_Rotating");
  controller().Move_Water_Tools();
  const double moved = g.scene().now();
  EXPECT_TRUE(g.RunUntil([&] { return Pressable("WaterShower"); }, 5));
  EXPECT_NEAR(g.FirstAt("button", "name", "WaterShower") - moved, 1.75, 1e-4);
  EXPECT_TRUE(g.Active("Indication_Water_Shower"));
}

// Every step made at once, every task finished at once: the panda's own tools reach the panda's
// controller, each step unlocks the next, and the design events come in the panda's own names.
TEST_F(PandaTest, AWholeTreatmentSendsThePandasDesignEventsInOrderAndEndsInTheClinic) {
  PressWhenPressable("Lamp_Rotating");
  FinishWith("PS_Tool_Tip_Drag", "StainInsideTeeth");
  FinishWith("RS_StainRemover_Drag", "LiningTeeth");
  PressWhenPressable("WaterShower");
  PressWhenPressable("WaterSucker");
  PressWhenPressable("MouthWash_Bottle");
  PressWhenPressable("ToothPaste_Tube");
  FinishWith("ToothBrush_Drag_Obj", "YellowTeeth");
  FinishWith("Laser_Drag", "WhiteTeeth");
  ASSERT_TRUE(g.RunUntil([&] { return g.scene_name() == "Selection"; }, 30));
  EXPECT_EQ(
      g.Analytics("design"),
      (std::vector<std::string>{"PandaFirstToolStart", "PandaFirstToolComplete", "PandaSecondToolStart",
                                "PandaSecondToolComplete", "PandaThirdToolStart", "PandaThirdToolComplete",
                                "PandaForthToolStart", "PandaForthToolComplete", "PandaFifthToolStart",
                                "PandaFifthToolComplete", "PandaSixthToolStart", "PandaSixthToolCompleted",
                                "PandaSeventhToolStart", "PandaSeventhToolCompleted"}));
  EXPECT_EQ(g.Analytics("progression", "GamePlay Panda"),
            (std::vector<std::string>{"1:PandaGamePlay", "2:PandaGamePlay"}));
  EXPECT_EQ(g.engine.prefs().GetInt("Panda_Played"), 1);
}

// The panda's closing, from the call: the happy pose at 1.25 s, its state and the room brightening at
// 2.5 s, the side pose at 4.5 s, the walk at 6.5 s, the black cover at 7.5 s, the clinic at 8.0 s.
TEST_F(PandaTest, TheClosingShowsTheHappyPandaBrightensTheRoomAndWalksOut) {
  g.RunToGameTime(7);
  ASSERT_FLOAT_EQ(Alpha("Black_Bg_01"), 1) << "the room is dimmed during the treatment";
  controller().Close_Mouth();
  const double started = g.scene().now();

  g.RunToGameTime(started + 1.2);
  EXPECT_TRUE(g.Active("Pinguin_Open_Mouth_Pose"));
  EXPECT_FALSE(g.Active("Pinguin_After_Teatment"));
  g.RunToGameTime(started + 1.25 + kFrame);
  EXPECT_FALSE(g.Active("Pinguin_Open_Mouth_Pose"));
  EXPECT_TRUE(g.Active("Pinguin_After_Teatment"));
  EXPECT_FALSE(g.Active("Pinguin_Front_Pose")) << "the front pose is not shown again";

  g.RunToGameTime(started + 2.45);
  EXPECT_NE(State("Pinguin_After_Teatment"), "Panda_Happy_Animation");
  EXPECT_FLOAT_EQ(Alpha("Black_Bg_02"), 1);
  g.RunToGameTime(started + 2.5 + kFrame);
  EXPECT_EQ(State("Pinguin_After_Teatment"), "Panda_Happy_Animation");
  EXPECT_TRUE(g.Find("Pinguin_After_Teatment").animator()->enabled());
  g.RunToGameTime(started + 3.5 + kFrame);
  EXPECT_FLOAT_EQ(Alpha("Black_Bg_01"), 0);
  EXPECT_FLOAT_EQ(Alpha("Black_Bg_02"), 0);

  g.RunToGameTime(started + 4.45);
  EXPECT_FALSE(g.Active("Pinguin_Side_Pose"));
  g.RunToGameTime(started + 4.5 + kFrame);
  EXPECT_TRUE(g.Active("Pinguin_Side_Pose"));
  EXPECT_FALSE(g.Active("Pinguin_After_Teatment"));

  g.RunToGameTime(started + 6.5 + kFrame);
  EXPECT_EQ(State("Pinguin_Side_Pose"), "Panda_Walking_Animation");
  g.RunToGameTime(started + 7.45);
  EXPECT_FALSE(g.Active("BlackImage_FadeIn"));
  g.RunToGameTime(started + 7.5 + kFrame);
  EXPECT_TRUE(g.Active("BlackImage_FadeIn"));
  ASSERT_TRUE(g.RunUntil([&] { return g.scene_name() == "Selection"; }, 2));
  EXPECT_NEAR(g.FirstAt("pref", "key", "Panda_Played") - started, 8.0, 1e-4);
  EXPECT_EQ(g.Analytics("named", "GamePlay Panda").back(), "GamePlay_Panda_Complete");
}

TEST(PandaFlowVariantTest, TheFinishedPandaGoesOnToThePenguinsTreatment) {
  Game g;
  shell::Settings(g.engine).flow_variant = true;
  g.Load("Splash");  // the first scene of the run holds the switch
  g.Load("GamePlay Panda");
  g.RunToGameTime(7);
  GamePlay_Panda::instance()->Close_Mouth();
  ASSERT_TRUE(g.RunUntil([&] { return g.scene_name() != "GamePlay Panda"; }, 10));
  EXPECT_EQ(g.scene_name(), "GamePlay Pinguin");
  EXPECT_EQ(g.engine.prefs().GetInt("Panda_Played"), 1);
}

// The panda's room is written from the penguin's by tools/scenes/derive_panda.py: none of the penguin's
// drawings or props may be left in it, and it must be what the script writes from today's penguin room.
TEST_F(PandaTest, TheRoomShowsNoneOfThePenguinsDrawingsOrProps) {
  auto penguins = [](const std::string& image) { return image.rfind("pinguin/penguin_", 0) == 0; };
  for (engine::GameObject* o : g.scene().objects()) {
    if (o->sprite()) {
      EXPECT_FALSE(penguins(o->sprite()->image)) << o->path() << ": " << o->sprite()->image;
    }
    if (!o->animator()) continue;
    for (const engine::AnimState& s : o->animator()->states())
      for (const engine::AnimTrack& t : s.tracks)
        for (const engine::Keyframe& k : t.keys) {
          EXPECT_FALSE(penguins(k.sprite)) << o->path() << ": " << s.name;
        }
  }
  for (const char* prop : {"Pinguin_Pain_Bubble", "Pinguin_Right_Arm_Demo", "Pinguin_Left_Arm_Demo",
                           "Pinguin_Right_Arm_Original"})
    EXPECT_EQ(g.scene().FindByPath(prop), nullptr) << prop;
  EXPECT_EQ(g.Find("Clinic_Room").sprite()->image, "panda/panda_room.svg");
}

TEST(PandaSceneFileTest, IsWhatTheScriptWritesFromThePenguinsRoom) {
  const std::string script = std::string(DENTAL_SOURCE_DIR) + "/tools/scenes/derive_panda.py";
  if (std::system("python3 --version > /dev/null 2>&1") != 0) GTEST_SKIP() << "no python3 here";
  EXPECT_EQ(std::system(("python3 '" + script + "' --check").c_str()), 0)
      << "scenes/gameplay_panda.json is out of date: run tools/scenes/derive_panda.py";
}

}  // namespace
