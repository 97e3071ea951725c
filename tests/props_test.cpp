// The clinic hall's props on the real scene file, on game time: the props that are busy until their end
// step and the ones that start again at every tap (one table each), the chimney's toggle and its next
// visit, the printer's shakes and pages, the tray that stays turned, the calendar's shuffle and the
// numbers it may stop on, which props put the prop hints away, and the autoplay player leaving them alone.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "autoplay/autoplay.h"
#include "engine/animator.h"
#include "engine/input.h"
#include "engine/tween.h"
#include "game_support.h"
#include "selection/selection_scene.h"
#include "shell/prefs_keys.h"
#include "support.h"

namespace {

using selection::SelectionScene;
using testing_support::Game;
namespace keys = shell::keys;

const char* const kPropHints[] = {"Fire_Indication", "Printer_Indication", "Calender_Indication"};

SelectionScene& Controller(Game& g) {
  return *g.Find("Selection_Controller").Get<SelectionScene>();
}

// Loads the hall and runs its opening until the child may touch it.
void LoadSettled(Game& g) {
  g.Load("Selection");
  ASSERT_TRUE(
      g.RunUntil([&] { return g.scene_name() == "Selection" && !g.Active("BlackImage_FadeOut"); }, 8));
}

// Slides the strip so that the object stands in the middle of the screen, where a child can tap it.
void BringIntoView(Game& g, const std::string& name) {
  engine::GameObject& strip = g.Find("Scroller_Content");
  for (int i = 0; i < 3; ++i) {
    const engine::Vec2 p = engine::ScreenPointOf(g.engine, g.Find(name));
    strip.local_position.x += (g.engine.game_view().w / 2 - p.x) * engine::Engine::kReferenceWidth /
                              static_cast<float>(g.engine.game_view().w);
  }
  ASSERT_NEAR(engine::ScreenPointOf(g.engine, g.Find(name)).x, g.engine.game_view().w / 2.0f, 1);
}

double Now(Game& g) {
  return g.scene().now();
}

int Presses(Game& g, const std::string& operation) {
  int n = 0;
  for (const engine::TraceEvent* e : g.engine.trace().OfKind("press"))
    if (e->Text("operation") == operation) ++n;
  return n;
}

// Game times at which the button became pressable again.
std::vector<double> Wakes(Game& g, const std::string& button) {
  std::vector<double> at;
  for (const engine::TraceEvent* e : g.engine.trace().OfKind("button"))
    if (e->Text("name") == button && e->Text("pressable") == "true") at.push_back(e->stamp.st);
  return at;
}

std::vector<double> Stops(Game& g, const std::string& sound) {
  std::vector<double> at;
  for (const engine::TraceEvent* e : g.engine.trace().OfKind("sound"))
    if (e->Text("name") == sound && e->Text("action") == "stop") at.push_back(e->stamp.st);
  return at;
}

// Game time of the press of `operation` that was just made.
double LastPress(Game& g, const std::string& operation) {
  double at = -1;
  for (const engine::TraceEvent* e : g.engine.trace().OfKind("press"))
    if (e->Text("operation") == operation) at = e->stamp.st;
  return at;
}

// ---- busy until the end step ----

struct BusyProp {
  const char* button;
  const char* operation;
  double busy;                         ///< from the tap to the end step
  const char* sound;                   ///< played at the tap (the tooth's: 1 s later)
  bool stops_sound;                    ///< the end step stops it
  std::function<void(Game&)> at_rest;  ///< what the end step leaves
};
void PrintTo(const BusyProp& p, std::ostream* os) {
  *os << p.button;
}

engine::Vec3 Pos(Game& g, const char* name) {
  return g.Find(name).local_position;
}

const BusyProp kBusyProps[] = {
    {"Teeth_Button", "Teeth_Button_Func_01", 2.35, "Teeth_Sound", false,
     [](Game& g) {
       EXPECT_TRUE(g.Active("Teeth_Single"));
       EXPECT_FALSE(g.Active("Drawing"));
       EXPECT_TRUE(Controller(g).Teeth_Animator_Button->enabled());
       EXPECT_EQ(Controller(g).Teeth_Animator_Button->current_state(), "Teeth_Animation");
     }},
    {"PSmallPensil_Button", "Small_Pensil_Button", 1.2, "Pencil_Box_Sound", false,
     [](Game& g) {
       EXPECT_FALSE(Controller(g).Small_Pensil_Animator->enabled());
       EXPECT_EQ(Pos(g, "Pencil_02").y, 28);  // back in the cup
     }},
    {"Laptop_Button", "Laptop_Button_Func", 3.2, "Button_Sound", false,
     [](Game& g) {
       EXPECT_FALSE(Controller(g).Laptop_Animator->enabled());
       EXPECT_FALSE(g.Active("Screen"));
     }},
    {"Newspaper_Button", "Newspaper_Button_Func", 2.6, "Button_Sound", false,
     [](Game& g) {
       EXPECT_FALSE(Controller(g).Newspaper_Animator->enabled());
       EXPECT_EQ(g.Find("Newspaper_Button").local_scale.x, 1);
     }},
    {"Printer_Button", "Printer_Func", 3.7, "Printer_Sound", true,
     [](Game& g) {
       EXPECT_EQ(Pos(g, "Printer_Page_01").y, 64);
       EXPECT_EQ(Pos(g, "Printer_Page_02").y, 58);
       EXPECT_EQ(g.Find("Printer_Holder").local_scale.x, 1);
     }},
    {"Tray_Button", "Tray_Button_Func", 1.47, "Paper_Flying_Sound", false,
     [](Game& g) {
       // The middle page has settled; the outer two take 0.08 s longer.
       EXPECT_FLOAT_EQ(Pos(g, "Tray_Page_02").y, 0.055f);
       EXPECT_GT(Pos(g, "Tray_Page_01").y, 0.055f);
     }},
    {"Calneder_BUtton", "Calender_Func", 2.0, "Calender_Shuffle_Sound", true,
     [](Game& g) {
       EXPECT_EQ(Controller(g).Calender_Counter_01, 0);
       EXPECT_EQ(Controller(g).Calender_Counter_02, 0);
       EXPECT_EQ(Pos(g, "Calender_Number_01").y, 0);
       EXPECT_EQ(Pos(g, "Calender_Number_02").y, 0);
       EXPECT_TRUE(g.Active("Calender_Number_01_Mask"));
       EXPECT_TRUE(g.Active("Calender_Number_02_Mask"));
     }},
};

class BusyProps : public ::testing::TestWithParam<BusyProp> {};

// A tap starts the prop and shuts its button; a second tap while it plays does nothing; the end step
// comes at its time, wakes the button (and stops the prop's sound) and leaves the prop at rest; then a
// tap plays it again.
TEST_P(BusyProps, IgnoreTapsUntilTheirEndStep) {
  const BusyProp& p = GetParam();
  Game g;
  LoadSettled(g);
  BringIntoView(g, p.button);
  g.Tap(p.button);
  ASSERT_EQ(Presses(g, p.operation), 1);
  const double t0 = LastPress(g, p.operation);
  EXPECT_FALSE(g.Find(p.button).button()->interactable());
  g.RunToGameTime(t0 + p.busy / 2);
  g.Tap(p.button);
  EXPECT_EQ(Presses(g, p.operation), 1);
  g.RunToGameTime(t0 + p.busy - 0.03);
  EXPECT_FALSE(g.Find(p.button).button()->interactable());
  EXPECT_EQ(g.Plays(p.sound).size(), 1u);
  g.RunToGameTime(t0 + p.busy + 0.03);
  ASSERT_TRUE(g.Find(p.button).button()->interactable());
  ASSERT_EQ(Wakes(g, p.button).size(), 1u);
  EXPECT_NEAR(Wakes(g, p.button)[0], t0 + p.busy, 1e-4);
  if (p.stops_sound) {
    ASSERT_EQ(Stops(g, p.sound).size(), 1u);
    EXPECT_NEAR(Stops(g, p.sound)[0], t0 + p.busy, 1e-4);
  }
  p.at_rest(g);
  g.Tap(p.button);
  EXPECT_EQ(Presses(g, p.operation), 2);
  EXPECT_FALSE(g.Find(p.button).button()->interactable());
}

INSTANTIATE_TEST_SUITE_P(Props, BusyProps, ::testing::ValuesIn(kBusyProps),
                         [](const auto& info) { return std::string(info.param.button); });

// ---- started again at every tap ----

struct RestartingProp {
  const char* object;
  const char* operation;
  const char* state;
  bool clicks;  ///< plays the button sound
};
void PrintTo(const RestartingProp& p, std::ostream* os) {
  *os << p.object;
}

class RestartingProps : public ::testing::TestWithParam<RestartingProp> {};

// A plant, a wall picture or the plus sign never shuts its button: a tap while it plays starts its
// animation again from the beginning.
TEST_P(RestartingProps, StartTheirAnimationAgainAtEveryTap) {
  const RestartingProp& p = GetParam();
  Game g;
  LoadSettled(g);
  BringIntoView(g, p.object);
  engine::Animator& animator = *g.Find(p.object).animator();
  EXPECT_FALSE(animator.enabled());
  g.Tap(p.object);
  EXPECT_TRUE(animator.enabled());
  EXPECT_EQ(animator.current_state(), p.state);
  g.Run(0.4);
  EXPECT_NEAR(animator.state_time(), 0.4 + Game::kDt, 0.02);
  EXPECT_FALSE(animator.finished());
  g.Tap(p.object);
  EXPECT_EQ(Presses(g, p.operation), 2);
  EXPECT_NEAR(animator.state_time(), Game::kDt, 1e-3);
  EXPECT_TRUE(g.Find(p.object).button()->interactable());
  EXPECT_TRUE(Wakes(g, p.object).empty());
  EXPECT_EQ(g.Plays("Button_Sound").size(), p.clicks ? 2u : 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Props, RestartingProps,
    ::testing::Values(
        RestartingProp{"Plant_Left_Button", "Plant_Left_Button_Func", "Plant_Animation", false},
        RestartingProp{"Plant_Right_Button", "Plant_Right_Button_Func", "Plant_Animation", false},
        RestartingProp{"Wall_Scenery_01_Button", "Wall_Scenery_Button_01_Function", "WallScenery_Animation",
                       true},
        RestartingProp{"Wall_Scenery_02_Button", "Wall_Scenery_Button_02_Function", "WallScenery_Animation",
                       true},
        RestartingProp{"Wall_Scenery_03_Button", "Wall_Scenery_Button_03_Function", "WallScenery_Animation",
                       true},
        RestartingProp{"PlusSign_Button", "PlusSign_Button_Function", "PlusSign_Animation", true}),
    [](const auto& info) { return std::string(info.param.object); });

// ---- the prop hints ----

// The chimney, the printer and the calendar are the props the hints point at: a tap on any of them puts
// all three hints away; a tap on another prop leaves them.
TEST(PropHintsTest, TheHintedPropsPutEveryPropHintAway) {
  struct Case {
    const char* button;
    bool puts_away;
  } cases[] = {{"Chimni", true}, {"Printer_Button", true}, {"Calneder_BUtton", true}, {"Tray_Button", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    Game g;
    SelectionScene::Item_Indication_Counter(g.engine) = 2;  // the third visit of the run
    LoadSettled(g);
    int shown = 0;
    for (const char* h : kPropHints) shown += g.Active(h);
    ASSERT_EQ(shown, 2);
    BringIntoView(g, c.button);
    g.Tap(c.button);
    int after = 0;
    for (const char* h : kPropHints) after += g.Active(h);
    EXPECT_EQ(after, c.puts_away ? 0 : 2);
  }
}

// ---- the chimney ----

struct Chimney {
  Game& g;
  bool Burning() {
    const bool fire = g.Active("Fire");
    const bool animating = Controller(g).Fire_Animator_Button->enabled() &&
                           Controller(g).Fire_Animator_Button->current_state() == "Fire_Animation";
    bool glowing = true, dark = true;
    for (engine::GameObject* log : Controller(g).All_Wood_Glows_Array) {
      glowing = glowing && g.scene().tweens().LoopingConfigured(log->id());
      dark = dark && !g.scene().tweens().LoopingConfigured(log->id()) && log->image()->color.a == 0;
    }
    EXPECT_EQ(fire, animating);
    EXPECT_EQ(fire, glowing);
    EXPECT_EQ(!fire, dark);
    return fire;
  }
  int Stored() { return g.engine.prefs().GetInt(keys::kChimniButtonPressedValue); }
};

// Each tap toggles the chimney on its stored value: it lights (fire, flames, glowing logs, crackling)
// and goes out (logs dark, sound stopped), twice; the next visit finds it out whatever it was.
TEST(ChimneyTest, EveryTapTogglesItAndTheNextVisitFindsItOut) {
  Game g;
  LoadSettled(g);
  BringIntoView(g, "Chimni");
  Chimney c{g};
  EXPECT_FALSE(c.Burning());
  EXPECT_EQ(c.Stored(), 0);
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    g.Tap("Chimni");
    EXPECT_TRUE(c.Burning());
    EXPECT_EQ(c.Stored(), 1);
    g.Run(1);
    EXPECT_GT(g.Find("Wood_Glow_01").image()->color.a, 0);
    g.Tap("Chimni");
    EXPECT_FALSE(c.Burning());
    EXPECT_EQ(c.Stored(), 0);
  }
  EXPECT_EQ(g.Plays("Fire_Chimni_Sound").size(), 2u);
  EXPECT_EQ(Stops(g, "Fire_Chimni_Sound").size(), 2u);

  g.Tap("Chimni");  // left burning
  ASSERT_EQ(c.Stored(), 1);
  LoadSettled(g);
  EXPECT_EQ(c.Stored(), 0);
  EXPECT_FALSE(c.Burning());
  BringIntoView(g, "Chimni");
  g.Tap("Chimni");
  EXPECT_TRUE(c.Burning());
}

// A stored value other than 0 or 1 is neither out nor burning: a tap changes nothing.
TEST(ChimneyTest, AStoredValueOtherThanZeroOrOneChangesNothing) {
  for (int stored : {2, -1}) {
    Game g;
    LoadSettled(g);
    BringIntoView(g, "Chimni");
    g.engine.prefs().SetInt(keys::kChimniButtonPressedValue, stored);
    g.Tap("Chimni");
    g.Tap("Chimni");
    Chimney c{g};
    EXPECT_FALSE(c.Burning()) << stored;
    EXPECT_EQ(c.Stored(), stored);
    EXPECT_TRUE(g.Plays("Fire_Chimni_Sound").empty()) << stored;
  }
}

// ---- the printer ----

// A short shake, the pages out to their printed places over a second, a long shake while they lie
// there for a second, and then the pages back over 1.5 s exactly where they started. The shakes stay
// within their strength and end on the printer's own scale.
TEST(PrinterTest, ItShakesPrintsAndTakesItsPagesBackToWhereTheyStarted) {
  Game g;
  LoadSettled(g);
  BringIntoView(g, "Printer_Button");
  engine::GameObject& holder = g.Find("Printer_Holder");
  const engine::Vec3 home1 = Pos(g, "Printer_Page_01"), home2 = Pos(g, "Printer_Page_02");
  g.Tap("Printer_Button");
  const double t0 = LastPress(g, "Printer_Func");
  float widest = 0;
  auto shaking_until = [&](double t) {
    widest = 0;
    while (Now(g) < t - 1e-6) {
      g.engine.Step(Game::kDt);
      const float dx = std::abs(holder.local_scale.x - 1), dy = std::abs(holder.local_scale.y - 1);
      EXPECT_LE(std::max(dx, dy), 0.1f + 1e-5f);
      widest = std::max({widest, dx, dy});
    }
  };
  shaking_until(t0 + 0.2);
  EXPECT_GT(widest, 0.02f);
  g.RunToGameTime(t0 + 0.21);
  EXPECT_EQ(holder.local_scale.x, 1);
  EXPECT_EQ(holder.local_scale.y, 1);
  g.RunToGameTime(t0 + 1.17);
  EXPECT_NE(Pos(g, "Printer_Page_02").y, Pos(g, "Printer_Page_02_Demo").y);
  shaking_until(t0 + 2.2);
  EXPECT_GT(widest, 0.02f);
  EXPECT_EQ(Pos(g, "Printer_Page_01").y, Pos(g, "Printer_Page_01_Demo").y);
  EXPECT_EQ(Pos(g, "Printer_Page_02").x, Pos(g, "Printer_Page_02_Demo").x);
  g.RunToGameTime(t0 + 2.21);
  EXPECT_EQ(holder.local_scale.x, 1);
  EXPECT_EQ(holder.local_scale.y, 1);
  g.RunToGameTime(t0 + 3.68);
  EXPECT_NE(Pos(g, "Printer_Page_02").y, home2.y);
  g.RunToGameTime(t0 + 3.71);
  for (auto [page, home] : {std::pair{"Printer_Page_01", home1}, std::pair{"Printer_Page_02", home2}}) {
    EXPECT_EQ(Pos(g, page).x, home.x) << page;
    EXPECT_EQ(Pos(g, page).y, home.y) << page;
  }
}

// ---- the tray ----

// The tray squeezes and turns by 30 degrees about its upright axis and stays turned; its pages fly up
// past their marks and settle back. A second tap turns it no further and never back.
TEST(TrayTest, ItStaysTurnedBy30DegreesAfterTheFirstOfTwoTaps) {
  Game g;
  LoadSettled(g);
  BringIntoView(g, "Tray_Button");
  engine::GameObject& holder = g.Find("Tray_Holder");
  g.Tap("Tray_Button");
  const double t0 = LastPress(g, "Tray_Button_Func");
  g.RunToGameTime(t0 + 0.25);
  EXPECT_NEAR(holder.local_rotation.y, 30, 1e-3);
  EXPECT_NEAR(holder.local_scale.x, 0.8f, 1e-3);
  EXPECT_NEAR(holder.local_scale.y, 0.9f, 1e-3);
  g.RunToGameTime(t0 + 0.5);
  EXPECT_NEAR(Pos(g, "Tray_Page_01").y, 1.4f, 1e-3);
  EXPECT_NEAR(Pos(g, "Tray_Page_03").y, 1.0f, 1e-3);
  g.RunToGameTime(t0 + 0.55);
  EXPECT_NEAR(Pos(g, "Tray_Page_02").y, 0.7f, 1e-3);
  EXPECT_NEAR(holder.local_scale.x, 1, 1e-3);
  g.RunToGameTime(t0 + 1.6);
  for (const char* page : {"Tray_Page_01", "Tray_Page_02", "Tray_Page_03"})
    EXPECT_FLOAT_EQ(Pos(g, page).y, 0.055f) << page;
  EXPECT_EQ(holder.local_rotation.y, 30);
  EXPECT_EQ(holder.local_scale.x, 1);
  EXPECT_EQ(holder.local_scale.y, 1);

  g.Tap("Tray_Button");
  for (int i = 0; i < 100; ++i) {
    g.engine.Step(Game::kDt);
    ASSERT_EQ(holder.local_rotation.y, 30) << "frame " << i;
  }
}

// ---- the calendar ----

// Moments (after `t0`) at which the objects were switched on, by name.
std::vector<double> SwitchedOn(Game& g, const std::string& prefix, double t0) {
  std::vector<double> at;
  for (const engine::TraceEvent* e : g.engine.trace().OfKind("active"))
    if (e->Text("name").rfind(prefix, 0) == 0 && e->Text("active") == "true") at.push_back(e->stamp.st - t0);
  return at;
}

// Both rows shuffle side by side, a number every 0.1 s (each shows 0.05 s after the one before has
// risen), so a shuffle takes 0.1 s for each number of a row; the shown digits rise out of view at once.
TEST(CalendarTest, AShuffleTakesATenthOfASecondPerNumber) {
  Game g;
  LoadSettled(g);
  BringIntoView(g, "Calneder_BUtton");
  const size_t n = Controller(g).Calender_Number_Array_Left.size();
  ASSERT_GE(n, 18u);
  g.Tap("Calneder_BUtton");
  const double t0 = LastPress(g, "Calender_Func");
  g.RunToGameTime(t0 + SelectionScene::kCalendarMove);
  EXPECT_NEAR(Pos(g, "Calender_Number_01").y, SelectionScene::kCalendarRise, 1e-4);
  g.RunToGameTime(t0 + 0.1 * double(n) + 0.05);
  for (const char* row : {"Left_", "Right_"}) {
    const std::vector<double> on = SwitchedOn(g, row, t0);
    ASSERT_EQ(on.size(), n) << row;
    for (size_t i = 0; i < n; ++i) EXPECT_NEAR(on[i], 0.05 + 0.1 * double(i), 1e-4) << row << i;
  }
  ASSERT_EQ(Wakes(g, "Calneder_BUtton").size(), 1u);
  EXPECT_NEAR(Wakes(g, "Calneder_BUtton")[0] - t0, 0.1 * double(n), 1e-4);
  EXPECT_NEAR(Pos(g, "Left_03").y, SelectionScene::kCalendarRise, 1e-4);  // risen out of view
}

// The shuffle stops on one of the first 18 numbers of each row, whatever the row's length: each number
// is given a drawing of its own here, and many shuffles never stop beyond the eighteenth.
TEST(CalendarTest, AShuffleEndsOnOneOfTheFirst18Numbers) {
  Game g;
  LoadSettled(g);
  BringIntoView(g, "Calneder_BUtton");
  SelectionScene& s = Controller(g);
  for (auto* row : {&s.Calender_Number_Array_Left, &s.Calender_Number_Array_Right})
    for (size_t i = 0; i < row->size(); ++i) (*row)[i]->image()->image = "number " + std::to_string(i);
  std::set<std::string> first18;
  for (int i = 0; i < SelectionScene::kCalendarChoices; ++i) first18.insert("number " + std::to_string(i));
  std::set<std::string> seen;
  for (int shuffle = 0; shuffle < 30; ++shuffle) {
    g.Tap("Calneder_BUtton");
    ASSERT_TRUE(g.RunUntil([&] { return g.Find("Calneder_BUtton").button()->interactable(); }, 3));
    for (const char* shown : {"Calender_Number_01", "Calender_Number_02"}) {
      const std::string& art = g.Find(shown).image()->image;
      EXPECT_TRUE(first18.count(art)) << shown << " shows " << art;
      seen.insert(art);
    }
  }
  EXPECT_GT(seen.size(), 9u);  // a random pick, not one number
}

// ---- the autoplay player ----

// The autoplay player finishes the hall by its patient: it taps no prop, also on the visits that show
// the prop hints (every pick of them).
TEST(PropsAutoplayTest, TheAutoplayPlayerTapsNoProp) {
  const std::set<std::string> patients = {"Piguin_Button_Func", "Panda_Button_Func", "Piggy_Button_Func",
                                          "Squirrel_Button_Func"};
  std::set<int> picks;
  for (uint64_t seed = 1; seed <= 6; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    engine::EngineConfig config;
    config.seed = seed;
    Game g(config);
    SelectionScene::Item_Indication_Counter(g.engine) = 2;
    autoplay::Autoplay player(g.engine, {});
    g.Load("Selection");
    g.engine.Step(Game::kDt);
    bool hints_seen = false;
    for (int frame = 0; frame < 60 * 40 && g.scene_name() == "Selection"; ++frame) {
      player.Tick();
      g.engine.Step(Game::kDt);
      if (!hints_seen && g.scene_name() == "Selection" && !g.Active("BlackImage_FadeOut")) {
        hints_seen = true;
        picks.insert(Controller(g).Item_Indication_Random_Counter);
      }
    }
    EXPECT_TRUE(hints_seen);
    EXPECT_NE(g.scene_name(), "Selection");
    for (const engine::TraceEvent* e : g.engine.trace().OfKind("press"))
      if (e->stamp.scene == "Selection") {
        EXPECT_TRUE(patients.count(e->Text("operation"))) << e->Text("operation");
      }
  }
  EXPECT_EQ(picks.size(), 3u);
}

}  // namespace
