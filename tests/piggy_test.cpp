// The pig's treatment on its real scene: the contact rules of its tips, a whole treatment by the autoplay
// player (its design events, its timeline, the buzzing of the device), the back key at awkward moments,
// and the edge cases of its tools: where a tool goes when it is let go or when its task ends while held,
// which tool may be used when, and the teeth the close-up leaves behind.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "autoplay/autoplay.h"
#include "engine/audio.h"
#include "engine/components.h"
#include "engine/input.h"
#include "engine/object.h"
#include "engine/platform.h"
#include "engine/prefs.h"
#include "engine/scene_file.h"
#include "game_support.h"
#include "treatment/gameplay_piggy.h"
#include "treatment/tool_drag.h"
#include "treatment/tool_tip.h"

namespace {

using testing_support::Game;
using treatment::GamePlay_Piggy;
using treatment::ToolDrag;
using treatment::ToolTip;

// Tolerance for things seen once a frame: they may show up to one step after they fall due, and
// the extra microsecond absorbs rounding.
constexpr double kFrame = Game::kDt + 1e-6;

// The pointers on the way are not checked, so the tool must have a child named "Tip" that carries
// a ToolTip.
ToolTip& TipOf(Game& g, const std::string& tool) {
  return *g.Find(tool).FindChild("Tip")->Get<ToolTip>();
}

// Returns a snapshot. A finished tooth becomes "Untagged" but stays in a list taken earlier, so
// callers can go on using the pointers while they treat the teeth.
std::vector<engine::GameObject*> Tagged(Game& g, const std::string& tag) {
  std::vector<engine::GameObject*> out;
  for (engine::GameObject* o : g.scene().objects())
    if (o->tag() == tag) out.push_back(o);
  return out;
}

// ---------------------------------------------------------------- contact rules

// The pig's room offers no tool tip, lining stain remover or laser; a copy of it with one of each (and
// their teeth) shows the rules the pig's tips have for them.
const std::string kRoom = std::string(DENTAL_SOURCE_DIR) + "/scenes/gameplay_piggy.json";

// Splices the extra objects into the scene as text, at the front of its object list, so the rest
// of the room stays as it is on disk.
std::string RoomWithTheOtherTips() {
  std::ifstream in(kRoom);
  std::stringstream text;
  text << in.rdbuf();
  std::string room = text.str();
  std::string extra;
  // Each tool is a parent box with a "Tip" child, the shape TipOf looks for. The behaviour names
  // its parent in Parent_Obj_Drag, and the one flag passed in sets what kind of tip it is.
  auto tip = [&](const std::string& name, const std::string& flag) {
    extra += R"({"name": ")" + name + R"(", "collider": {"shape": "box", "size": [1, 1], "trigger": true},
      "children": [{"name": "Tip", "collider": {"shape": "circle", "radius": 0.3, "trigger": true},
        "behaviours": [{"type": "PS_Tip_Tool_Collider_Piggy", "fields": {"Parent_Obj_Drag": ")" +
             name + R"(", ")" + flag + R"(": true, "is_Play_Particles": false, "Instant_Trigger_Voice":
          ["Wao_01", "Wao_02", "Wao_03", "Wao_04", "Praise_05", "Praise_06", "Praise_07"]}}]}]},)";
  };
  tip("Other_Tool_Tip", "PS_Tool_Tip_Bool");
  tip("Other_Lining_Remover", "RS_Stain_Remover_Bool");
  tip("Other_Laser", "Laser_Bool");
  // Names are the tag plus an index, such as LiningTeeth0 to LiningTeeth9, which keeps them
  // distinct while they share the tag Tagged searches for.
  auto teeth = [&](const std::string& tag, int n) {
    for (int i = 0; i < n; ++i)
      extra += R"({"name": ")" + tag + std::to_string(i) + R"(", "tag": ")" + tag +
               R"(", "sprite": {"image": "pinguin/tooth_stain.svg", "size": [1, 1]}},)";
  };
  teeth("StainInsideTeeth", 5);
  teeth("LiningTeeth", 10);
  teeth("WhiteTeeth", 14);
  const std::string objects = "\"objects\": [";
  // Every extra entry ends with a comma, which is valid only because the room's own objects follow
  // it.
  room.insert(room.find(objects) + objects.size(), extra);
  return room;
}

struct ContactCase {
  const char* tool;
  const char* tag;
  bool stay;      ///< contact steps alone, else contact starts alone
  int finishing;  ///< the contact that finishes a tooth starting at alpha 1
};
// GoogleTest finds this overload by the argument's type and uses it to name the case in failure
// messages, instead of dumping its bytes.
void PrintTo(const ContactCase& c, std::ostream* os) {
  *os << c.tool << " on " << c.tag << (c.stay ? ", contact steps" : ", contact starts")
      << ", finished by contact " << c.finishing;
}

class PiggyToothContact : public ::testing::TestWithParam<ContactCase> {};

// Calls the tip's contact handlers directly, so the count does not depend on physics steps or on
// where the tool lies. No game time passes between contacts.
TEST_P(PiggyToothContact, FinishesTheToothOnItsOwnContact) {
  const ContactCase& c = GetParam();
  Game g;
  g.engine.RunScene(engine::LoadSceneText(g.engine, "GamePlay Piggy", RoomWithTheOtherTips(), kRoom));
  g.Run(0.1);
  ToolTip& tip = TipOf(g, c.tool);
  engine::GameObject& tooth = *Tagged(g, c.tag).front();
  int contacts = 0;
  // The tag is the sign that a tooth is done. The limit of 500 lies well above the largest
  // expected count, 102, so a tooth that never finishes fails the comparison below instead of
  // hanging the test.
  while (tooth.tag() != "Untagged" && contacts < 500) {
    ++contacts;
    if (c.stay)
      tip.OnTriggerStay(tooth);
    else
      tip.OnTriggerEnter(tooth);
  }
  EXPECT_EQ(contacts, c.finishing);
  // The kind of tooth decides which counter moves. Adding all four checks that the tooth was
  // counted once and that no other counter moved with it.
  const int counted = tip.count("Inside_Teeth_Counter") + tip.count("Lining_Teeth_Counter") +
                      tip.count("Yellow_Teeth_Counter") + tip.count("White_Teeth_Counter");
  EXPECT_EQ(counted, 1);
  if (std::string(c.tag) == "WhiteTeeth") {
    EXPECT_GT(tooth.sprite()->color.a, 0.9f) << "a whitened tooth never fades further";
  }
}

