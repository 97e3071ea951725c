// The clinic selection scene on its real scene file, on game time: the opening pan and the patient hint
// by the played flags, the prop hints from the third visit of a run, the staged arrival of each patient
// with its times, the scene each patient leads to in every state of the flow variant, the strip's drag,
// and what a broken scene file gets.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/animator.h"
#include "engine/scene_file.h"
#include "engine/tween.h"
#include "game_support.h"
#include "selection/selection_scene.h"
#include "shell/prefs_keys.h"
#include "support.h"

namespace {

using selection::SelectionScene;
using testing_support::Game;
namespace keys = shell::keys;

const char* const kPatientHints[] = {"Pinguin_Indication", "Panda_Indication", "Piggy_Indication",
                                     "Squirrel_Indication"};
const char* const kPropHints[] = {"Fire_Indication", "Printer_Indication", "Calender_Indication"};
const char* const kPatientButtons[] = {"Pinguin_Button", "Panda_Button", "Piggy_Button", "Squirrel_Button"};

SelectionScene& Controller(Game& g) {
  return *g.Find("Selection_Controller").Get<SelectionScene>();
}
float StripX(Game& g) {
  return g.Find("Scroller_Content").local_position.x;
}
bool Settled(Game& g) {
  return g.scene_name() == "Selection" && !g.Active("BlackImage_FadeOut");
}
// Loads the scene and runs its opening until the child may touch it.
void LoadSettled(Game& g) {
  g.Load("Selection");
  ASSERT_TRUE(g.RunUntil([&] { return Settled(g); }, 8));
}
std::vector<std::string> ActiveOf(Game& g, const std::vector<const char*>& names) {
  std::vector<std::string> out;
  for (const char* n : names)
    if (g.Active(n)) out.push_back(n);
  return out;
}
// The scenes a patient leads to, as empty stand-ins: these tests look at where the selection scene goes,
// whatever state the next scenes' own files are in.
struct NextScenes {
  testing_support::TempDir dir{"selection_next"};
  explicit NextScenes(Game& g) {
    const std::string file = (dir.path / "next.json").string();
    std::ofstream(file) << R"({"objects": []})";
    for (const char* name : {"Talking Pinguin", "Talking Panda", "GamePlay Pinguin", "GamePlay Panda",
                             "GamePlay Piggy", "GamePlay Squirrel"})
      g.engine.AddSceneFile(name, file);
  }
};
// Game time of the first trace record after record `from` that `match` accepts; -1 if none.
template <class Match>
double StAfter(Game& g, size_t from, Match match) {
  const auto& events = g.engine.trace().events();
  for (size_t i = from; i < events.size(); ++i)
    if (match(events[i])) return events[i].stamp.st;
  return -1;
}
auto Sound(const std::string& name, const std::string& action) {
  return [=](const engine::TraceEvent& e) {
    return e.kind == "sound" && e.Text("name") == name && e.Text("action") == action;
  };
}

// The opening: nothing moves for 4 s, the strip pans by the offset of the played flags over the fifth
// second, then exactly one patient hint shows and the cover goes. Of two flags at 1 the Pinguin's rule
// wins; the pan and the hint test the flags in different orders.
TEST(SelectionOpeningTest, PansByThePlayedFlagsAndPointsAtThePatientDueNext) {
  struct Case {
    std::vector<const char*> played;
    float pan;
    const char* hint;
  };
  const Case cases[] = {
      {{}, 1428, "Pinguin_Indication"},
      {{keys::kPinguinPlayed}, -1000, "Piggy_Indication"},
      {{keys::kPiggyPlayed}, -1000, "Squirrel_Indication"},
      {{keys::kSquirrelPlayed}, 885, "Panda_Indication"},
      {{keys::kPandaPlayed}, 1428, "Pinguin_Indication"},
      {{keys::kPinguinPlayed, keys::kPandaPlayed}, -1000, "Piggy_Indication"},
      {{keys::kPandaPlayed, keys::kSquirrelPlayed}, 1428, "Panda_Indication"},
  };
  for (const Case& c : cases) {
    std::string label;
    for (const char* key : c.played) label += std::string(key) + " ";
    SCOPED_TRACE(label.empty() ? "nobody played" : label);
    Game g;
    for (const char* key : c.played) g.engine.prefs().SetInt(key, 1);
    g.Load("Selection");
    const float start = StripX(g);
    g.RunToGameTime(3.98);
    EXPECT_FLOAT_EQ(StripX(g), start);
    EXPECT_TRUE(g.Active("BlackImage_FadeOut"));
    EXPECT_TRUE(ActiveOf(g, {std::begin(kPatientHints), std::end(kPatientHints)}).empty());
    g.RunToGameTime(4.5);
    EXPECT_NEAR(StripX(g), start + c.pan / 2, 20);
    g.RunToGameTime(5.02);
    EXPECT_FLOAT_EQ(StripX(g), start + c.pan);
    EXPECT_EQ(ActiveOf(g, {std::begin(kPatientHints), std::end(kPatientHints)}),
              std::vector<std::string>{c.hint});
    EXPECT_FALSE(g.Active("BlackImage_FadeOut"));
    EXPECT_NEAR(g.FirstAt("active", "name", "BlackImage_FadeOut"), 5.0, 1e-4);
  }
}

TEST(SelectionOpeningTest, SendsItsEventsAndPutsTheChimneyOutAtEveryVisit) {
  Game g;
  g.engine.prefs().SetInt(keys::kChimniButtonPressedValue, 1);
  g.Load("Selection");
  for (const char* log : {"Wood_Glow_01", "Wood_Glow_02"})
    g.scene().tweens().PlayConfigured(g.Find(log).id());
  g.Run(4.5);
  EXPECT_GT(g.Find("Wood_Glow_01").image()->color.a, 0);  // glowing until the strip settles
  g.RunUntil([&] { return Settled(g); }, 2);
  EXPECT_EQ(g.engine.prefs().GetInt(keys::kChimniButtonPressedValue), 0);
  g.Run(1);
  for (const char* log : {"Wood_Glow_01", "Wood_Glow_02"}) {
    EXPECT_EQ(g.Find(log).image()->color, (engine::Color{1, 1, 1, 0})) << log;
  }
  EXPECT_EQ(g.Analytics("progression"), std::vector<std::string>{"1:Selection"});
  EXPECT_EQ(g.Analytics("named"),
            (std::vector<std::string>{"Game_Start", "MainMenu_Start", "Selection_Start"}));
  EXPECT_NEAR(g.FirstAt("analytics", "name", "Game_Start"), 3.0, 1e-4);
  // The strip's hint goes 3 s after the strip settled.
  EXPECT_TRUE(g.Active("Scroller_Indication"));
  g.RunToGameTime(7.98);
  EXPECT_TRUE(g.Active("Scroller_Indication"));
  g.RunToGameTime(8.02);
  EXPECT_FALSE(g.Active("Scroller_Indication"));
}

// The prop hints count the visits of one run (not stored): none on the first two, two of the three from
// the third on, as the random pick says. A new run starts counting again.
TEST(SelectionOpeningTest, PropHintsShowFromTheThirdVisitOfARunOnly) {
  const std::vector<const char*> props(std::begin(kPropHints), std::end(kPropHints));
  const std::vector<std::string> pairs[] = {
      {"Fire_Indication", "Calender_Indication"},
      {"Fire_Indication", "Printer_Indication"},
      {"Printer_Indication", "Calender_Indication"},
  };
  Game g;
  for (int visit = 1; visit <= 5; ++visit) {
    SCOPED_TRACE("visit " + std::to_string(visit));
    LoadSettled(g);
    EXPECT_EQ(SelectionScene::Item_Indication_Counter(g.engine), visit);
    if (visit < 3) {
      EXPECT_TRUE(ActiveOf(g, props).empty());
    } else {
      const int pick = Controller(g).Item_Indication_Random_Counter;
      ASSERT_GE(pick, 0);
      ASSERT_LE(pick, 2);
      EXPECT_EQ(ActiveOf(g, props), pairs[pick]);
    }
  }
  Game next_run;
  LoadSettled(next_run);
  EXPECT_TRUE(ActiveOf(next_run, props).empty());
}

// ---- the arrival ----

// Each patient's staged arrival, timed from its button: the door opens 0.4 s after the first pan, the
// giraffe calls once it stands by the patient, the door closes 4.75 s and the steps stop 6 s after the
// two start to leave, and the switch comes 2.75 s after the last pan. Leaving, the waiting pose gives way
// to the walking one (for the penguin as well: only one penguin walks off).
TEST(SelectionArrivalTest, EachPatientArrivesOnItsOwnTimesAndLoadsItsScene) {
  struct Case {
    const char* button;
    const char* patient;
    double door_opens, calls, load;
    const char* scene;
  };
  const Case cases[] = {
      {"Piggy_Button", "Piggy", 1.1, 3.45, 11.7, "GamePlay Piggy"},
      {"Squirrel_Button", "Squirrel", 1.1, 3.45, 11.7, "GamePlay Squirrel"},
      {"Panda_Button", "Panda", 1.9, 6.5, 14.75, "Talking Panda"},
      {"Pinguin_Button", "Pinguin", 1.4, 6.0, 13.25, "Talking Pinguin"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    Game g;
    NextScenes next(g);
    LoadSettled(g);
    const size_t from = g.engine.trace().events().size();
    g.Tap(c.button);
    const double pressed = StAfter(g, from, [&](const engine::TraceEvent& e) {
      return e.kind == "press" && e.Text("name") == c.button;
    });
    ASSERT_GE(pressed, 0);
    g.RunToGameTime(pressed + c.calls + 1.02);
    const std::string patient = c.patient;
    EXPECT_FALSE(g.Active(patient + "_Front_Pose"));
    EXPECT_TRUE(g.Find(patient + "_Side_Pose").FindChild("Walk")->active_in_hierarchy());
    EXPECT_LT(g.Find("Jiraffe_Front_Pose").local_scale.x, 0);  // it turned to face the door

    ASSERT_TRUE(g.RunUntil([&] { return g.scene_name() != "Selection"; }, 16));
    EXPECT_EQ(g.scene_name(), c.scene);
    EXPECT_NEAR(StAfter(g, from, Sound("Door_Close_Sound", "play")) - pressed, c.door_opens, 1e-3);
    EXPECT_NEAR(StAfter(g, from, Sound("Jiraffe_Walking_Sound", "play")) - pressed, c.door_opens, 1e-3);
    EXPECT_NEAR(StAfter(g, from, Sound("Come_Sound", "play")) - pressed, c.calls, 1e-3);
    const double leave = c.calls + 1;
    double door_closes = -1;
    int door_sounds = 0;
    for (size_t i = from; i < g.engine.trace().events().size(); ++i) {
      const engine::TraceEvent& e = g.engine.trace().events()[i];
      if (Sound("Door_Close_Sound", "play")(e) && ++door_sounds == 2) door_closes = e.stamp.st;
    }
    EXPECT_NEAR(door_closes - pressed, leave + 4.75, 1e-3);
    EXPECT_NEAR(StAfter(g, from, Sound("Jiraffe_Walking_Sound", "stop")) - pressed, leave + 6, 1e-3);
    const double switched = StAfter(g, from, [](const engine::TraceEvent& e) {
      return e.kind == "analytics" && e.Text("type") == "progression" && e.Text("status") == "2";
    });
    EXPECT_NEAR(switched - pressed, c.load, 1e-3);
    std::vector<std::string> named = g.Analytics("named");
    EXPECT_EQ(named.back(), "Selection_" + patient + "_Selected");
  }
}

// Every patient's button leads to the scene of its flow-variant state: with the variant on and no direct
// move made yet the Pinguin and the Panda skip their intros; the Piggy and the Squirrel never have one.
TEST(SelectionArrivalTest, TheButtonsLeadToTheSceneOfTheFlowVariantState) {
  struct State {
    int variant, counter;
  };
  struct Case {
    const char* button;
    State state;
    const char* scene;
  };
  const Case cases[] = {
      {"Pinguin_Button", {0, 0}, "Talking Pinguin"},    {"Pinguin_Button", {1, 0}, "GamePlay Pinguin"},
      {"Pinguin_Button", {1, 2}, "Talking Pinguin"},    {"Panda_Button", {0, 0}, "Talking Panda"},
      {"Panda_Button", {1, 0}, "GamePlay Panda"},       {"Panda_Button", {1, 3}, "Talking Panda"},
      {"Piggy_Button", {0, 0}, "GamePlay Piggy"},       {"Piggy_Button", {1, 0}, "GamePlay Piggy"},
      {"Piggy_Button", {1, 1}, "GamePlay Piggy"},       {"Squirrel_Button", {0, 0}, "GamePlay Squirrel"},
      {"Squirrel_Button", {1, 0}, "GamePlay Squirrel"}, {"Squirrel_Button", {1, 3}, "GamePlay Squirrel"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.button) + " variant " + std::to_string(c.state.variant) + " counter " +
                 std::to_string(c.state.counter));
    Game g;
    NextScenes next(g);
    g.engine.prefs().SetInt(keys::kTavikFlow, c.state.variant);
    g.engine.prefs().SetInt(keys::kFlowCounter, c.state.counter);
    LoadSettled(g);
    g.Tap(c.button);
    ASSERT_TRUE(g.RunUntil([&] { return g.scene_name() != "Selection"; }, 16));
    EXPECT_EQ(g.scene_name(), c.scene);
    std::vector<std::string> progression;
    for (const engine::TraceEvent* e : g.engine.trace().OfKind("analytics"))
      if (e->stamp.scene == "Selection" && e->Text("type") == "progression")
        progression.push_back(e->Text("status") + ":" + e->Text("stage"));
    EXPECT_EQ(progression, (std::vector<std::string>{"1:Selection", "2:Selection"}));
  }
}

// While a patient arrives the other buttons and the strip are shut and the hints are gone; the home button
// still leaves at once.
TEST(SelectionArrivalTest, DuringAnArrivalNoSecondArrivalStartsAndHomeStillLeaves) {
  Game g;
  for (int visit = 0; visit < 2; ++visit)
    SelectionScene::Item_Indication_Counter(g.engine)++;  // prop hints on
  LoadSettled(g);
  ASSERT_EQ(ActiveOf(g, {std::begin(kPropHints), std::end(kPropHints)}).size(), 2u);
  g.Tap("Pinguin_Button");
  EXPECT_TRUE(ActiveOf(g, {std::begin(kPatientHints), std::end(kPatientHints)}).empty());
  EXPECT_TRUE(ActiveOf(g, {std::begin(kPropHints), std::end(kPropHints)}).empty());
  for (const char* b : kPatientButtons) EXPECT_FALSE(g.Find(b).button()->interactable()) << b;
  EXPECT_FALSE(g.Find("Scroller_RayCast_Off_01").image()->raycast_target);
  EXPECT_FALSE(g.Find("Scroller_RayCast_Off_02").image()->raycast_target);
  g.Run(2);
  g.Tap("Squirrel_Button");
  g.Tap("Piggy_Button");
  g.Run(1);
  std::vector<std::string> selected;
  for (const std::string& e : g.Analytics("named"))
    if (e.rfind("Selection_", 0) == 0 && e != "Selection_Start") selected.push_back(e);
  EXPECT_EQ(selected, std::vector<std::string>{"Selection_Pinguin_Selected"});
  g.Tap("Home_Button");
  EXPECT_EQ(g.scene_name(), "MainMenu");
  EXPECT_EQ(g.Analytics("design"), std::vector<std::string>{"SelectionBack"});
}

// ---- the strip ----

// A finger on the strip slides it and it stops at its ends; a finger that starts on a patient, or any
// before the strip settles, leaves it where it is.
TEST(SelectionStripTest, AFingerSlidesTheStripBetweenItsEnds) {
  Game g;
  auto drag = [&](engine::Vec2 from, float dx) {
    g.engine.input().PointerDown(from);
    g.engine.Step(Game::kDt);
    for (int i = 1; i <= 10; ++i) {
      g.engine.input().PointerMove({from.x + dx * i / 10, from.y});
      g.engine.Step(Game::kDt);
    }
    g.engine.input().PointerUp({from.x + dx, from.y});
    g.engine.Step(Game::kDt);
  };
  const engine::Vec2 floor{960, 1060};  // bare floor below the patients
  g.Load("Selection");
  g.Run(1);
  float before = StripX(g);
  drag(floor, -300);
  EXPECT_FLOAT_EQ(StripX(g), before);  // the cover still holds every touch

  g.RunUntil([&] { return Settled(g); }, 8);
  const SelectionScene& c = Controller(g);
  before = StripX(g);
  drag(floor, -300);
  EXPECT_NEAR(StripX(g), before - 300, 1e-3);
  drag(floor, 2000);
  EXPECT_FLOAT_EQ(StripX(g), c.Scroller_Max_X);
  for (int i = 0; i < 4; ++i) drag(floor, -1500);
  EXPECT_FLOAT_EQ(StripX(g), c.Scroller_Min_X);

  before = StripX(g);
  engine::Vec2 on_piggy = engine::ScreenPointOf(g.engine, g.Find("Piggy_Button"));
  g.engine.input().PointerDown(on_piggy);
  g.engine.Step(Game::kDt);
  g.engine.input().PointerMove({on_piggy.x - 400, on_piggy.y});
  g.engine.Step(Game::kDt);
  EXPECT_FLOAT_EQ(StripX(g), before);
  g.engine.input().PointerUp({on_piggy.x - 400, on_piggy.y});
  g.engine.Step(Game::kDt);
  EXPECT_EQ(g.scene_name(), "Selection");
  EXPECT_TRUE(g.Find("Piggy_Button").button()->interactable());  // released off the button: no choice
}

// The back key in the middle of a drag: the strip stops where it is at once and stays there while the
// finger goes on moving, before the pause takes hold and after; it does not jump to the finger once the
// panel is cancelled.
TEST(SelectionStripTest, TheStripHoldsStillWhenTheExitPanelOpensMidDrag) {
  Game g;
  LoadSettled(g);
  const engine::Vec2 floor{960, 1060};
  const float start = StripX(g);
  g.engine.input().PointerDown(floor);
  g.engine.Step(Game::kDt);
  g.engine.input().PointerMove({floor.x - 100, floor.y});
  g.engine.Step(Game::kDt);
  ASSERT_NEAR(StripX(g), start - 100, 1e-3) << "the drag is on";
  g.engine.input().BackKey();
  g.engine.Step(Game::kDt);
  ASSERT_TRUE(g.Active("Exit_Panel"));
  const float held = StripX(g);
  for (int i = 1; i <= 60; ++i) {  // a second: through the pause's start at 0.5 s
    g.engine.input().PointerMove({floor.x - 100 - 10.0f * float(i), floor.y});
    g.engine.Step(Game::kDt);
    ASSERT_FLOAT_EQ(StripX(g), held) << "frame " << i << " after the back key";
  }
  ASSERT_EQ(g.engine.time_scale(), 0);
  g.engine.input().PointerUp({floor.x - 700, floor.y});
  g.engine.Step(Game::kDt);
  g.Tap("Exit_No_Button");
  g.Run(0.5);
  EXPECT_FLOAT_EQ(StripX(g), held);
}

// A choice made with the strip slid to its far end still pans no further than the strip goes, and the
// arrival keeps its times.
TEST(SelectionStripTest, ThePansOfAnArrivalStopAtTheStripsEnd) {
  Game g;
  g.engine.prefs().SetInt(keys::kPiggyPlayed, 1);
  LoadSettled(g);
  const SelectionScene& c = Controller(g);
  g.Tap("Piggy_Button");
  g.Run(0.8);
  EXPECT_FLOAT_EQ(StripX(g), c.Scroller_Min_X);
  g.RunUntil([&] { return g.FirstAt("sound", "name", "Come_Sound") >= 0; }, 5);
  EXPECT_FLOAT_EQ(StripX(g), selection::Arrival(shell::Patient::kPiggy).strip_target);
  g.Run(5.7);  // the call, then the last pan of 4.5 s
  EXPECT_FLOAT_EQ(StripX(g), c.Scroller_Min_X);
}

// ---- a broken scene file ----

TEST(SelectionSceneFileTest, AMissingPartIsAnErrorNamingTheField) {
  const std::string file = std::string(DENTAL_SOURCE_DIR) + "/scenes/selection.json";
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  struct Case {
    std::string from, to, field;
  };
  const Case cases[] = {
      {"\"Scroller_Min_X\": -986", "\"Scroller_Min_X\": 5000", "Scroller_Min_X"},
      {"\"Piggy_Front_Pose\": \"Piggy_Front_Pose\"", "\"Piggy_Front_Pose\": \"Piggy_Mat\"",
       "Piggy_Front_Pose"},
      // the calendar's rows: one number short on the right, a number without a drawing on the left,
      // fewer than the 18 a shuffle may stop on
      {"[\"Right_01\", ", "[", "Calender_Number_Array_Right"},
      {"[\"Left_01\", ", "[\"Calender_Digit_Left\", ", "Calender_Number_Array_Left"},
      {"[\"Left_01\", \"Left_02\", \"Left_03\",", "[", "Calender_Number_Array_Left"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    std::string broken = text.str();
    const size_t at = broken.find(c.from);
    ASSERT_NE(at, std::string::npos);
    broken.replace(at, c.from.size(), c.to);
    Game g;
    try {
      g.engine.RunScene(engine::LoadSceneText(g.engine, "Selection", broken, file));
      ADD_FAILURE() << "no error";
    } catch (const engine::SceneFileError& e) {
      // The controller's own checks name the field; the loader names it by its place in the file.
      const std::string what = e.what();
      EXPECT_TRUE(what.find("field \"" + c.field + "\"") != std::string::npos ||
                  what.find(".fields." + c.field + "\"") != std::string::npos)
          << what;
    }
  }
}

}  // namespace
