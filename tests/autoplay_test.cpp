// Whole treatments played by the autoplay player through real pointer input on the real scene files:
// the analytics of each treatment in order, the closing's timeline, and the pause in the mouthwash.

#include "autoplay/autoplay.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "engine/audio.h"
#include "engine/components.h"
#include "engine/object.h"
#include "game_support.h"
#include "shell/prefs_keys.h"
#include "shell/settings.h"
#include "shell/shared_behaviours.h"
#include "treatment/gameplay_pinguin.h"

namespace {

using testing_support::Game;

// A game on a screen of `w` x `h` pixels.
engine::EngineConfig OnScreen(int w, int h) {
  engine::EngineConfig config;
  config.screen_width = w;
  config.screen_height = h;
  return config;
}

struct Played : ::testing::Test {
  Game g;
  autoplay::Autoplay player{g.engine, {}};
  /// Frames with the player at the controls until `done` holds (or `seconds` pass); true if it held.
  bool PlayUntil(const std::function<bool()>& done, double seconds = 300) {
    const double end = g.engine.unscaled_time() + seconds;
    while (!done()) {
      if (g.engine.unscaled_time() >= end) return false;
      player.Tick();
      g.engine.Step(Game::kDt);
    }
    return true;
  }
  /// Every analytics call made in scene `scene`, in order: "type:name" ("progression:1:PinguinGamePlay").
  std::vector<std::string> AnalyticsOf(const std::string& scene) {
    std::vector<std::string> out;
    for (const engine::TraceEvent* e : g.engine.trace().OfKind("analytics")) {
      if (e->stamp.scene != scene) continue;
      const std::string type = e->Text("type");
      out.push_back(type + ":" +
                    (type == "progression" ? e->Text("status") + ":" + e->Text("stage") : e->Text("name")));
    }
    return out;
  }
};

struct TreatmentCase {
  const char* scene;
  std::vector<std::string> analytics;
};
void PrintTo(const TreatmentCase& c, std::ostream* os) {
  *os << c.scene << ", " << c.analytics.size() << " analytics calls";
}

class WholeTreatment : public Played, public ::testing::WithParamInterface<TreatmentCase> {};

TEST_P(WholeTreatment, SendsEveryEventInOrderAndEndsInTheSelectionScene) {
  g.Load(GetParam().scene);
  ASSERT_TRUE(PlayUntil([&] { return player.treatments_done() == 1; })) << player.last_action();
  EXPECT_EQ(g.scene_name(), "Selection");
  EXPECT_EQ(AnalyticsOf(GetParam().scene), GetParam().analytics);
}

INSTANTIATE_TEST_SUITE_P(
    PinguinAndPanda, WholeTreatment,
    ::testing::Values(TreatmentCase{"GamePlay Pinguin",
                                    {"progression:1:PinguinGamePlay", "named:GamePlay_Pinguin_Start",
                                     "design:PinguinFirstToolStart", "design:PinguinFirstToolComplete",
                                     "design:PinguinSecondToolStart", "design:PinguinSecondToolComplete",
                                     "design:PinguinThirdToolStart", "design:PinguinThirdToolComplete",
                                     "design:PinguinFourthToolStart", "design:PinguinFourthToolComplete",
                                     "design:PinguinFifthToolStart", "design:PinguinFifthToolComplete",
                                     "design:PinguinSixthToolStart", "design:PinguinSixthToolComplete",
                                     "design:PinguinSevenToolStart", "design:PinguinSevenToolComplete",
                                     "named:GamePlay_Pinguin_Complete", "progression:2:PinguinGamePlay"}},
                      TreatmentCase{"GamePlay Panda",
                                    {"progression:1:PandaGamePlay", "named:GamePlay_Panda_Start",
                                     "design:PandaFirstToolStart", "design:PandaFirstToolComplete",
                                     "design:PandaSecondToolStart", "design:PandaSecondToolComplete",
                                     "design:PandaThirdToolStart", "design:PandaThirdToolComplete",
                                     "design:PandaForthToolStart", "design:PandaForthToolComplete",
                                     "design:PandaFifthToolStart", "design:PandaFifthToolComplete",
                                     "design:PandaSixthToolStart", "design:PandaSixthToolCompleted",
                                     "design:PandaSeventhToolStart", "design:PandaSeventhToolCompleted",
                                     "named:GamePlay_Panda_Complete", "progression:2:PandaGamePlay"}}),
    [](const ::testing::TestParamInfo<TreatmentCase>& info) {
      return std::string(info.param.scene).substr(9);
    });

// On any screen shape the whole room shows (between bars), so the player finishes each treatment just
// as on the reference screen: the same events, the same end.
TEST(AutoplayScreenTest, FinishesEachTreatmentOnAnUprightAWideAndAFourByThreeScreen) {
  auto play = [](const char* scene, int w, int h) {
    Game g(OnScreen(w, h));
    autoplay::Autoplay player(g.engine, {});
    g.Load(scene);
    for (int frame = 0; frame < 60 * 300 && player.treatments_done() < 1; ++frame) {
      player.Tick();
      g.engine.Step(Game::kDt);
    }
    EXPECT_EQ(player.treatments_done(), 1) << "stalled at: " << player.last_action();
    EXPECT_EQ(g.scene_name(), "Selection");
    std::vector<std::string> events;
    for (const engine::TraceEvent* e : g.engine.trace().OfKind("analytics"))
      if (e->stamp.scene == scene) events.push_back(e->Text("type") + ":" + e->Text("name"));
    return events;
  };
  for (const char* scene : {"GamePlay Pinguin", "GamePlay Panda"}) {
    const std::vector<std::string> reference = play(scene, 1920, 1080);
    for (auto [w, h] : {std::pair{1080, 2160}, {2560, 1080}, {800, 600}}) {
      SCOPED_TRACE(std::string(scene) + " at " + std::to_string(w) + "x" + std::to_string(h));
      EXPECT_EQ(play(scene, w, h), reference);
    }
  }
}

// Each pointing hand's fingertip rests on what it points at: played through, every time a hand shows,
// a press at the fingertip's screen point goes to the button it points at, on the reference screen and
// on an upright one.
TEST(PointingHandTest, TheFingertipRestsOnTheButtonItPointsAt) {
  // The fingertip in both hand drawings (shared/hand_01.svg, hand_02.svg): the top of the pointing
  // finger, turned with the hand, as a fraction of the drawing from its top-left corner.
  constexpr float kTipX = 0.27f, kTipY = 0.14f;
  const std::pair<const char*, const char*> kPointsAt[] = {
      {"Indication_Lamp", "Lamp_Rotating"},          {"Indication_Water_Shower", "WaterShower"},
      {"Indication_Water_Sucker", "WaterSucker"},    {"Indication_MouthWash_Bottle", "MouthWash_Bottle"},
      {"Indication_Tooth_Paste", "ToothPaste_Tube"},
  };
  for (const char* scene : {"GamePlay Pinguin", "GamePlay Panda"})
    for (auto [w, h] : {std::pair{1920, 1080}, {1080, 2160}}) {
      SCOPED_TRACE(std::string(scene) + " at " + std::to_string(w) + "x" + std::to_string(h));
      Game g(OnScreen(w, h));
      autoplay::Autoplay player(g.engine, {});
      g.Load(scene);
      std::map<std::string, int> checked;
      std::map<std::string, bool> shown;
      for (int frame = 0; frame < 60 * 300 && player.treatments_done() < 1; ++frame) {
        if (g.scene_name() == scene) {
          for (auto [hand_name, target_name] : kPointsAt) {
            engine::GameObject& hand = g.Find("Indications/" + std::string(hand_name));
            const bool now = hand.active_in_hierarchy();
            if (now && !shown[hand_name]) {
              ++checked[hand_name];
              const auto* hands = hand.Get<shell::IndicationScript>();
              engine::GameObject& frame_shown =
                  hands->Hand_01->active_self() ? *hands->Hand_01 : *hands->Hand_02;
              const engine::Vec2 size = frame_shown.sprite()->size;
              const engine::Vec2 tip = g.engine.WorldToScreen(
                  frame_shown.TransformPoint({(kTipX - 0.5f) * size.x, (0.5f - kTipY) * size.y, 0}));
              // A press there presses the button pointed at.
              engine::GameObject& target = g.Find(std::string(target_name));
              const engine::Engine::PressHit hit = g.engine.HitAt(tip);
              EXPECT_EQ(hit.collider, &target)
                  << hand_name << " at " << g.scene().now() << " s: the fingertip (" << tip.x << ", " << tip.y
                  << ") is on "
                  << (hit.ui         ? hit.ui->name()
                      : hit.collider ? hit.collider->name()
                                     : "nothing")
                  << ", not on " << target_name;
            }
            shown[hand_name] = now;
          }
        }
        player.Tick();
        g.engine.Step(Game::kDt);
      }
      ASSERT_EQ(player.treatments_done(), 1) << player.last_action();
      for (auto [hand_name, target_name] : kPointsAt)
        EXPECT_GT(checked[hand_name], 0) << hand_name << " showed";
    }
}

// From the last tooth: the closing starts when the laser is home; the black cover comes 9.25 s and the
// next scene 9.75 s after the closing's start.
TEST_F(Played, ThePinguinLeavesNineAndAQuarterSecondsAfterTheClosingStarts) {
  g.Load("GamePlay Pinguin");
  ASSERT_TRUE(PlayUntil([&] { return player.treatments_done() == 1; }));
  // Unscaled times of the first records, across the scene change.
  auto first = [&](const std::string& kind, const std::string& name) {
    for (const engine::TraceEvent* e : g.engine.trace().OfKind(kind))
      if (e->Text("name") == name) return e->stamp.t;
    return -1.0;
  };
  const double closing = first("analytics", "PinguinSevenToolComplete");  // sent as the closing starts
  ASSERT_GT(closing, 0);
  EXPECT_NEAR(first("active", "BlackImage_FadeIn") - closing, 9.25, 1e-4);
  EXPECT_NEAR(first("scene_load", "Selection") - closing, 9.75, 1.0 / 60 + 1e-4);
}

// The back key while the mouthwash pours: pouring, gargling and the holder swap stand still in the pause
// and go on where they stood, all on time counted without the pause.
TEST_F(Played, TheMouthwashSequenceStandsStillInThePauseAndResumesWhereItStood) {
  g.Load("GamePlay Pinguin");
  ASSERT_TRUE(PlayUntil([&] { return g.Find("MouthWash_Bottle").button()->interactable(); }));
  g.Tap("MouthWash_Bottle");
  const double pressed = g.scene().now() - Game::kDt;
  g.RunToGameTime(pressed + 3.0);  // pouring since 2.5 s
  g.Back();
  g.Run(0.6);
  const double paused = g.scene().now();
  const float layer = g.Find("MouthWash_Layer").local_scale.x;
  EXPECT_GT(layer, 0);
  EXPECT_LT(layer, 0.4f);
  g.Run(10);
  EXPECT_DOUBLE_EQ(g.scene().now(), paused);
  EXPECT_FLOAT_EQ(g.Find("MouthWash_Layer").local_scale.x, layer);
  EXPECT_TRUE(g.Plays("Garara_Sound").empty());
  EXPECT_FALSE(g.Active("Tool_Holder_02"));
  g.Tap("Exit_No_Button");
  g.RunToGameTime(pressed + 13.1);
  ASSERT_EQ(g.Plays("Garara_Sound").size(), 1u);
  EXPECT_NEAR(g.Plays("Garara_Sound")[0], pressed + 7.0, 1e-4);
  EXPECT_NEAR(g.FirstAt("active", "name", "Tool_Holder_02"), pressed + 11.0, 1e-4);
  EXPECT_NEAR(g.FirstAt("analytics", "name", "PinguinSixthToolStart"), pressed + 13.0, 1e-4);
}

}  // namespace