// Starts and steps are listed apart because they wear a tooth down at different rates: a yellow
// tooth takes 11 starts but 102 steps. LiningTeeth has no row for starts, since those never finish
// it; ALiningStainOnlyFadesUnderContactSteps covers that.
INSTANTIATE_TEST_SUITE_P(Piggy, PiggyToothContact,
                         ::testing::Values(ContactCase{"ToothBrush_Drag_Obj", "YellowTeeth", false, 11},
                                           ContactCase{"ToothBrush_Drag_Obj", "YellowTeeth", true, 102},
                                           ContactCase{"Other_Tool_Tip", "StainInsideTeeth", false, 10},
                                           ContactCase{"Other_Tool_Tip", "StainInsideTeeth", true, 102},
                                           ContactCase{"Other_Lining_Remover", "LiningTeeth", true, 102},
                                           ContactCase{"Other_Laser", "WhiteTeeth", false, 2},
                                           ContactCase{"Other_Laser", "WhiteTeeth", true, 4}),
                         [](const ::testing::TestParamInfo<ContactCase>& info) {
                           // Gives names such as YellowTeeth_Steps. They must be unique within the
                           // suite, so a second row with the same tag and the same kind of contact
                           // would need a longer name.
                           return std::string(info.param.tag) + (info.param.stay ? "_Steps" : "_Starts");
                         });

// Stands 0.1 s into the pig's scene, long before the lamp opens at 5.5 s. No tool is in use by
// then, so the tests call the tips' handlers themselves.
struct PiggyTools : ::testing::Test {
  Game g;
  void SetUp() override {
    g.Load("GamePlay Piggy");
    g.Run(0.1);
  }
  float Fill(const std::string& path) { return g.Find(path).image()->fill_amount; }
};

TEST(PiggyTimeline, TheLampWaitsFrom5Point5SecondsAndItsVoiceAsksFrom6Point5EveryFiveSeconds) {
  Game g;
  g.Load("GamePlay Piggy");
  // Stops just over one step short of 5.5 s, so the lamp must still be closed and no named event
  // sent.
  g.RunToGameTime(5.5 - kFrame);
  EXPECT_FALSE(g.Find("Lamp_Rotating").button()->interactable());
  EXPECT_TRUE(g.Analytics("named").empty());
  g.RunToGameTime(12);
  EXPECT_TRUE(g.Find("Lamp_Rotating").button()->interactable());
  EXPECT_NEAR(g.FirstAt("analytics", "name", "GamePlay_Piggy_Start"), 5.5, 1e-4);
  // By 12 s the voice has asked at 6.5 and 11.5; the next would come at 16.5.
  EXPECT_EQ(g.Plays("Lamp_VoiceOver").size(), 2u);
  EXPECT_NEAR(g.Plays("Lamp_VoiceOver").at(0), 6.5, 1e-4);
  EXPECT_NEAR(g.Plays("Lamp_VoiceOver").at(1), 11.5, 1e-4);
  EXPECT_FALSE(g.Find("ToothPaste_Tube").button()->interactable()) << "no toothpaste before the lamp";
  EXPECT_FALSE(g.Find("ToothBrush_Drag_Obj").collider()->enabled);
  EXPECT_TRUE(g.Active("Tool_Holder_02")) << "holder 02 came 2 s after the table";
  EXPECT_NEAR(g.FirstAt("active", "name", "Tool_Holder_02"), 5.25, 1e-4);
}

TEST_F(PiggyTools, ALiningStainOnlyFadesUnderContactSteps) {
  // A second game is needed because the fixture's room has no lining remover.
  Game fx;
  fx.engine.RunScene(engine::LoadSceneText(fx.engine, "GamePlay Piggy", RoomWithTheOtherTips(), kRoom));
  fx.Run(0.1);
  ToolTip& tip = TipOf(fx, "Other_Lining_Remover");
  engine::GameObject& lining = *Tagged(fx, "LiningTeeth").front();
  // Nearly twice the 102 contact steps that finish such a tooth, so even a slow fade from starts
  // would show.
  for (int i = 0; i < 200; ++i) tip.OnTriggerEnter(lining);
  EXPECT_EQ(lining.tag(), "LiningTeeth");
  EXPECT_FLOAT_EQ(lining.sprite()->color.a, 1);
}

TEST_F(PiggyTools, TheSmellFillsItsBarByAQuarterAtEachOfFourEntriesAndStayingInsideCountsNothing) {
  ToolTip& tip = TipOf(g, "MouthFreshner_Drag_Obj");
  engine::GameObject& smell = g.Find("Dirty_Smell");
  const float expected[] = {0.25f, 0.5f, 0.75f, 1};
  for (int entry = 0; entry < 4; ++entry) {
    tip.OnTriggerEnter(smell);
    // Fifty contact steps between entries would push the bar or the counter past the expected
    // quarter if staying inside counted.
    for (int step = 0; step < 50; ++step) tip.OnTriggerStay(smell);
    g.Run(0.25);
    EXPECT_FLOAT_EQ(Fill("FillBar_Mouth_Freshner"), expected[entry]) << "entry " << entry + 1;
    EXPECT_EQ(tip.count("Dirty_Smell_Counter"), entry + 1);
  }
  EXPECT_EQ(smell.tag(), "Untagged") << "the fourth entry ends the task";
  EXPECT_FALSE(g.Active("Throat_Particles")) << "the bad breath is gone";
  // A fifth entry: the smell has lost its tag, so the counter must stay at 4.
  tip.OnTriggerEnter(smell);
  EXPECT_EQ(tip.count("Dirty_Smell_Counter"), 4);
}

