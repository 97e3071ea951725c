// The squirrel's treatment on its real scene: the contact rules of its tool tips, the timeline of the
// first table and of the second, the edge cases of the gel bottle, the paste and the tube, and a whole
// treatment played by the autoplay player.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "autoplay/autoplay.h"
#include "engine/animator.h"
#include "engine/components.h"
#include "engine/object.h"
#include "engine/prefs.h"
#include "engine/tween.h"
#include "game_support.h"
#include "treatment/gameplay_squirrel.h"
#include "treatment/tool_drag.h"
#include "treatment/tool_tip.h"

namespace {

using testing_support::Game;
using treatment::GamePlay_Squirrel;
using treatment::ToolTip;

constexpr double kFrame = Game::kDt + 1e-6;
const std::string kHolder1 = "Tool_Holders/Tool_Holder_01/";
const std::string kHolder3 = "Tool_Holders/Tool_Holder_03/";
const std::string kGrinder = kHolder1 + "Tool_Grinder/GrinderStick_Drag_Obj";
const std::string kRS = kHolder1 + "Tool_RS/RS_StainRemover_Drag";
const std::string kCotton = kHolder1 + "Tool_Cotton/Cotton_Cleaner_Drag_Obj";
const std::string kPaste = kHolder3 + "Tool_Paste/ToothBrush_Drag_Obj";
const std::string kWax = kHolder3 + "Tool_Wax/WaxTool_Drag_Obj";
const std::string kPolish = kHolder3 + "Tool_Polish/StainRemover_Drag_Obj";

struct SquirrelTest : ::testing::Test {
  Game g;
  void SetUp() override {
    g.Load("GamePlay Squirrel");
    g.engine.Step(Game::kDt);
  }
  GamePlay_Squirrel& controller() { return *GamePlay_Squirrel::instance(); }
  bool Pressable(const std::string& path) { return g.Find(path).button()->interactable(); }
  float Alpha(const std::string& path) { return g.Find(path).sprite()->color.a; }
  float Red(const std::string& path) { return g.Find(path).sprite()->color.r; }
  float Y(const std::string& path) { return g.Find(path).local_position.y; }
  ToolTip& Tip(const std::string& tool) { return *g.Find(tool + "/Tip").Get<ToolTip>(); }
  bool Usable(const std::string& tool) {
    engine::GameObject& t = g.Find(tool);
    auto* drag = t.Get<treatment::ToolDrag>();
    return t.active_in_hierarchy() && t.collider()->enabled && drag && drag->enabled();
  }
  /// Waits for the button, presses it, and returns the game time of the press.
  double PressWhenPressable(const std::string& path) {
    EXPECT_TRUE(g.RunUntil([&] { return Pressable(path); }, 30)) << path << " never became pressable";
    g.Tap(path);
    return g.scene().now() - Game::kDt;  // the press ran in the tap's second frame
  }
  /// Waits for the tool, then finishes every layer it works on by contact starts alone.
  void FinishWith(const std::string& tool, const std::string& tag) {
    ASSERT_TRUE(g.RunUntil([&] { return Usable(tool); }, 30)) << tool << " never became usable";
    ToolTip& tip = Tip(tool);
    for (engine::GameObject* layer : g.scene().objects())
      if (layer->tag() == tag && layer->active_in_hierarchy())
        for (int i = 0; i < 100 && layer->tag() == tag; ++i) tip.OnTriggerEnter(*layer);
  }
  /// Plays the first table through to the second (every task finished at once).
  void ToTheSecondTable() {
    PressWhenPressable("Lamp_Rotating");
    PressWhenPressable("Gel_Bottle");
    FinishWith(kGrinder, "GelYellowTeeth");
    FinishWith(kRS, "YellowTeeth");
    PressWhenPressable("WaterShower");
    PressWhenPressable("WaterSucker");
    PressWhenPressable("Cotton_Bottle");
    FinishWith(kCotton, "WhiteTeeth");
  }
  /// Sets a kind flag of a tip as a scene file would.
  static void SetFlag(ToolTip& tip, const std::string& flag, bool on) {
    engine::Fields f;
    tip.DeclareFields(f);
    *static_cast<bool*>(f.Find(flag)->value) = on;
  }
  engine::GameObject& Layer(const std::string& name, const std::string& tag, float alpha) {
    engine::GameObject& o = g.scene().Create(name, &g.Find("Mouth_Open"));
    o.AddSprite().color = {1, 1, 1, alpha};
    o.set_tag(tag);
    return o;
  }
};

// ---- the contact rules ----

TEST_F(SquirrelTest, TheGelFadesInBy0Point12PerContactStartAndTheTenthStartFinishesATooth) {
  engine::GameObject& gel = g.Find("Mouth_Open/Tooth_U1/Gel");
  ToolTip& tip = Tip(kGrinder);
  ASSERT_FLOAT_EQ(gel.sprite()->color.a, 0);
  for (int i = 0; i < 9; ++i) tip.OnTriggerEnter(gel);
  EXPECT_NEAR(gel.sprite()->color.a, 1.08, 1e-5);
  EXPECT_EQ(gel.tag(), "GelYellowTeeth")
      << "the contact that finds it at 1 finishes it, not the one that got it there";
  EXPECT_FLOAT_EQ(gel.sprite()->color.g, 0.85f) << "the gel's golden tint";
  EXPECT_FLOAT_EQ(gel.sprite()->color.b, 0.25f);
  tip.OnTriggerEnter(gel);
  EXPECT_EQ(gel.tag(), "Untagged");
  EXPECT_EQ(tip.count("Inside_Teeth_Counter"), 1);
  g.Run(0.25);
  EXPECT_NEAR(g.Find("FillBar_Grinder_Stick").image()->fill_amount, 0.1, 1e-5);
}

// The cotton cleaner fills its bar by a tenth per tooth: full after ten, while the task ends only at
// the twelfth, which locks the tool and sends it home.
TEST_F(SquirrelTest, TheCottonCleanersBarIsFullAfterTenTeethAndItsTaskEndsAtTheTwelfth) {
  ToolTip& tip = Tip(kCotton);
  std::vector<engine::GameObject*> white;
  for (engine::GameObject* o : g.scene().objects())
    if (o->tag() == "WhiteTeeth") white.push_back(o);
  ASSERT_EQ(white.size(), 12u);
  auto finish = [&](engine::GameObject& t) {
    for (int i = 0; i < 20 && t.tag() == "WhiteTeeth"; ++i) tip.OnTriggerEnter(t);
  };
  for (int i = 0; i < 10; ++i) finish(*white[size_t(i)]);
  g.Run(0.25);
  EXPECT_NEAR(g.Find("FillBar_Cotton_Cleaner").image()->fill_amount, 1, 1e-5);
  EXPECT_NE(g.Find(kCotton).Get<treatment::ToolDrag>(), nullptr) << "ten of twelve: the task goes on";
  EXPECT_TRUE(g.Find(white[0]->path() + "/Shine").active_self()) << "a whitened tooth shines";
  finish(*white[10]);
  EXPECT_NE(g.Find(kCotton).Get<treatment::ToolDrag>(), nullptr);
  finish(*white[11]);
  EXPECT_EQ(tip.count("White_Teeth_Counter"), 12);
  g.engine.Step(Game::kDt);
  EXPECT_EQ(g.Find(kCotton).Get<treatment::ToolDrag>(), nullptr) << "the finished tool is locked";
}

// The same smell object entered four times by a mouth freshener: the fill goes a quarter at a time, and
// the fourth entry ends the task.
TEST_F(SquirrelTest, FourEntriesOfTheSameSmellFillAQuarterEachAndEndTheMouthFreshenersTask) {
  ToolTip& tip = Tip(kGrinder);
  SetFlag(tip, "Grinder_Jell_Stick_Bool", false);
  SetFlag(tip, "MouthFreshner_Bool", true);
  engine::GameObject& smell = Layer("Smell", "CrowDirtySmell", 1);
  for (double expected : {0.25, 0.5, 0.75, 1.0}) {
    tip.OnTriggerEnter(smell);
    tip.OnTriggerStay(smell);  // staying inside counts nothing
    g.Run(0.25);
    EXPECT_NEAR(g.Find("FillBar_Cotton_Cleaner").image()->fill_amount, expected, 1e-5);
  }
  EXPECT_EQ(tip.count("Dirty_Smell_Counter"), 4);
  EXPECT_EQ(smell.tag(), "Untagged");
  EXPECT_FALSE(g.Find("Throat_Particles").active_self());
}

struct WaxCase {
  const char* white_tooth;  // the white tooth touched (a new one when it is not the scene's)
  std::vector<const char*> fading, kept;
};
void PrintTo(const WaxCase& c, std::ostream* os) {
  *os << c.white_tooth;
}

struct SquirrelWaxTest : SquirrelTest, ::testing::WithParamInterface<WaxCase> {};

// A white front tooth fades in by a tenth per contact start; the wax sprites of its side fade out by the
// same step, and only those.
TEST_P(SquirrelWaxTest, AWhiteFrontToothFadesInAsTheWaxOfItsSideFadesOut) {
  const WaxCase& c = GetParam();
  const char* wax[] = {"Waxed_Teeth_01", "Waxed_Teeth_02", "Waxed_Teeth_03", "Waxed_Teeth_04"};
  for (const char* w : wax) g.Find(w).sprite()->color.a = 1;
  engine::GameObject* tooth = g.scene().FindByPath(std::string("Mouth_Open/Tooth_U4/") + c.white_tooth);
  if (!tooth) tooth = &Layer(c.white_tooth, "WhiteCorrectTeeth", 0);
  ToolTip& tip = Tip(kPolish);
  tip.OnTriggerEnter(*tooth);
  tip.OnTriggerStay(*tooth);
  EXPECT_NEAR(tooth->sprite()->color.a, 0.125, 1e-6);
  for (const char* w : c.fading) EXPECT_NEAR(Alpha(w), 0.875, 1e-6) << w;
  for (const char* w : c.kept) EXPECT_FLOAT_EQ(Alpha(w), 1) << w;
  for (int i = 0; i < 20 && tooth->tag() == "WhiteCorrectTeeth"; ++i) tip.OnTriggerEnter(*tooth);
  EXPECT_EQ(tip.count("WaxCorrect_Teeth_Counter"), 1) << "the white tooth itself counts";
}

INSTANTIATE_TEST_SUITE_P(Sides, SquirrelWaxTest,
                         ::testing::Values(WaxCase{"White Teeth Right",
                                                   {"Waxed_Teeth_01", "Waxed_Teeth_03"},
                                                   {"Waxed_Teeth_02", "Waxed_Teeth_04"}},
                                           WaxCase{"White Teeth Middle",
                                                   {},
                                                   {"Waxed_Teeth_01", "Waxed_Teeth_02", "Waxed_Teeth_03",
                                                    "Waxed_Teeth_04"}}),
                         [](const auto& info) { return std::string(info.param.white_tooth).substr(12); });

// The RS stain remover takes off only the stains named for it.
TEST_F(SquirrelTest, AYellowToothOfAnotherNameIsNotTheStainRemoversToTakeOff) {
  ToolTip& tip = Tip(kRS);
  engine::GameObject& other = Layer("Yellow Teeth", "YellowTeeth", 1);
  for (int i = 0; i < 12; ++i) tip.OnTriggerEnter(other), tip.OnTriggerStay(other);
  EXPECT_FLOAT_EQ(other.sprite()->color.a, 1);
  EXPECT_EQ(other.tag(), "YellowTeeth");
  EXPECT_EQ(tip.count("Lining_Teeth_Counter"), 0);
  controller().Yellow_Teeths_Disapperaing_Show();
  engine::GameObject& stain = g.Find("Mouth_Open/Tooth_U1/Yellow Teeth Disappearing");
  tip.OnTriggerEnter(stain);
  EXPECT_NEAR(stain.sprite()->color.a, 0.9, 1e-6);
}

// A wax layer reached with the RS stain remover's flag ends the stage at once: no tenth tool event, and
// the white teeth show 3.6 s later all the same.
TEST_F(SquirrelTest, AWaxLayerReachedByTheRSStainRemoverEndsTheStageAtOnceWithoutTheTenthToolEvent) {
  engine::GameObject& layer = Layer("Wax_Layer", "WaxLayerCorrect", 1);
  layer.AddCollider({});
  Tip(kRS).OnTriggerEnter(layer);
  const double at = g.scene().now();
  EXPECT_EQ(layer.tag(), "Untagged");
  EXPECT_FALSE(layer.collider()->enabled);
  EXPECT_FALSE(g.Active(kPolish));
  EXPECT_GE(g.FirstAt("vibrate", "ms", "80"), 0);
  g.RunToGameTime(at + 3.55);
  EXPECT_FLOAT_EQ(Alpha("White Teeth Right"), 0);
  EXPECT_FLOAT_EQ(Alpha("Table"), 1);
  g.RunToGameTime(at + 3.6 + kFrame);
  EXPECT_LT(Alpha("Table"), 1) << "the closing has begun";
  g.RunToGameTime(at + 3.7 + kFrame);
  EXPECT_FLOAT_EQ(Alpha("White Teeth Right"), 1);
  for (const std::string& e : g.Analytics("design")) EXPECT_NE(e, "SquirrelTenthToolComplete");
}

// ---- the first table ----

TEST_F(SquirrelTest, FromTheLampPressTheToolsSlideInGreyTheStickBrightensAndItsBottleOpensOnce) {
  const double lamp = PressWhenPressable("Lamp_Rotating");
  // Both table tweens end together at 3.25 s, with the table's sound and the opening's first words.
  ASSERT_EQ(g.Plays("Table_Come_Sound").size(), 1u);
  EXPECT_NEAR(g.Plays("Table_Come_Sound")[0], 3.25, 1e-4);
  EXPECT_NEAR(g.Plays("Say_Aaa_Sound")[0], 3.25, 1e-4);
  EXPECT_NEAR(g.FirstAt("button", "name", "Lamp_Rotating"), 5.5, 1e-4)
      << "the lamp is usable 5.5 s after the start";
  const std::string slot[] = {kHolder1 + "Tool_Grinder", kHolder1 + "Tool_RS", kHolder1 + "Tool_Cotton"};
  g.RunToGameTime(lamp + 3.2);
  EXPECT_FALSE(g.Active("Tool_Holder_01"));
  g.RunToGameTime(lamp + 3.25 + kFrame);
  EXPECT_TRUE(g.Active("Tool_Holder_01"));
  EXPECT_FALSE(g.Active("Tool_Holder_02"));
  for (const char* grey : {"GrinderStick_Animation_Wali", "Gel_Bottle", "Cotton_Bottle"})
    EXPECT_FLOAT_EQ(Red(grey), 0.7f) << grey << " arrives grey";
  EXPECT_FLOAT_EQ(Red(kRS + "/Spray_Holder/Spray"), 0.7f);
  // One after another: each starts when the one before has arrived.
  g.RunToGameTime(lamp + 3.65 - kFrame);
  EXPECT_LT(Y(slot[0]), -0.522f);
  EXPECT_FLOAT_EQ(Y(slot[1]), -5);
  g.RunToGameTime(lamp + 4.05 - kFrame);
  EXPECT_FLOAT_EQ(Y(slot[0]), -0.522f);
  EXPECT_LT(Y(slot[1]), -0.12f);
  EXPECT_FLOAT_EQ(Y(slot[2]), -5);
  g.RunToGameTime(lamp + 4.45 - kFrame);
  EXPECT_FLOAT_EQ(Y(slot[1]), -0.12f);
  EXPECT_LT(Y(slot[2]), -0.34f);
  g.RunToGameTime(lamp + 4.45 + kFrame);
  EXPECT_FLOAT_EQ(Y(slot[2]), -0.34f);
  EXPECT_EQ(g.Plays("Whoosh_Sound").size(), 3u);
  g.RunToGameTime(lamp + 4.7);
  EXPECT_FLOAT_EQ(Red("GrinderStick_Animation_Wali"), 0.7f);
  g.RunToGameTime(lamp + 4.75 + kFrame);
  EXPECT_FLOAT_EQ(Red("GrinderStick_Animation_Wali"), 1) << "the stick brightens";
  EXPECT_FLOAT_EQ(Red("Gel_Bottle"), 1);
  EXPECT_FLOAT_EQ(Red("Cotton_Bottle"), 0.7f) << "the others stay grey";
  EXPECT_FLOAT_EQ(Red(kRS + "/Spray_Holder/Spray"), 0.7f);
  EXPECT_FALSE(Pressable("Gel_Bottle"));

  const double bottle = PressWhenPressable("Gel_Bottle");
  EXPECT_NEAR(bottle - lamp, 5.75, Game::kDt + 1e-6);
  EXPECT_NEAR(g.FirstAt("button", "name", "Gel_Bottle") - lamp, 5.75, 1e-4);
  EXPECT_EQ(g.Analytics("design"), std::vector<std::string>{"SquirrelFirstToolStart"});
  g.Tap("Gel_Bottle");  // the second press finds it unpressable
  g.RunToGameTime(bottle + 5.05);
  EXPECT_FALSE(Usable(kGrinder));
  EXPECT_TRUE(g.Active("GrinderStick_Animation_Wali"));
  g.RunToGameTime(bottle + 5.1 + kFrame);
  EXPECT_TRUE(Usable(kGrinder));
  EXPECT_FALSE(g.Active("GrinderStick_Animation_Wali"));
  EXPECT_TRUE(g.Active("Bar_Grinder_Stick"));
  EXPECT_EQ(g.Plays("Button_Sound").size(), 1u) << "the bottle opened once";
  EXPECT_FALSE(controller().IsInvoking("Make_Grinder_Stick_Drag_Enable"));
}

// The back key while the bottle opens: the exit panel's pause holds the wait; the stick is usable
// 5.1 s of game time after the press, however long the pause.
TEST_F(SquirrelTest, TheBackKeyWhileTheGelBottleOpensHoldsTheWait) {
  PressWhenPressable("Lamp_Rotating");
  const double bottle = PressWhenPressable("Gel_Bottle");
  g.RunToGameTime(bottle + 2);
  g.Back();
  ASSERT_TRUE(g.RunUntil([&] { return g.engine.time_scale() == 0; }, 2));
  g.Run(10);
  EXPECT_FALSE(Usable(kGrinder));
  g.Tap("Exit_No_Button");
  ASSERT_TRUE(g.RunUntil([&] { return Usable(kGrinder); }, 10));
  EXPECT_NEAR(g.scene().now() - bottle, 5.1, Game::kDt + 1e-6);
}

TEST_F(SquirrelTest, TheCottonCleanerIsUsable3Point3SecondsAfterItsBottleAndEndsInTheSecondTable) {
  PressWhenPressable("Lamp_Rotating");
  PressWhenPressable("Gel_Bottle");
  FinishWith(kGrinder, "GelYellowTeeth");
  ASSERT_TRUE(g.RunUntil([&] { return Usable(kRS); }, 5)) << "the stick's end makes the stain remover usable";
  EXPECT_FALSE(g.Active("Mouth_Open/Tooth_U1/Gel"));
  EXPECT_TRUE(g.Active("Mouth_Open/Tooth_U1/Yellow Teeth Disappearing"));
  FinishWith(kRS, "YellowTeeth");
  PressWhenPressable("WaterShower");
  PressWhenPressable("WaterSucker");
  ASSERT_TRUE(g.RunUntil([&] { return g.Active("Bar_Cotton_Cleaner"); }, 20));
  const double bottle = PressWhenPressable("Cotton_Bottle");
  g.RunToGameTime(bottle + 3.25);
  EXPECT_FALSE(Usable(kCotton));
  g.RunToGameTime(bottle + 3.3 + kFrame);
  EXPECT_TRUE(Usable(kCotton));
}

// ---- the second table ----

TEST_F(SquirrelTest, TheSecondTableBringsTheThirdHolderAndTheTubeIsPressableAt4Point6Seconds) {
  controller().Table_02_Coming();
  const double start = g.scene().now();
  const std::string slot[] = {kHolder3 + "Tool_Paste", kHolder3 + "Tool_Wax", kHolder3 + "Tool_Polish"};
  g.RunToGameTime(start + 1.1 + kFrame);
  EXPECT_FLOAT_EQ(g.Find("Table_02").local_position.x, 0);
  EXPECT_FLOAT_EQ(g.Find("Table_02").local_position.y, -4.661f);
  g.RunToGameTime(start + 2.3 + kFrame);
  EXPECT_FLOAT_EQ(Y(kHolder1 + "Tool_Grinder"), -8)
      << "the first holder's tools have dropped, the first last";
  g.RunToGameTime(start + 3.55);
  EXPECT_FALSE(g.Active("Tool_Holder_03"));
  g.RunToGameTime(start + 3.6 + kFrame);
  EXPECT_TRUE(g.Active("Tool_Holder_03"));
  EXPECT_FALSE(g.Active("Tool_Holder_01"));
  EXPECT_FLOAT_EQ(Red(kPaste), 0.7f);
  EXPECT_FLOAT_EQ(Red(kWax), 0.7f);
  g.RunToGameTime(start + 4.55);
  EXPECT_FALSE(Pressable("Paste_Tube"));
  // Pressed the moment it is pressable, while the third tool still slides in.
  const double tube = PressWhenPressable("Paste_Tube");
  EXPECT_NEAR(tube - start, 4.6 + Game::kDt, Game::kDt + 1e-6);
  EXPECT_NEAR(g.FirstAt("button", "name", "Paste_Tube") - start, 4.6, 1e-4);
  EXPECT_LT(Y(slot[2]), 0.025f) << "the third holder's last tool is still sliding";
  EXPECT_EQ(g.Find(kHolder3 + "Tool_Paste").animator()->current_state(),
            "Tooth_Filling_Paste_Opening_Animation");
  EXPECT_FLOAT_EQ(Alpha(kPaste), 0) << "the tool hides while its tube opens";
  EXPECT_FLOAT_EQ(Red(kPaste), 1);
  // Hidden, it cannot be picked up.
  g.Tap(kPaste);
  EXPECT_TRUE(g.Find(kPaste).Get<treatment::ToolDrag>()->is_Draging);
  EXPECT_FALSE(Usable(kPaste));
  g.RunToGameTime(tube + 1.95);
  EXPECT_FALSE(Usable(kPaste));
  g.RunToGameTime(tube + 2 + kFrame);
  EXPECT_TRUE(Usable(kPaste));
  EXPECT_FLOAT_EQ(Alpha(kPaste), 1);
  EXPECT_FLOAT_EQ(Y(slot[2]), 0.025f);
}

// The paste turns over to 175 degrees while held, turns back when it is home, and rests at 1 degree
// after its task.
TEST_F(SquirrelTest, ThePasteTurnsWhileHeldTurnsBackAtHomeAndRestsAtOneDegreeAfterItsTask) {
  controller().Table_02_Coming();
  PressWhenPressable("Paste_Tube");
  ASSERT_TRUE(g.RunUntil([&] { return Usable(kPaste); }, 5));
  engine::GameObject& paste = g.Find(kPaste);
  const engine::Vec2 at = engine::ScreenPointOf(g.engine, paste);
  g.engine.input().PointerDown(at);
  g.Run(1.1);
  EXPECT_FLOAT_EQ(paste.local_rotation.z, 175);
  EXPECT_TRUE(g.Active(kPaste + "/Paste_On_Brush"));
  g.engine.input().PointerUp(at);
  g.Run(0.45);
  EXPECT_FLOAT_EQ(paste.local_rotation.z, 175) << "it slides home turned over";
  g.Run(0.15);
  EXPECT_LT(paste.local_rotation.z, 175) << "home, it turns back";
  EXPECT_GT(paste.local_rotation.z, 90);
  g.Run(1);
  EXPECT_FLOAT_EQ(paste.local_rotation.z, 0);
  EXPECT_FALSE(g.Active(kPaste + "/Paste_On_Brush"));
  FinishWith(kPaste, "WaxedTeeth");
  g.Run(1.3);
  EXPECT_FLOAT_EQ(paste.local_rotation.z, 1);
  EXPECT_EQ(g.Analytics("design").back(), "SquirrelSeventhToolStart");
}

// The white front teeth start unseen (alpha 0) and fade in under the stain remover: held, it still
// marks them, as every tooth not yet finished.
TEST_F(SquirrelTest, TheStainRemoverMarksTheWhiteFrontTeethThoughTheyAreNotYetSeen) {
  controller().Table_02_Coming();
  g.Run(5);  // the third holder's tools are in
  controller().Enable_StainRemover();
  ASSERT_TRUE(g.RunUntil([&] { return Usable(kPolish); }, 3));
  ASSERT_FLOAT_EQ(Alpha("White Teeth Right"), 0);
  const engine::Vec2 at = engine::ScreenPointOf(g.engine, g.Find(kPolish));
  g.engine.input().PointerDown(at);
  g.engine.Step(Game::kDt);
  EXPECT_TRUE(g.Active("Mouth_Open/Tooth_U4/White Teeth Right/Hint"));
  EXPECT_TRUE(g.Active("Mouth_Open/Tooth_U3/White Teeth Left/Hint"));
  g.engine.input().PointerUp(at);
  g.Run(0.6);
  EXPECT_FALSE(g.Active("Mouth_Open/Tooth_U4/White Teeth Right/Hint")) << "home, the markers go";
}

TEST_F(SquirrelTest, TheWhiteTeethShow3Point6SecondsAfterTheStainRemoversWorkStarts) {
  controller().StainRemover_Working();
  const double start = g.scene().now();
  g.RunToGameTime(start + 2.8 + kFrame);
  for (const char* s : {"Tool_Paste", "Tool_Wax", "Tool_Polish"}) EXPECT_FLOAT_EQ(Y(kHolder3 + s), -8) << s;
  g.RunToGameTime(start + 3.1 + kFrame);
  EXPECT_FLOAT_EQ(g.Find("Table_02").local_position.y, -9.661f);
  g.RunToGameTime(start + 3.55);
  EXPECT_FLOAT_EQ(Alpha("White Teeth Left"), 0);
  g.RunToGameTime(start + 3.6 + kFrame);
  EXPECT_TRUE(g.Active("Mouth_Open"));
  g.RunToGameTime(start + 3.7 + kFrame);
  EXPECT_FLOAT_EQ(Alpha("White Teeth Left"), 1);
  EXPECT_FLOAT_EQ(Alpha("Mouth_Open/Tooth_U3/Cavity"), 0);
}

// ---- the whole treatment ----

// The autoplay player treats the squirrel through real pointer input, reading only what a child sees;
// the ten tools send their events in order, then the squirrel dances, walks out and the clinic comes.
TEST(SquirrelPlayedTest, TheAutoplayPlayerTreatsTheSquirrelAndTheToolsSendTheirEventsInOrder) {
  Game g;
  autoplay::Autoplay player(g.engine, {});
  g.Load("GamePlay Squirrel");
  for (int frame = 0; frame < 60 * 300 && player.Tick(); ++frame) g.engine.Step(Game::kDt);
  ASSERT_EQ(player.treatments_done(), 1) << player.last_action();
  EXPECT_EQ(g.scene_name(), "Selection");
  EXPECT_EQ(g.Analytics("design", "GamePlay Squirrel"),
            (std::vector<std::string>{
                "SquirrelFirstToolStart",     "SquirrelFirstToolComplete",    "SquirrelSecondToolStart",
                "SquirrelSecondToolComplete", "SquirrelThirdToolStart",       "SquirrelThirdToolComplete",
                "SquirrelFourthToolStart",    "SquirrelFourthToolComplete",   "SquirrelFifthToolStart",
                "SquirrelFifthToolComplete",  "SquirrelSixthToolStart",       "SquirrelSixthToolComplete",
                "SquirrelSeventhToolStart",   "SquirrelSeventhToolCompleted", "SquirrelEighthToolStart",
                "SquirrelEighthToolComplete", "SquirrelNinthToolStart",       "SquirrelNinthToolComplete",
                "SquirrelTenthToolStart",     "SquirrelTenthToolComplete"}));
  EXPECT_EQ(g.Analytics("progression", "GamePlay Squirrel"),
            (std::vector<std::string>{"1:SquirrelGamePlay", "2:SquirrelGamePlay"}));
  EXPECT_EQ(g.Analytics("named", "GamePlay Squirrel"),
            (std::vector<std::string>{"GamePlay_Squirrel_Start", "GamePlay_Squirrel_Complete"}));
  EXPECT_EQ(g.engine.prefs().GetInt("Squirrel_Played"), 1);
  for (const char* other : {"Pinguin_Played", "Piggy_Played", "Panda_Played"})
    EXPECT_EQ(g.engine.prefs().GetInt(other), 0) << other;
}

// The closing, from its call: the dance with a cheer at 1.55 s, the walk and the thank-you at 6.7 s, and
// the next scene 3 s later; the flow variant with fewer than three moves goes on to the panda.
TEST_F(SquirrelTest, TheClosingDancesWalksOutAndTheFlowVariantGoesOnToThePanda) {
  g.engine.prefs().SetInt("Tavik_Flow", 1);
  g.engine.prefs().SetInt("Character_Played_Counter_TavikFlow", 2);
  g.RunToGameTime(6);
  controller().Close_Mouth();
  const double start = g.scene().now();
  g.RunToGameTime(start + 0.3 + kFrame);
  EXPECT_TRUE(g.Active("Squirrel_After_Teatment_Holder"));
  EXPECT_FALSE(g.Active("Squirrel_Open_Mouth_Pose_Holder"));
  g.RunToGameTime(start + 1.55 + kFrame);
  EXPECT_EQ(g.Find("Squirrel_After_Teatment_Holder").animator()->current_state(),
            "Squirrel_Front_Pose_Dancing_Animation");
  EXPECT_FLOAT_EQ(g.Find("Squirrel_After_Teatment_Holder").local_position.y, -4.85f);
  g.RunToGameTime(start + 6.45);
  EXPECT_TRUE(g.Active("Squirrel_Side_Pose_Holder"));
  EXPECT_TRUE(g.Plays("Thank_You_Sound").empty());
  g.RunToGameTime(start + 6.7 + kFrame);
  EXPECT_FALSE(g.Active("Squirrel_After_Teatment_Holder"));
  EXPECT_EQ(g.Find("Squirrel_Side_Pose_Holder").animator()->current_state(),
            "Squirrel_SidePose_Walking_Animation");
  EXPECT_EQ(g.Plays("Thank_You_Sound").size(), 1u);
  ASSERT_TRUE(g.RunUntil([&] { return g.scene_name() != "GamePlay Squirrel"; }, 4));
  EXPECT_NEAR(g.FirstAt("pref", "key", "Squirrel_Played") - start, 9.7, 1e-4);
  EXPECT_EQ(g.scene_name(), "GamePlay Panda");
  EXPECT_EQ(g.engine.prefs().GetInt("Character_Played_Counter_TavikFlow"), 3);
}

TEST(SquirrelSceneFileTest, IsWhatTheScriptWrites) {
  const std::string script = std::string(DENTAL_SOURCE_DIR) + "/tools/scenes/squirrel_room.py";
  if (std::system("python3 --version > /dev/null 2>&1") != 0) GTEST_SKIP() << "no python3 here";
  EXPECT_EQ(std::system(("python3 '" + script + "' --check").c_str()), 0)
      << "scenes/gameplay_squirrel.json is out of date: run tools/scenes/squirrel_room.py";
}

}  // namespace