namespace {

// The road of one treatment, from the splash, by the autoplay player alone: play in the menu, the
// penguin the hint points at, its intro, its treatment, and back in the clinic, which pans by -1000 to
// the pig, due next, and points at it.
TEST_F(Played, FromTheSplashThroughThePenguinsTreatmentBackToTheClinic) {
  g.Load("Splash");
  ASSERT_TRUE(PlayUntil([&] { return player.treatments_done() == 1; }, 400)) << player.last_action();
  EXPECT_EQ(g.SceneLoads(), (std::vector<std::string>{"Splash", "MainMenu", "Selection", "Talking Pinguin",
                                                      "GamePlay Pinguin", "Selection"}));
  EXPECT_EQ(g.engine.prefs().GetInt("Pinguin_Played"), 1);
  const float start = g.Find("Scroller_Content").local_position.x;
  g.RunToGameTime(5.1);
  EXPECT_FLOAT_EQ(g.Find("Scroller_Content").local_position.x, start - 1000);
  EXPECT_TRUE(g.Active("Piggy_Indication"));
  for (const char* other : {"Pinguin_Indication", "Panda_Indication", "Squirrel_Indication"})
    EXPECT_FALSE(g.Active(other)) << other;
}

// With a count, the player treats patient after patient along the rotation; the intros are skipped
// when asked.
TEST(AutoplayRoadTest, TreatsFourPatientsInARowSkippingTheIntros) {
  Game g;
  autoplay::Autoplay player(g.engine, {4, true});
  g.Load("Splash");
  for (int frame = 0; frame < 60 * 600 && player.Tick(); ++frame) g.engine.Step(Game::kDt);
  EXPECT_EQ(player.treatments_done(), 4);
  std::vector<std::string> treatments;
  for (const std::string& s : g.SceneLoads())
    if (s.rfind("GamePlay ", 0) == 0) treatments.push_back(s);
  EXPECT_EQ(treatments, (std::vector<std::string>{"GamePlay Pinguin", "GamePlay Piggy", "GamePlay Squirrel",
                                                  "GamePlay Panda"}));
  EXPECT_EQ(g.SceneLoads().back(), "Selection");
  for (const char* key : {"Pinguin_Played", "Piggy_Played", "Squirrel_Played", "Panda_Played"})
    EXPECT_EQ(g.engine.prefs().GetInt(key), key == std::string("Panda_Played")) << key;
}

// The flow variant from the first run, played by the player alone from the splash: one patient chosen,
// and each treatment leads straight to the next of the rotation, four real treatments in a row with
// no intro between them, until the counter reaches 3 and the clinic is back.
TEST(AutoplayRoadTest, TheFlowVariantTreatsAllFourPatientsOneAfterAnother) {
  Game g;
  shell::Settings(g.engine).flow_variant = true;
  autoplay::Autoplay player(g.engine, {4, false});
  g.Load("Splash");
  for (int frame = 0; frame < 60 * 600 && player.Tick(); ++frame) g.engine.Step(Game::kDt);
  ASSERT_EQ(player.treatments_done(), 4) << player.last_action();
  EXPECT_EQ(g.SceneLoads(),
            (std::vector<std::string>{"Splash", "MainMenu", "Selection", "GamePlay Pinguin", "GamePlay Piggy",
                                      "GamePlay Squirrel", "GamePlay Panda", "Selection"}));
  EXPECT_EQ(g.engine.prefs().GetInt(shell::keys::kFlowCounter), 3);
  // Each was a real treatment: every patient's own treatment ended with its completion event.
  std::vector<std::string> completed;
  for (const engine::TraceEvent* e : g.engine.trace().OfKind("analytics"))
    if (e->Text("type") == "progression" && e->Text("status") == "2" &&
        e->stamp.scene.rfind("GamePlay", 0) == 0)
      completed.push_back(e->Text("stage"));
  EXPECT_EQ(completed, (std::vector<std::string>{"PinguinGamePlay", "PiggyGamePlay", "SquirrelGamePlay",
                                                 "PandaGamePlay"}));
}

}  // namespace