// Each tip acts only on what its own kind serves: anything else changes nothing and ends nothing.
TEST_F(PiggyTools, ATagATipDoesNotServeChangesNothing) {
  // Some pairs are near misses: the wax tool on the layer the stain remover serves, and the stain
  // remover on the cracked layer the wax tool serves.
  const std::pair<const char*, const char*> wrong[] = {
      {"ToothBrush_Drag_Obj", "Dirty_Smell"},
      {"ToothBrush_Drag_Obj", "Stones"},
      {"MouthFreshner_Drag_Obj", "Rotten_Spot"},
      {"MouthFreshner_Drag_Obj", "Mouth_Open/Tooth_U1/Yellow"},
      {"TeethBreaker_Drag_Obj", "Dirty_Smell"},
      {"StoneTool_Drag_Obj", "Wax_Layer_Cracked"},
      {"WaxTool_Drag_Obj", "Stones"},
      {"WaxTool_Drag_Obj", "Wax_Layer_Correct"},
      {"StainRemover_Drag_Obj", "Wax_Layer_Cracked"},
      {"StainRemover_Drag_Obj", "Rotten_Spot"},
  };
  for (auto [tool, target] : wrong) {
    ToolTip& tip = TipOf(g, tool);
    engine::GameObject& o = g.Find(target);
    const std::string tag = o.tag();
    // Targets without a sprite have no alpha to compare; the 1 is only a filler, and the check
    // below is skipped for them.
    const float alpha = o.sprite() ? o.sprite()->color.a : 1;
    // Thirty starts and thirty steps go well past the 11 starts that finish a yellow tooth, so a
    // wrongly served target would have changed by now.
    for (int i = 0; i < 30; ++i) {
      tip.OnTriggerEnter(o);
      tip.OnTriggerStay(o);
    }
    EXPECT_EQ(o.tag(), tag) << tool << " on " << target;
    if (o.sprite()) {
      EXPECT_FLOAT_EQ(o.sprite()->color.a, alpha) << tool << " on " << target;
    }
    // A tool loses its ToolDrag when its task ends, so finding it still there shows that no task
    // was ended.
    EXPECT_NE(g.Find(tool).Get<ToolDrag>(), nullptr) << tool << " on " << target << ": not locked";
  }
  EXPECT_TRUE(g.engine.trace().OfKind("vibrate").empty());
  EXPECT_TRUE(g.Analytics("design").empty());
}

// ---------------------------------------------------------------- a whole treatment

// The moments at which things became usable, sampled every frame while the autoplay player plays.
struct PiggyPlay : ::testing::Test {
  // Must stay ahead of player, which is built from g.engine.
  Game g;
  autoplay::Autoplay player{g.engine, {}};
  // Each probe is asked once a frame until it first returns true, then no more. The map runs them
  // in name order, so a probe that relies on another's entry in first may see it a frame late.
  std::map<std::string, std::function<bool()>> probes;
  std::map<std::string, double> first;  // game time each probe first held
  std::function<void()> each_frame;

  // The player acts, the engine steps, and only then are the probes read, so they see the result
  // of this frame's input. Outside the pig's scene it returns early, because the probes look up
  // the pig's objects and the times belong to the pig's clock.
  void Frame() {
    player.Tick();
    g.engine.Step(Game::kDt);
    if (g.scene_name() != "GamePlay Piggy") return;
    for (auto& [name, probe] : probes)
      if (!first.count(name) && probe()) first[name] = g.scene().now();
    // Runs after the probes, so it already sees what they recorded in this frame.
    if (each_frame) each_frame();
  }
  // Returns false when the time runs out. The limit is on unscaled time, so it still expires if
  // game time stands still. The condition is tested before each frame, so one that already holds
  // plays none.
  bool PlayUntil(const std::function<bool()>& done, double seconds = 200) {
    const double end = g.engine.unscaled_time() + seconds;
    while (!done()) {
      if (g.engine.unscaled_time() >= end) return false;
      Frame();
    }
    return true;
  }
  // A tool can be taken only if it is shown, its collider is on and its ToolDrag is both present
  // and enabled. The drag is looked up on each call because it is removed when the tool's task
  // ends.
  bool Usable(const std::string& tool) {
    engine::GameObject& t = g.Find(tool);
    auto* drag = t.Get<ToolDrag>();
    return t.active_in_hierarchy() && t.collider()->enabled && drag && drag->enabled();
  }
  bool Pressable(const std::string& path) { return g.Find(path).button()->interactable(); }
  void Probe(const std::string& name, std::function<bool()> fn) { probes[name] = std::move(fn); }
  void ProbeEveryTool() {
    // The loop variable is copied into each lambda, since the probes run long after the loop. The
    // copied pointers stay valid because they point to string literals.
    for (const char* b : {"Lamp_Rotating", "ToothPaste_Tube", "WaterShower", "WaterSucker", "WaterShower_02",
                          "WaterSucker_02"})
      Probe(b, [this, b] { return Pressable(b); });
    for (const char* t : {"ToothBrush_Drag_Obj", "MouthFreshner_Drag_Obj", "TeethBreaker_Drag_Obj",
                          "StoneTool_Drag_Obj", "WaxTool_Drag_Obj", "StainRemover_Drag_Obj"})
      Probe(t, [this, t] { return Usable(t); });
  }
  /// Game time (in the pig's scene) of the first analytics call or sound play of that name.
  double Event(const std::string& name) { return g.FirstAt("analytics", "name", name); }
  // The times are on the same clock as Event, so the two can be compared directly.
  std::vector<std::pair<double, int64_t>> Vibrations() {
    std::vector<std::pair<double, int64_t>> out;
    for (const engine::TraceEvent* e : g.engine.trace().OfKind("vibrate"))
      out.push_back({e->stamp.st, std::get<int64_t>(*e->Get("ms"))});
    return out;
  }
};

TEST_F(PiggyPlay, AWholeTreatmentSendsItsDesignEventsInOrderAndEndsInTheClinic) {
  g.Load("GamePlay Piggy");
  ASSERT_TRUE(PlayUntil([&] { return g.scene_name() == "Selection"; })) << player.last_action();
  EXPECT_EQ(g.Analytics("design", "GamePlay Piggy"),
            (std::vector<std::string>{
                "PiggyFirstToolStart",     "PiggyFirstToolCompleted", "PiggySecondToolStart",
                "PiggySecondToolComplete", "PiggyThirdToolStart",     "PiggyThirdToolComplete",
                "PiggyFourthToolStart",    "PiggyFourthToolComplete", "PiggyFifthToolStart",
                "PiggyFifthToolComplete",  "PiggyRootCanalStart",     "PiggySixthToolStart",
                "PiggySixthToolComplete",  "PiggySevenToolStart",     "PiggySevenToolComplete",
                "PiggyEighthToolStart",    "PiggyEighthToolComplete", "PiggyNinthToolStart",
                "PiggyNinthToolComplete",  "PiggyTenthToolStart",     "PiggyTenthToolComplete",
                "PiggyRootCanalComplete"}));
  EXPECT_EQ(g.Analytics("named", "GamePlay Piggy"),
            (std::vector<std::string>{"GamePlay_Piggy_Start", "Piggy_RootCanal_Start",
                                      "Piggy_RootCanal_Complete", "GamePlay_Piggy_Complete"}));
  EXPECT_EQ(g.Analytics("progression", "GamePlay Piggy"),
            (std::vector<std::string>{"1:PiggyGamePlay", "2:PiggyGamePlay"}));
  engine::Prefs& prefs = g.engine.prefs();
  // The other animals' flags are added up, so one check shows that none of them was marked as
  // played.
  EXPECT_EQ(prefs.GetInt("Piggy_Played"), 1);
  EXPECT_EQ(prefs.GetInt("Pinguin_Played") + prefs.GetInt("Squirrel_Played") + prefs.GetInt("Panda_Played"),
            0);
}

TEST_F(PiggyPlay, EachToolOpensOnTimeAndNoneBeforeTheStepBeforeItEnds) {
  ProbeEveryTool();
  // The stone bar as the first stone's grinding ends (3.7 s after the touch) and the second's (10.05 s).
  std::vector<float> bar;
  // Makes a probe with a side effect: when the given time after the touch is reached it stores the
  // bar's fill and returns true. Frame then stops asking it, so each probe stores one value, and
  // bar holds the half reading before the full one.
  auto bar_at = [&](double after) {
    return [&, after] {
      const bool due = first.count("stone touch") && g.scene().now() >= first["stone touch"] + after;
      if (due) bar.push_back(g.Find("FillBar_StoneTool").image()->fill_amount);
      return due;
    };
  };
  Probe("stone bar half", bar_at(3.7));
  Probe("stone bar full", bar_at(10.05));
  // Nothing can be used while the stone tool grinds: from its touch until the second sucker has come.
  int used_while_grinding = 0;
  // Covers the frames from the touch until the second sucker is usable. That last frame is left
  // out, because Frame records the sucker before it calls this.
  each_frame = [&] {
    const double stone = first.count("stone touch") ? first["stone touch"] : -1;
    if (stone < 0 || first.count("WaterSucker_02")) return;
    // Asks the probes again, whether or not they held before, to learn what is usable now. The bar
    // probes are skipped because another call would store another reading; the touch probe is
    // skipped because it is no tool.
    for (auto& [name, probe] : probes)
      if (name.find("stone bar") == std::string::npos && name != "stone touch" && probe())
        ++used_while_grinding;
  };
  Probe("stone touch", [this] { return g.Find("StoneTool_Working_Object").active_self(); });
  g.Load("GamePlay Piggy");
  ASSERT_TRUE(PlayUntil([&] { return g.scene_name() == "Selection"; })) << player.last_action();

  EXPECT_NEAR(Event("GamePlay_Piggy_Start"), 5.5, 1e-4);
  EXPECT_NEAR(first["Lamp_Rotating"], 5.5, kFrame);
  const double lamp = g.Plays("Light_On_Sound").at(0);  // it plays at the press
  EXPECT_NEAR(first["ToothPaste_Tube"] - lamp, 1.75, kFrame);
  const double tube = g.Plays("ToothPaste_Apply_Sound").at(0);
  EXPECT_NEAR(first["ToothBrush_Drag_Obj"] - tube, 2, kFrame);
  // The chain of the first stage: each opens only after the one before it has ended.
  EXPECT_GT(first["WaterShower"], Event("PiggyFirstToolCompleted") - 1e-9);
  EXPECT_NEAR(first["WaterSucker"], Event("PiggySecondToolComplete"), kFrame);
  EXPECT_NEAR(first["MouthFreshner_Drag_Obj"], Event("PiggyThirdToolComplete"), kFrame);
  EXPECT_NEAR(first["TeethBreaker_Drag_Obj"], Event("PiggyFourthToolComplete"), kFrame);
  EXPECT_NEAR(first["WaterShower_02"], Event("PiggySixthToolStart"), kFrame);
  EXPECT_NEAR(first["StoneTool_Drag_Obj"], Event("PiggySevenToolStart"), kFrame);
  // The stone work: its bar half full after the first stone, full after the second; nothing usable.
  const double stone = first["stone touch"];
  ASSERT_EQ(bar.size(), 2u);
  EXPECT_FLOAT_EQ(bar[0], 0.5f);
  EXPECT_FLOAT_EQ(bar[1], 1);
  // The stone work ends 13.25 s after the touch, and the sucker opens 1.75 s later: 15 s in all.
  EXPECT_NEAR(first["WaterSucker_02"] - stone, 13.25 + 1.75, kFrame);
  EXPECT_EQ(used_while_grinding, 0);
  // The wax tool after its own 5.55 s, the stain remover 1.5 s after the wax work.
  EXPECT_NEAR(first["WaxTool_Drag_Obj"] - Event("PiggyEighthToolComplete"), 5.55, kFrame);
  EXPECT_NEAR(first["StainRemover_Drag_Obj"] - Event("PiggyNinthToolComplete"), 1.5, kFrame);
}

TEST_F(PiggyPlay, TheDeviceBuzzesAtEachSingleTouchAndEveryQuarterSecondWhileTheStoneToolGrinds) {
  g.Load("GamePlay Piggy");
  ASSERT_TRUE(PlayUntil([&] { return g.scene_name() == "Selection"; })) << player.last_action();
  std::vector<double> short_buzz, long_buzz;
  for (auto [at, ms] : Vibrations()) {
    // The length of a buzz tells the two kinds apart: pulses of the grinding, and single buzzes
    // for a task's touch.
    if (ms == GamePlay_Piggy::kGrindVibrationMs) short_buzz.push_back(at);
    if (ms == GamePlay_Piggy::kTaskVibrationMs) long_buzz.push_back(at);
  }
  ASSERT_EQ(long_buzz.size(), 4u) << "the teeth breaker, the stone tool, the wax tool, the stain remover";
  EXPECT_NEAR(long_buzz[0], Event("PiggyFifthToolComplete"), 1e-9);
  EXPECT_LT(long_buzz[1], Event("PiggySevenToolComplete"));
  EXPECT_GT(long_buzz[1], Event("PiggySevenToolStart"));
  EXPECT_GT(long_buzz[2], Event("PiggyNinthToolStart"));
  EXPECT_LT(long_buzz[2], Event("PiggyNinthToolComplete"));
  EXPECT_GT(long_buzz[3], Event("PiggyTenthToolStart"));
  EXPECT_LT(long_buzz[3], Event("PiggyTenthToolComplete"));
  // Grinding: from 0.5 s after the touch to the end of the first stone (3.7 s), then from 0.5 s into the
  // second stone (7.05 s) to its end (10.05 s, where the last pulse falls due just as it is cancelled:
  // a due call runs before a sequence wakes at the same moment); a pulse every 0.25 s and none outside.
  const double touch = long_buzz[1];
  std::vector<double> expected;
  // Gives 13 pulses, from 0.5 to 3.5 s. The next would fall at 3.75, after the first stone has
  // ended.
  for (double t = 0.5; t < 3.7 - 1e-6; t += 0.25) expected.push_back(touch + t);
  // Gives 11 pulses, from 7.55 to 10.05 s. The small margin keeps the last one in although
  // repeated adding of 0.25 may overshoot slightly.
  for (double t = 7.55; t < 10.05 + 1e-6; t += 0.25) expected.push_back(touch + t);
  ASSERT_EQ(short_buzz.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_NEAR(short_buzz[i], expected[i], 1e-4) << "pulse " << i;
}

// The autoplay player's road of four treatments from the splash treats the real pig, second in the
// rotation, and goes on.
TEST(PiggyRoad, FourTreatmentsFromTheSplashTreatTheRealPig) {
  Game g;
  autoplay::Autoplay player(g.engine, {4, false});
  g.Load("Splash");
  // Ends when the player reports that it is finished, or after 54,000 steps, so a stuck player
  // fails the count below instead of running forever.
  for (int guard = 0; guard < 60 * 900 && player.Tick(); ++guard) g.engine.Step(Game::kDt);
  EXPECT_EQ(player.treatments_done(), 4) << player.last_action();
  const std::vector<std::string> loads = g.SceneLoads();
  EXPECT_NE(std::find(loads.begin(), loads.end(), "GamePlay Piggy"), loads.end());
  const std::vector<std::string> design = g.Analytics("design", "GamePlay Piggy");
  ASSERT_FALSE(design.empty());
  // The last design event of a full treatment, so the pig was treated to the end and not just
  // visited.
  EXPECT_EQ(design.back(), "PiggyRootCanalComplete");
}

// ---------------------------------------------------------------- the back key at awkward moments

struct PiggyPause : PiggyPlay {
  /// Opens the exit panel, checks that nothing moves for 5 s, and closes it again. Returns the game time
  /// it stood still at.
  double PauseAndResume(const std::function<std::string()>& snapshot) {
    g.Back();
    g.Run(0.6);  // the pause holds from 0.5 s after the panel opens
    const double paused = g.scene().now();
    // The caller picks what to watch by passing a function. It is called again after the 5 s, and
    // the two texts must match exactly.
    const std::string before = snapshot();
    const size_t buzzes = Vibrations().size();
    g.Run(5);
    EXPECT_DOUBLE_EQ(g.scene().now(), paused);
    EXPECT_EQ(snapshot(), before);
    EXPECT_EQ(Vibrations().size(), buzzes) << "no buzz while paused";
    // The panel is closed but no extra time is run here, so the caller decides how far the game
    // goes on.
    g.Tap("Exit_No_Button");
    return paused;
  }
  std::string Where(const std::string& path) {
    const engine::GameObject& o = g.Find(path);
    const engine::Vec3 p = o.position(), s = o.local_scale;
    std::ostringstream out;
    // Streams print six significant digits by default, so smaller movements do not show in the
    // text.
    out << p.x << "," << p.y << " " << s.x << "," << s.y;
    if (o.sprite()) out << " a" << o.sprite()->color.a;
    if (o.image()) out << " f" << o.image()->fill_amount;
    return out.str();
  }
};

TEST_F(PiggyPause, TheGrindingAndItsBuzzStandStillInThePauseAndGoOnAfterIt) {
  g.Load("GamePlay Piggy");
  ASSERT_TRUE(PlayUntil([&] { return g.Find("StoneTool_Working_Object").active_self(); }));
  // Read after the frame in which the touch happened, so the touch itself may lie up to one step
  // earlier. That is why the checks below subtract kDt and allow kDt of tolerance.
  const double touch = g.scene().now();
  for (int i = 0; i < 3; ++i) Frame();  // the player lets go of the locked tool
  g.RunToGameTime(touch + 1.6);         // grinding the first stone
  const double paused =
      PauseAndResume([&] { return Where("FillBar_StoneTool") + Where("Stone_Image_Left"); });
  ASSERT_TRUE(PlayUntil([&] { return Pressable("WaterSucker_02"); }));
  // Every pulse keeps its place on game time: none lost, none doubled.
  std::vector<double> pulses;
  for (auto [at, ms] : Vibrations())
    if (ms == GamePlay_Piggy::kGrindVibrationMs) pulses.push_back(at);
  // The same 13 and 11 pulses as in a treatment without a pause.
  ASSERT_EQ(pulses.size(), 13u + 11u);
  EXPECT_NEAR(pulses[0], touch - Game::kDt + 0.5, Game::kDt + 1e-4);
  // Only the first stone's gaps are compared; between the 13th and 14th pulse lies the break
  // between the two stones.
  for (size_t i = 1; i < 13; ++i) EXPECT_NEAR(pulses[i] - pulses[i - 1], 0.25, 1e-4);
  // The fifth pulse is due about 1.5 s after the touch and the back key comes at 1.6 s, so the
  // pause falls after pulses have begun.
  EXPECT_GT(paused, pulses[4]);
  EXPECT_NEAR(g.FirstAt("analytics", "name", "PiggySevenToolComplete") - (touch - Game::kDt), 13.25,
              Game::kDt + 1e-4);
}

TEST_F(PiggyPause, AToolHeldAtTheBackKeyStaysInTheFingerAndSlidesHomeAfterIt) {
  g.Load("GamePlay Piggy");
  ASSERT_TRUE(PlayUntil([&] { return Usable("ToothBrush_Drag_Obj"); }));
  engine::GameObject& brush = g.Find("ToothBrush_Drag_Obj");
  engine::Vec2 at = engine::ScreenPointOf(g.engine, brush);
  g.engine.input().PointerDown(at);
  // Each pointer change gets a step of its own, so press, move and release are handled in separate
  // frames.
  g.engine.Step(Game::kDt);
  at.x -= 300;
  g.engine.input().PointerMove(at);
  g.engine.Step(Game::kDt);
  g.engine.input().PointerUp(at);  // let go, away from every tooth
  g.engine.Step(Game::kDt);
  const double released = g.scene().now();
  g.RunToGameTime(released + 0.2);  // sliding home
  PauseAndResume([&] { return Where("ToothBrush_Drag_Obj"); });
  // The slide takes 0.5 s of game time from the release, so the 5 s spent in the panel must not
  // count towards it.
  g.RunToGameTime(released + 0.5 + kFrame);
  EXPECT_NEAR(brush.local_position.x, 0, 1e-5);
  EXPECT_NEAR(brush.local_position.y, 0, 1e-5);
  EXPECT_TRUE(brush.Get<ToolDrag>()->is_Draging) << "home again, it can be picked up";
}

TEST_F(PiggyPause, TheCloseUpStandsStillWhileItOpensAndOpensOnAfterThePause) {
  g.Load("GamePlay Piggy");
  ASSERT_TRUE(PlayUntil([&] { return g.Active("Root_Canal_PopUp"); }));
  const double opened = g.scene().now() - Game::kDt;
  g.RunToGameTime(opened + 0.7);
  PauseAndResume([&] { return Where("Root_Canal_PopUp"); });
  ASSERT_TRUE(PlayUntil([&] { return Pressable("WaterShower_02"); }));
  // Opening to first tool takes 1.5 + 0.5 + 1.75 = 3.75 s of game time, pause left out.
  EXPECT_NEAR(g.FirstAt("analytics", "name", "PiggySixthToolStart") - opened, 1.5 + 0.5 + 1.75, kFrame);
  EXPECT_FALSE(g.Active("Mouth_Open"));
}

// ---------------------------------------------------------------- where the tools go

struct PiggyToolEnds : PiggyPlay {
  /// Holds `tool` (pressed where it lies) and returns the finger's place.
  engine::Vec2 PickUp(const std::string& tool) {
    // The press is not released here: the caller must send PointerUp when it wants the tool let
    // go.
    engine::Vec2 at = engine::ScreenPointOf(g.engine, g.Find(tool));
    g.engine.input().PointerDown(at);
    g.engine.Step(Game::kDt);
    return at;
  }
  /// Moves the held tool's tip onto `target` (a frame to get there).
  engine::Vec2 MoveTipOnto(const std::string& tool, const std::string& target, engine::Vec2 finger) {
    const engine::Vec2 tip = g.engine.WorldToScreen(g.Find(tool).FindChild("Tip")->position());
    const engine::Vec2 to = g.engine.WorldToScreen(g.Find(target).position());
    // The tip does not lie under the finger, so the finger moves by the distance the tip has to
    // travel. With the tip at (400, 300) and the target at (460, 250), it moves by (60, -50).
    finger = {finger.x + to.x - tip.x, finger.y + to.y - tip.y};
    g.engine.input().PointerMove(finger);
    g.engine.Step(Game::kDt);
    g.engine.Step(Game::kDt);
    return finger;
  }
  bool AtHome(const std::string& tool) {
    // Measured in the slot's own space, where home is (0, 0) at scale 1, so it holds wherever the
    // slot stands. The scale counts too: a tool in its slot at another size is not home yet.
    const engine::GameObject& t = g.Find(tool);
    return std::abs(t.local_position.x) < 1e-4f && std::abs(t.local_position.y) < 1e-4f &&
           std::abs(t.local_scale.x - 1) < 1e-4f;
  }
};

TEST_F(PiggyToolEnds, TheToothBrushWhoseLastToothIsDoneWhileHeldIsTakenHomeIn1Point2Seconds) {
  g.Load("GamePlay Piggy");
  ASSERT_TRUE(PlayUntil([&] { return Usable("ToothBrush_Drag_Obj"); }));
  engine::Vec2 finger = PickUp("ToothBrush_Drag_Obj");
  ToolTip& tip = TipOf(g, "ToothBrush_Drag_Obj");
  std::vector<engine::GameObject*> yellow = Tagged(g, "YellowTeeth");
  ASSERT_EQ(yellow.size(), 12u);
  // Brushes tooth after tooth through direct contact starts, without letting go. Eleven finish
  // one, so the limit of 20 leaves room, and the tag ends the loop for each tooth.
  for (engine::GameObject* tooth : yellow)
    for (int k = 0; k < 20 && tooth->tag() == "YellowTeeth"; ++k) tip.OnTriggerEnter(*tooth);
  // The direct calls take no game time, so this is the moment the last tooth was finished.
  const double done = g.scene().now();
  g.engine.input().PointerMove({finger.x + 300, finger.y});  // the finger goes on; the brush does not
  g.Run(0.1);
  EXPECT_FALSE(AtHome("ToothBrush_Drag_Obj"));
  g.RunToGameTime(done + 1.2 + kFrame);
  EXPECT_TRUE(AtHome("ToothBrush_Drag_Obj"));
  g.Run(0.3);
  // The stored amount runs slightly past 1, and the test holds that raw value.
  EXPECT_NEAR(g.Find("FillBar_Tooth_Brush").image()->fill_amount, 1.008f, 1e-6) << "full, shown as full";
  EXPECT_EQ(g.Find("ToothBrush_Drag_Obj").Get<ToolDrag>(), nullptr) << "locked for good";
  const std::string brush = "Tool_Holders/Tool_Holder_02/Tool_Brush/ToothBrush_Drag_Obj/";
  EXPECT_TRUE(g.Active(brush + "Brush_Resting")) << "home, it rests as it looks in its slot, grey";
  EXPECT_FALSE(g.Active(brush + "Brush_Working"));
  EXPECT_FLOAT_EQ(g.Find(brush + "Brush_Resting").sprite()->color.r, 0.7f);
  EXPECT_NEAR(g.FirstAt("analytics", "name", "PiggyFirstToolCompleted"), done + 1.2, kFrame);
}

TEST_F(PiggyToolEnds, TheTeethBreakerStaysWhereItWasDroppedAndCannotBeDraggedAgain) {
  g.Load("GamePlay Piggy");
  ASSERT_TRUE(PlayUntil([&] { return Usable("TeethBreaker_Drag_Obj"); }));
  engine::Vec2 finger = PickUp("TeethBreaker_Drag_Obj");
  EXPECT_TRUE(g.Active("Mouth_Open/Rotten_Spot/Hint"))
      << "the rotten tooth shows its marker while the breaker is held";
  finger = MoveTipOnto("TeethBreaker_Drag_Obj", "Rotten_Spot", finger);
  ASSERT_EQ(g.Find("TeethBreaker_Drag_Obj").Get<ToolDrag>(), nullptr) << "its one touch ended the task";
  EXPECT_FALSE(g.Active("Mouth_Open/Rotten_Spot/Hint"));
  g.engine.input().PointerUp(finger);
  // Gives the tool far longer than the 0.5 s a released brush needs to slide home, so a breaker
  // that slid back would be in its slot by now.
  g.Run(2);
  const engine::Vec3 dropped = g.Find("TeethBreaker_Drag_Obj").position();
  EXPECT_FALSE(AtHome("TeethBreaker_Drag_Obj"));
  // A second try picks nothing up.
  PickUp("TeethBreaker_Drag_Obj");
  // The finger moves sideways only, which is why comparing x is enough below.
  g.engine.input().PointerMove({finger.x - 300, finger.y});
  g.Run(0.2);
  EXPECT_FLOAT_EQ(g.Find("TeethBreaker_Drag_Obj").position().x, dropped.x);
}

TEST_F(PiggyToolEnds, TheStoneWaxAndStainToolsArePutBackByTheirWorkAndTheStainRemoverWaitsForItsTurn) {
  g.Load("GamePlay Piggy");
  ASSERT_TRUE(PlayUntil([&] { return Usable("StoneTool_Drag_Obj"); }));
  EXPECT_FALSE(g.Find("Wax_Layer_Correct").collider()->enabled);
  // Pressed before its turn, the stain remover does not come.
  const engine::Vec3 stain_home = g.Find("StainRemover_Drag_Obj").position();
  engine::Vec2 early = PickUp("StainRemover_Drag_Obj");
  g.engine.input().PointerMove({early.x - 300, early.y - 300});
  g.Run(0.3);
  g.engine.input().PointerUp({early.x - 300, early.y - 300});
  g.Run(0.1);
  EXPECT_FLOAT_EQ(g.Find("StainRemover_Drag_Obj").position().y, stain_home.y);

  // Listed in the order of the treatment, since the wait for each tool relies on the work of the
  // one before it being over. Each pair is the tool and the target it serves.
  const std::pair<const char*, const char*> tools[] = {{"StoneTool_Drag_Obj", "Stones"},
                                                       {"WaxTool_Drag_Obj", "Wax_Layer_Cracked"},
                                                       {"StainRemover_Drag_Obj", "Wax_Layer_Correct"}};
  for (auto [tool_name, target] : tools) {
    const char* tool = tool_name;  // a plain name the waits below can capture
    ASSERT_TRUE(PlayUntil([&] { return Usable(tool); })) << tool;
    engine::Vec2 finger = PickUp(tool);
    // Here the contact comes from moving the tool in the scene, not from calling the tip's
    // handlers, so colliders and dragging are tested as well.
    MoveTipOnto(tool, target, finger);
    ASSERT_EQ(g.Find(tool).Get<ToolDrag>(), nullptr) << tool << ": its one touch ended its task";
    EXPECT_FALSE(AtHome(tool)) << tool;
    if (std::string(tool) == "StainRemover_Drag_Obj") {
      EXPECT_FALSE(g.Active("Root_Canal_PopUp/Close_Up/Wax_Layer_Correct/Hint"))
          << "the polished wax shows no marker";
    }
    g.engine.input().PointerUp(finger);
    if (std::string(tool) == "WaxTool_Drag_Obj") {
      // From the end of the wax work both layers are off, and only the correct one comes back on.
      ASSERT_TRUE(
          PlayUntil([&] { return g.FirstAt("analytics", "name", "PiggyNinthToolComplete") >= 0; }, 20));
      EXPECT_FALSE(g.Find("Wax_Layer_Cracked").collider()->enabled);
      EXPECT_FALSE(g.Find("Wax_Layer_Correct").collider()->enabled);
      // Checks on both sides of the 1.5 s wait: not usable one step before it, usable one step
      // after. The player does not act during these runs, so it cannot pick the tool up first.
      g.Run(1.5 - Game::kDt);
      EXPECT_FALSE(Usable("StainRemover_Drag_Obj"));
      g.Run(2 * Game::kDt);
      EXPECT_TRUE(g.Find("Wax_Layer_Correct").collider()->enabled);
      EXPECT_FALSE(g.Find("Wax_Layer_Cracked").collider()->enabled);
    }
    // The tool has no ToolDrag any more, so it is the scene's own work that brings it home, while
    // the player goes on with the treatment.
    ASSERT_TRUE(PlayUntil([&] { return AtHome(tool); }, 20)) << tool << " is put back in its slot";
    EXPECT_TRUE(g.Find(tool).active_in_hierarchy()) << tool;
  }
}

TEST_F(PiggyToolEnds, TheTeethShownAsTheCloseUpClosesAreWhite) {
  g.Load("GamePlay Piggy");
  // FirstAt stays below zero until the event has been sent, so this waits for the end of the root
  // canal.
  ASSERT_TRUE(PlayUntil([&] { return g.FirstAt("analytics", "name", "PiggyRootCanalComplete") >= 0; }));
  g.Run(0.2);
  EXPECT_TRUE(g.Active("Mouth_Open"));
  for (const char* row : {"U", "L"})
    for (int i = 1; i <= 6; ++i) {
      const std::string tooth = std::string("Mouth_Open/Tooth_") + row + std::to_string(i);
      EXPECT_FLOAT_EQ(g.Find(tooth + "/Yellow").sprite()->color.a, 0) << tooth;
      EXPECT_FLOAT_EQ(g.Find(tooth + "/White").sprite()->color.a, 1) << tooth;
    }
  EXPECT_FLOAT_EQ(g.Find("Rotten_Spot").sprite()->color.a, 0) << "the rotten tooth is healthy";
}

// The closing cheers with one of the first four voices of its list, however many the list holds.
TEST(PiggyClosing, TheCheerIsOneOfTheFirstFourVoices) {
  std::map<std::string, int> heard;
  // Fixed seeds make every run of the test pick the same voices, so the random choice cannot make
  // it fail now and then.
  for (uint64_t seed = 1; seed <= 24; ++seed) {
    engine::EngineConfig config;
    config.seed = seed;
    Game g(config);
    g.Load("GamePlay Piggy");
    g.Run(0.1);
    GamePlay_Piggy& c = *GamePlay_Piggy::instance();
    // Lengthens the list, so a choice from the whole of it would now and then play a Praise voice
    // and be caught below.
    for (const char* more : {"Praise_05", "Praise_06", "Praise_07"})
      c.Wao_VoiceOver_Sounds_Array.push_back(g.Find(std::string("Sounds/") + more).sound());
    const double start = g.scene().now();
    // Goes straight to the closing, without playing the treatment first.
    c.Close_Mouth();
    g.RunToGameTime(start + 2.2);
    // Looks for the added voices too, and counts only plays after the closing began, so earlier
    // sounds do not mix in.
    for (const char* voice : {"Wao_01", "Wao_02", "Wao_03", "Wao_04", "Praise_05", "Praise_06", "Praise_07"})
      for (double at : g.Plays(voice))
        if (at > start) heard[voice]++;
  }
  int total = 0;
  for (auto& [voice, n] : heard) {
    // True only if the name begins with "Wao_": rfind with position 0 can match nowhere but at the
    // start.
    EXPECT_EQ(voice.rfind("Wao_", 0), 0u) << voice;
    total += n;
  }
  // One cheer for each of the 24 games; a silent closing or a doubled cheer would change the sum.
  EXPECT_EQ(total, 24);
  EXPECT_GE(heard.size(), 3u) << "chosen at random";
}

// The pig's room is written by tools/scenes/piggy.py from the penguin's: it must be what the script
// writes from today's penguin room.
TEST(PiggySceneFileTest, IsWhatTheScriptWritesFromThePenguinsRoom) {
  const std::string script = std::string(DENTAL_SOURCE_DIR) + "/tools/scenes/piggy.py";
  // A machine without Python skips the test instead of failing it, since the script cannot be run
  // there.
  if (std::system("python3 --version > /dev/null 2>&1") != 0) GTEST_SKIP() << "no python3 here";
  // The path is in quotes so that a source directory with spaces still works. An exit status of 0
  // is what counts as up to date.
  EXPECT_EQ(std::system(("python3 '" + script + "' --check").c_str()), 0)
      << "scenes/gameplay_piggy.json is out of date: run tools/scenes/piggy.py";
}

}  // namespace
