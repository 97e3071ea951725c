// The dental tools on the real treatment scenes: the contact rules of the tips (how many touches finish
// a tooth of each kind, for each patient), the task bars, and dragging a tool with the pointer.

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "engine/audio.h"
#include "engine/components.h"
#include "engine/input.h"
#include "engine/object.h"
#include "engine/particles.h"
#include "engine/scene_file.h"
#include "game_support.h"
#include "script.h"
#include "shell/service_hooks.h"
#include "support.h"
#include "treatment/gameplay_pinguin.h"
#include "treatment/tool_drag.h"
#include "treatment/tool_tip.h"

namespace {

using testing_support::Game;
using treatment::ToolDrag;
using treatment::ToolTip;

ToolTip& TipOf(Game& g, const std::string& tool) {
  return *g.Find(tool).FindChild("Tip")->Get<ToolTip>();
}

std::vector<engine::GameObject*> Layers(Game& g, const std::string& tag) {
  std::vector<engine::GameObject*> out;
  for (engine::GameObject* o : g.scene().objects())
    if (o->tag() == tag) out.push_back(o);
  return out;
}

// ---------------------------------------------------------------- contact rules

struct ContactCase {
  const char* scene;
  const char* tool;
  const char* tag;
  bool stay;      ///< contact steps alone, else contact starts alone
  int finishing;  ///< the contact that finishes a tooth starting at alpha 1
};
void PrintTo(const ContactCase& c, std::ostream* os) {
  *os << c.scene << ", " << c.tool << " on " << c.tag << (c.stay ? ", contact steps" : ", contact starts")
      << ", finished by contact " << c.finishing;
}

class ToothContact : public ::testing::TestWithParam<ContactCase> {};

TEST_P(ToothContact, FinishesTheToothOnItsOwnContact) {
  const ContactCase& c = GetParam();
  Game g;
  g.Load(c.scene);
  g.Run(0.1);
  ToolTip& tip = TipOf(g, c.tool);
  engine::GameObject& tooth = *Layers(g, c.tag).front();
  tooth.sprite()->color = {0.9f, 0.8f, 0.7f, 1};  // any tint: every step makes it pure white
  int contacts = 0;
  while (tooth.tag() != "Untagged" && contacts < 500) {
    ++contacts;
    if (c.stay)
      tip.OnTriggerStay(tooth);
    else
      tip.OnTriggerEnter(tooth);
    if (contacts == 1) {
      EXPECT_FLOAT_EQ(tooth.sprite()->color.r, 1);
    }
  }
  EXPECT_EQ(contacts, c.finishing);
  const int counters = tip.count("Inside_Teeth_Counter") + tip.count("Lining_Teeth_Counter") +
                       tip.count("Yellow_Teeth_Counter") + tip.count("White_Teeth_Counter");
  EXPECT_EQ(counters, 1);
}

INSTANTIATE_TEST_SUITE_P(
    BothPatients, ToothContact,
    ::testing::Values(ContactCase{"GamePlay Pinguin", "PS_Tool_Tip_Drag", "StainInsideTeeth", false, 11},
                      ContactCase{"GamePlay Pinguin", "PS_Tool_Tip_Drag", "StainInsideTeeth", true, 126},
                      ContactCase{"GamePlay Pinguin", "RS_StainRemover_Drag", "LiningTeeth", false, 11},
                      ContactCase{"GamePlay Pinguin", "RS_StainRemover_Drag", "LiningTeeth", true, 26},
                      ContactCase{"GamePlay Pinguin", "ToothBrush_Drag_Obj", "YellowTeeth", false, 21},
                      ContactCase{"GamePlay Pinguin", "ToothBrush_Drag_Obj", "YellowTeeth", true, 126},
                      ContactCase{"GamePlay Pinguin", "Laser_Drag", "WhiteTeeth", false, 2},
                      ContactCase{"GamePlay Pinguin", "Laser_Drag", "WhiteTeeth", true, 4},
                      ContactCase{"GamePlay Panda", "PS_Tool_Tip_Drag", "StainInsideTeeth", false, 10},
                      ContactCase{"GamePlay Panda", "PS_Tool_Tip_Drag", "StainInsideTeeth", true, 102},
                      ContactCase{"GamePlay Panda", "RS_StainRemover_Drag", "LiningTeeth", false, 10},
                      ContactCase{"GamePlay Panda", "RS_StainRemover_Drag", "LiningTeeth", true, 30},
                      ContactCase{"GamePlay Panda", "ToothBrush_Drag_Obj", "YellowTeeth", false, 11},
                      ContactCase{"GamePlay Panda", "ToothBrush_Drag_Obj", "YellowTeeth", true, 102},
                      ContactCase{"GamePlay Panda", "Laser_Drag", "WhiteTeeth", false, 2},
                      ContactCase{"GamePlay Panda", "Laser_Drag", "WhiteTeeth", true, 4}),
    [](const ::testing::TestParamInfo<ContactCase>& info) {
      const ContactCase& c = info.param;
      return std::string(c.scene).substr(9) + "_" + c.tag + (c.stay ? "_Steps" : "_Starts");
    });

struct PinguinTools : ::testing::Test {
  Game g;
  void SetUp() override {
    g.Load("GamePlay Pinguin");
    g.Run(0.1);
  }
  void Finish(ToolTip& tip, engine::GameObject& tooth) {
    for (int i = 0; i < 200 && tooth.tag() != "Untagged"; ++i) tip.OnTriggerEnter(tooth);
  }
};

TEST_F(PinguinTools, ATipIgnoresTeethOfAnotherKindAndFinishedTeeth) {
  ToolTip& brush = TipOf(g, "ToothBrush_Drag_Obj");
  engine::GameObject& stain = *Layers(g, "StainInsideTeeth").front();
  engine::GameObject& yellow = *Layers(g, "YellowTeeth").front();
  yellow.set_tag("Untagged");
  for (int i = 0; i < 50; ++i) {
    brush.OnTriggerEnter(stain);
    brush.OnTriggerStay(stain);
    brush.OnTriggerEnter(yellow);
    brush.OnTriggerStay(yellow);
  }
  EXPECT_EQ(stain.tag(), "StainInsideTeeth");
  EXPECT_FLOAT_EQ(stain.sprite()->color.a, 1);
  EXPECT_FLOAT_EQ(yellow.sprite()->color.a, 1);
  EXPECT_EQ(brush.count("Yellow_Teeth_Counter"), 0);
  EXPECT_FALSE(yellow.children().front()->active_self()) << "no foam on a finished tooth";
}

TEST_F(PinguinTools, TheToolTipsSprayStopsWhenItLeavesAToothItHasNotFinished) {
  ToolTip& tip = TipOf(g, "PS_Tool_Tip_Drag");
  engine::GameObject& stain = *Layers(g, "StainInsideTeeth").front();
  engine::ParticleEmitter& scrape = *tip.Particles_Obj;
  tip.OnTriggerEnter(stain);
  EXPECT_FALSE(scrape.IsPlaying()) << "a contact start alone does not spray";
  tip.OnTriggerStay(stain);
  EXPECT_TRUE(scrape.IsPlaying());
  tip.OnTriggerExit(stain);
  EXPECT_FALSE(scrape.IsPlaying());
  EXPECT_EQ(stain.tag(), "StainInsideTeeth");
}

// The laser's bar: 13 teeth fill it to 13 x 0.0715; the 14th fills it past 1 (shown full), and the task
// ends: the laser goes home, its bar goes and the closing starts.
TEST_F(PinguinTools, TheLaserBarFillsByTeethAndTheLastToothEndsTheTreatmentsTasks) {
  ToolTip& laser = TipOf(g, "Laser_Drag");
  auto teeth = Layers(g, "WhiteTeeth");
  ASSERT_EQ(teeth.size(), 14u);
  engine::UIImage& fill = *g.Find("FillBar_Laser").image();
  g.Find("Canvas/Bar_Laser").SetActive(true);
  for (int i = 0; i < 13; ++i) Finish(laser, *teeth[i]);
  g.Run(0.3);
  EXPECT_NEAR(fill.fill_amount, 0.9295f, 1e-6f);
  EXPECT_TRUE(g.Find("Mouth_Open/Tooth_U1/White/Shine").active_self()) << "a whitened tooth shines";
  Finish(laser, *teeth[13]);
  g.Run(0.3);
  EXPECT_FLOAT_EQ(fill.fill_amount, 1.001f);
  EXPECT_EQ(laser.count("White_Teeth_Counter"), 14);
  EXPECT_EQ(g.Find("Laser_Drag").Get<ToolDrag>(), nullptr) << "the laser is locked";
  EXPECT_FALSE(g.Find("Laser_Drag").FindChild("Tip")->collider()->enabled);
  g.Run(1.0);
  EXPECT_EQ(g.Analytics("design"), std::vector<std::string>{"PinguinSevenToolComplete"});
  EXPECT_FALSE(g.Active("Canvas/Bar_Laser"));
  g.Run(1.5);
  EXPECT_TRUE(g.Active("Pinguin_Front_Pose")) << "the closing has started";
}

// ---------------------------------------------------------------- working sounds

/// The sound records of one source: "play@t" and "stop@t", game time rounded to the frame.
std::vector<std::string> SoundRecords(Game& g, const std::string& sound) {
  std::vector<std::string> out;
  for (const engine::TraceEvent* e : g.engine.trace().OfKind("sound"))
    if (e->Text("name") == sound)
      out.push_back(e->Text("action") + "@" + std::to_string(int(e->stamp.st * 60 + 0.5)));
  return out;
}

struct WorkingSoundCase {
  const char* tool;
  const char* sound;  ///< its clip lasts 1 to 1.5 s
};

void PrintTo(const WorkingSoundCase& c, std::ostream* os) {
  *os << c.tool;
}

class WorkingSound : public ::testing::TestWithParam<WorkingSoundCase> {};

// Held for 3 s, twice its clip, the tool still sounds; the sound stops at the return step, 0.5 s after
// the tool is let go, and not before.
TEST_P(WorkingSound, LoopsWhileTheToolWorksAndStopsAtItsReturn) {
  const WorkingSoundCase& c = GetParam();
  Game g;
  g.Load("GamePlay Pinguin");
  g.Run(0.5);
  engine::GameObject& tool = g.Find(c.tool);
  treatment::TreatmentController::MakeToolUsable(tool);
  g.Run(0.1);
  const int pressed = int(g.scene().now() * 60 + 0.5);
  tool.Get<ToolDrag>()->OnPointerDown();
  g.Run(3);
  EXPECT_TRUE(g.Find(c.sound).sound()->IsPlaying());
  const int released = int(g.scene().now() * 60 + 0.5);
  tool.Get<ToolDrag>()->OnPointerUp();
  g.Run(0.45);
  EXPECT_EQ(SoundRecords(g, c.sound), std::vector<std::string>{"play@" + std::to_string(pressed)});
  g.Run(0.1);
  EXPECT_EQ(SoundRecords(g, c.sound), (std::vector<std::string>{"play@" + std::to_string(pressed),
                                                                "stop@" + std::to_string(released + 30)}));
  EXPECT_FALSE(g.Find(c.sound).sound()->IsPlaying());
}

INSTANTIATE_TEST_SUITE_P(PinguinTools, WorkingSound,
                         ::testing::Values(WorkingSoundCase{"PS_Tool_Tip_Drag", "Cavity_Tool_Sound"},
                                           WorkingSoundCase{"RS_StainRemover_Drag", "Cavity_Tool_Sound"},
                                           WorkingSoundCase{"ToothBrush_Drag_Obj", "ToothBrush_Sound"},
                                           WorkingSoundCase{"Laser_Drag", "Laser_Apply_Sound"}),
                         [](const ::testing::TestParamInfo<WorkingSoundCase>& info) {
                           return std::string(info.param.tool);
                         });

// ---------------------------------------------------------------- rules of other shapes

// A member with the rule shapes the ten-tool patients bring: fading in with a tint of its own, a tag
// qualified by the object's name with the sprite's colour kept and a paired sprite, counted contact starts, a
// rule that acts at once. Its task ends only note themselves.
std::vector<std::string> ended;
void NoteEnd(ToolTip&, engine::GameObject& touched, treatment::Contact) {
  ended.push_back(touched.name());
}

// A sprite paired with the named layer moves the other way by the same step.
void PairFades(ToolTip& tip, engine::GameObject&, float step) {
  tip.scene().FindByPath("Pair")->sprite()->color.a -= step;
}

const treatment::ToolTipMember& ShapesMember() {
  using treatment::Work;
  static const treatment::ToolTipMember member{{"Gel_Bool", "Remover_Bool", "Freshener_Bool"},
                                               {"Gel_Counter", "Stain_Counter", "Smell_Counter"},
                                               {
                                                   {.tag = "GelYellowTeeth",
                                                    .flag = "Gel_Bool",
                                                    .work = Work::kFadeTooth,
                                                    .start_step = 0.12f,
                                                    .stay_step = 0.02f,
                                                    .fades_in = true,
                                                    .end = 1,
                                                    .colour = engine::Color{1, 0.85f, 0.25f, 1},
                                                    .counter = "Gel_Counter",
                                                    .count = 2,
                                                    .task_end = NoteEnd},
                                                   {.tag = "YellowTeeth",
                                                    .name = "Yellow Teeth Disappearing",
                                                    .flag = "Remover_Bool",
                                                    .work = Work::kFadeTooth,
                                                    .start_step = -0.1f,
                                                    .stay_step = -0.05f,
                                                    .counter = "Stain_Counter",
                                                    .count = 1,
                                                    .each_fade = PairFades,
                                                    .task_end = NoteEnd},
                                                   {.tag = "WaxLayerCorrect",
                                                    .flag = "Remover_Bool",
                                                    .work = Work::kAtOnce,
                                                    .count = 1,
                                                    .task_end = NoteEnd},
                                                   {.tag = "CrowDirtySmell",
                                                    .flag = "Freshener_Bool",
                                                    .work = Work::kCountStarts,
                                                    .counter = "Smell_Counter",
                                                    .count = 4,
                                                    .task_end = NoteEnd},
                                               },
                                               {0, 1},
                                               {}};
  return member;
}

class ShapesTip : public ToolTip {
 public:
  ShapesTip() : ToolTip(ShapesMember()) {}
  treatment::TreatmentController* controller() const override {
    return treatment::GamePlay_Pinguin::instance();
  }
};

struct RuleShapes : ::testing::Test {
  Game g;
  ShapesTip* tip = nullptr;
  void SetUp() override {
    ended.clear();
    g.Load("GamePlay Pinguin");
    g.Run(0.1);
    tip = &g.scene().Create("Shapes_Tip").Add<ShapesTip>();
    engine::Fields f;
    tip->DeclareFields(f);
    for (const char* flag : {"Gel_Bool", "Remover_Bool", "Freshener_Bool"})
      *static_cast<bool*>(f.Find(flag)->value) = true;
  }
  engine::GameObject& Thing(const std::string& name, const std::string& tag, engine::Color colour) {
    engine::GameObject& o = g.scene().Create(name);
    o.set_tag(tag);
    o.AddSprite().color = colour;
    return o;
  }
};

// A gel layer at alpha 0 takes a tint and 0.12 a stroke: the ninth stroke brings it to 1.08, the tenth
// finishes it; the second gel layer ends the task.
TEST_F(RuleShapes, AFadingInRuleTintsTheLayerAndFinishesItOnceItIsFull) {
  engine::GameObject& gel = Thing("Gel_1", "GelYellowTeeth", {1, 1, 1, 0});
  for (int i = 0; i < 9; ++i) tip->OnTriggerEnter(gel);
  EXPECT_NEAR(gel.sprite()->color.a, 1.08f, 1e-5f);
  EXPECT_FLOAT_EQ(gel.sprite()->color.g, 0.85f);
  EXPECT_EQ(gel.tag(), "GelYellowTeeth");
  tip->OnTriggerEnter(gel);
  EXPECT_EQ(gel.tag(), "Untagged");
  EXPECT_EQ(tip->count("Gel_Counter"), 1);
  EXPECT_TRUE(ended.empty());
  engine::GameObject& second = Thing("Gel_2", "GelYellowTeeth", {1, 1, 1, 0.99f});
  tip->OnTriggerStay(second);  // 1.01: full
  tip->OnTriggerStay(second);
  EXPECT_EQ(ended, std::vector<std::string>{"Gel_2"});
}

// Only the layer of the rule's name is worked on; it keeps its own colour, and its paired sprite fades
// with it.
TEST_F(RuleShapes, ANamedRuleWorksOnlyOnItsObjectAndKeepsItsColour) {
  engine::GameObject& other = Thing("Yellow Teeth", "YellowTeeth", {0.5f, 0.4f, 0.3f, 1});
  engine::GameObject& named = Thing("Yellow Teeth Disappearing", "YellowTeeth", {0.5f, 0.4f, 0.3f, 1});
  engine::GameObject& pair = Thing("Pair", "Untagged", {1, 1, 1, 0.5f});
  tip->OnTriggerEnter(other);
  tip->OnTriggerEnter(named);
  EXPECT_FLOAT_EQ(other.sprite()->color.a, 1);
  EXPECT_FLOAT_EQ(named.sprite()->color.a, 0.9f);
  EXPECT_FLOAT_EQ(named.sprite()->color.r, 0.5f);
  EXPECT_FLOAT_EQ(pair.sprite()->color.a, 0.6f);
}

// The smell needs four separate entries (of the same object, which keeps its tag); staying inside
// counts nothing. The wax layer ends its task on the first contact.
TEST_F(RuleShapes, CountedEntriesEndOnTheFourthAndAnAtOnceRuleOnTheFirst) {
  engine::GameObject& smell = Thing("Smell", "CrowDirtySmell", {1, 1, 1, 1});
  for (int i = 0; i < 3; ++i) {
    tip->OnTriggerEnter(smell);
    for (int step = 0; step < 5; ++step) tip->OnTriggerStay(smell);
  }
  EXPECT_EQ(tip->count("Smell_Counter"), 3);
  EXPECT_TRUE(ended.empty());
  tip->OnTriggerEnter(smell);
  EXPECT_EQ(ended, std::vector<std::string>{"Smell"});
  EXPECT_EQ(smell.tag(), "CrowDirtySmell");
  engine::GameObject& wax = Thing("Wax", "WaxLayerCorrect", {1, 1, 1, 1});
  tip->OnTriggerStay(wax);
  EXPECT_EQ(ended.size(), 1u) << "it acts on a contact start";
  tip->OnTriggerEnter(wax);
  EXPECT_EQ(ended, (std::vector<std::string>{"Smell", "Wax"}));
}

// ---------------------------------------------------------------- the room's teeth

// A room of one tool tip (its tip has only the tool tip's flag) and `stains` stained teeth, plus
// `linings` lining layers that no tool of the room works on.
std::string TipRoom(int stains, int linings) {
  std::string objects =
      R"({"name": "Tool", "children": [{"name": "Tip", "behaviours": [{"type": "PS_Tip_Tool_Collider",
          "fields": {"Parent_Obj_Drag": "Tool", "PS_Tool_Tip_Bool": true, "is_Play_Particles": false,
          "Instant_Trigger_Voice": ["V", "V", "V", "V", "V", "V", "V"]}}]}]},
         {"name": "V", "sound": {"clip": "tap.wav"}})";
  for (int i = 0; i < stains; ++i)
    objects += R"(, {"name": "Stain_)" + std::to_string(i) + R"(", "tag": "StainInsideTeeth", "sprite": {}})";
  for (int i = 0; i < linings; ++i)
    objects += R"(, {"name": "Lining_)" + std::to_string(i) + R"(", "tag": "LiningTeeth", "sprite": {}})";
  return R"({"objects": [)" + objects + "]}";
}

// A tool whose task ends after a count of finished teeth never ends with one tooth too few in its room,
// and ends early with one too many: such a room is refused when it loads, naming its file.
TEST(TeethCountTest, ARoomWithOneToothTooFewOrTooManyForItsToolIsRefused) {
  struct Case {
    int stains, linings;
    bool loads;
  };
  const Case cases[] = {
      {5, 0, true},    // the tool tip's five; no stain remover here, so no lining teeth are needed
      {5, 3, true},    // nor counted
      {4, 10, false},  // one too few
      {6, 10, false},  // one too many
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.stains) + " stained teeth");
    Game g;
    testing_support::TempDir dir;
    const std::string file = (dir.path / "room.json").string();
    std::ofstream(file) << TipRoom(c.stains, c.linings);
    g.engine.AddSceneFile("Room", file);
    if (c.loads) {
      EXPECT_NO_THROW(g.Load("Room"));
      continue;
    }
    g.Load("Splash");
    try {
      g.Load("Room");
      ADD_FAILURE() << "the room loaded";
    } catch (const engine::SceneFileError& e) {
      EXPECT_EQ(std::string(e.what()),
                file + ": object \"Tool/Tip\": PS_Tip_Tool_Collider: " + std::to_string(c.stains) +
                    " objects with tag \"StainInsideTeeth\", but its task ends after 5");
    }
    EXPECT_EQ(g.scene_name(), "Splash") << "the scene before runs on";
  }
}

// ---------------------------------------------------------------- a task's end

struct TaskEndCase {
  const char* tool;
  const char* tag;
  const char* complete;  ///< the design event sent when the tool is home
  bool ad_check;         ///< the in-game ad hook runs when it is home
};

void PrintTo(const TaskEndCase& c, std::ostream* os) {
  *os << c.tool;
}

class TaskEnd : public ::testing::TestWithParam<TaskEndCase> {};

// The last tooth finished while the child holds the tool away from its slot, grown: the tool goes home
// and back to its own scale in 1.2 s, and only then does the treatment go on (the events, the ad hook).
TEST_P(TaskEnd, TheToolTakes1Point2SecondsHomeAndToItsScaleAndTheTreatmentGoesOnWhenItIsThere) {
  const TaskEndCase& c = GetParam();
  Game g;
  auto& ads = shell::StandIns(g.engine);
  ads.ad_unit_manager_present = ads.show_ad = ads.interstitial_available = true;
  g.Load("GamePlay Pinguin");
  g.Run(0.5);
  engine::GameObject& tool = g.Find(c.tool);
  treatment::TreatmentController::MakeToolUsable(tool);
  g.Run(0.1);
  tool.Get<ToolDrag>()->OnPointerDown();
  g.Run(0.4);
  tool.local_position = {1, -2, 0};  // held over the mouth
  ASSERT_FLOAT_EQ(tool.local_scale.x, 1.15f);
  ToolTip& tip = TipOf(g, c.tool);
  for (engine::GameObject* tooth : Layers(g, c.tag))
    for (int i = 0; i < 200 && tooth->tag() == c.tag; ++i) tip.OnTriggerEnter(*tooth);
  const double finished = g.scene().now();
  g.RunToGameTime(finished + 0.6);
  EXPECT_GT(tool.local_position.x, 0);
  EXPECT_LT(tool.local_position.x, 1);
  EXPECT_GT(tool.local_scale.x, 1);
  EXPECT_LT(tool.local_scale.x, 1.15f);
  g.RunToGameTime(finished + 1.19);
  EXPECT_LT(g.FirstAt("analytics", "name", c.complete), 0) << "not yet home";
  EXPECT_FALSE(g.Active("InGame_Ads_Loading"));
  g.RunToGameTime(finished + 1.2 + Game::kDt);
  EXPECT_FLOAT_EQ(tool.local_position.x, 0);
  EXPECT_FLOAT_EQ(tool.local_position.y, 0);
  EXPECT_FLOAT_EQ(tool.local_scale.x, 1);
  EXPECT_NEAR(g.FirstAt("analytics", "name", c.complete) - finished, 1.2, 1e-4);
  EXPECT_EQ(g.Active("InGame_Ads_Loading"), c.ad_check);
}

INSTANTIATE_TEST_SUITE_P(
    PinguinTools, TaskEnd,
    ::testing::Values(TaskEndCase{"PS_Tool_Tip_Drag", "StainInsideTeeth", "PinguinFirstToolComplete", true},
                      TaskEndCase{"RS_StainRemover_Drag", "LiningTeeth", "PinguinSecondToolComplete", true},
                      TaskEndCase{"ToothBrush_Drag_Obj", "YellowTeeth", "PinguinSixthToolComplete", true},
                      TaskEndCase{"Laser_Drag", "WhiteTeeth", "PinguinSevenToolComplete", false}),
    [](const ::testing::TestParamInfo<TaskEndCase>& info) { return std::string(info.param.tool); });

// ---------------------------------------------------------------- dragging with the pointer

struct ToolTipInHand : ::testing::Test {
  Game g;
  double usable = 0;
  void SetUp() override {
    g.Load("GamePlay Pinguin");
    g.RunUntil([&] { return g.Find("Lamp_Rotating").button()->interactable(); }, 10);
    g.Tap("Lamp_Rotating");
    g.RunUntil([&] { return Tool().collider()->enabled; }, 6);
    usable = g.scene().now();
  }
  engine::GameObject& Tool() { return g.Find("PS_Tool_Tip_Drag"); }
  ToolDrag& Drag() { return *Tool().Get<ToolDrag>(); }
  engine::Vec2 Press() {
    engine::Vec2 p = engine::ScreenPointOf(g.engine, Tool());
    g.engine.input().PointerDown(p);
    g.engine.Step(Game::kDt);
    return p;
  }
  void Release(engine::Vec2 p) {
    g.engine.input().PointerUp(p);
    g.engine.Step(Game::kDt);
  }
};

// Held still, the tool rides 20 px right of and 40 px above its grip (0.01 world units a pixel here),
// grows, and when let go shrinks and slides back into its slot in 0.5 s, ready again.
TEST_F(ToolTipInHand, PressedAndReleasedWithoutMovingItGrowsShrinksAndSlidesBack) {
  engine::Vec2 p = Press();
  g.engine.Step(Game::kDt);  // the first drag step
  EXPECT_NEAR(Tool().local_position.x, 0.2f, 1e-3f);
  EXPECT_NEAR(Tool().local_position.y, 0.4f, 1e-3f);
  EXPECT_FALSE(Drag().is_Draging);
  g.Run(0.35);
  EXPECT_FLOAT_EQ(Tool().local_scale.x, 1.15f);
  EXPECT_EQ(Tool().sprite()->sorting_order, 600);
  EXPECT_TRUE(g.Active("Mouth_Open/Tooth_L4/Stain/Hint")) << "the teeth still to clean show their hint";
  EXPECT_FALSE(g.Active("Mouth_Open/Tooth_L4/Lining/Hint"));
  Release(p);
  EXPECT_FALSE(Tool().collider()->enabled) << "it cannot be picked up while it slides back";
  g.Run(0.45);
  EXPECT_FALSE(Drag().is_Draging);
  g.Run(0.1);
  EXPECT_FLOAT_EQ(Tool().local_position.x, 0);
  EXPECT_FLOAT_EQ(Tool().local_position.y, 0);
  EXPECT_FLOAT_EQ(Tool().local_scale.x, 1);
  EXPECT_TRUE(Drag().is_Draging);
  EXPECT_TRUE(Tool().collider()->enabled);
  EXPECT_EQ(Tool().sprite()->sorting_order, 300);
  EXPECT_FALSE(g.Active("Mouth_Open/Tooth_L4/Stain/Hint"));
}

// Ten strokes empty a stain without finishing it (its alpha ends a hair below 0) and the tip leaves it
// there: it still shows its marker the next time the tool is picked up, and the next stroke finishes it.
TEST_F(ToolTipInHand, AStainEmptiedButNotFinishedKeepsItsMarkerUntilTheStrokeThatFinishesIt) {
  ToolTip& tip = TipOf(g, "PS_Tool_Tip_Drag");
  engine::GameObject& stain = g.Find("Mouth_Open/Tooth_L4/Stain");
  engine::Vec2 p = Press();
  for (int i = 0; i < 10; ++i) tip.OnTriggerEnter(stain);
  tip.OnTriggerExit(stain);
  ASSERT_LE(stain.sprite()->color.a, 0);
  EXPECT_EQ(stain.tag(), "StainInsideTeeth");
  EXPECT_TRUE(g.Active("Mouth_Open/Tooth_L4/Stain/Hint"));
  Release(p);
  g.Run(0.6);
  EXPECT_FALSE(g.Active("Mouth_Open/Tooth_L4/Stain/Hint")) << "home again, the tool shows no marker";
  p = Press();
  EXPECT_TRUE(g.Active("Mouth_Open/Tooth_L4/Stain/Hint"));
  tip.OnTriggerEnter(stain);
  EXPECT_EQ(stain.tag(), "Untagged");
  EXPECT_EQ(tip.count("Inside_Teeth_Counter"), 1);
  EXPECT_FALSE(g.Active("Mouth_Open/Tooth_L4/Stain/Hint"));
  Release(p);
}

// The hand glides from the tool with its voice-over 1 s after the tool is usable and every 5 s; a press
// stops both at once, and they come back 1 s after the tool is home again.
TEST_F(ToolTipInHand, TheMovingIndicationStopsOnPressAndComesBackOneSecondAfterTheReturn) {
  g.RunToGameTime(usable + 7);
  auto before = g.Plays("Tweezer_VoiceOver");
  ASSERT_EQ(before.size(), 2u);
  EXPECT_NEAR(before[0], usable + 1, 0.02);
  EXPECT_NEAR(before[1], usable + 6, 0.02);
  g.RunToGameTime(usable + 6.9);  // the hand is gliding
  EXPECT_TRUE(g.Active("PS_Tool_Hand"));
  engine::Vec2 p = Press();
  EXPECT_FALSE(g.Active("PS_Tool_Hand"));
  EXPECT_FALSE(g.Find("Tweezer_VoiceOver").sound()->IsPlaying());
  g.Run(3);
  Release(p);
  const double released = g.scene().now() - Game::kDt;
  EXPECT_EQ(g.Plays("Tweezer_VoiceOver").size(), 2u);
  g.RunToGameTime(released + 1.45);
  EXPECT_EQ(g.Plays("Tweezer_VoiceOver").size(), 2u);
  g.RunToGameTime(released + 1.6);
  ASSERT_EQ(g.Plays("Tweezer_VoiceOver").size(), 3u);
  EXPECT_NEAR(g.Plays("Tweezer_VoiceOver")[2], released + 1.5, 0.02);
  g.Run(0.5);
  EXPECT_TRUE(g.Active("PS_Tool_Hand"));
}

// Each cycle of the hand: it shows at once in the tool's place and fades in, waits 0.75 s, glides to
// the mouth in 1.2 s, waits 0.25 s and fades out in 0.3 s, back in the tool's place.
TEST_F(ToolTipInHand, TheHandWaitsThreeQuartersOfASecondBeforeItGlidesToTheMouth) {
  engine::GameObject& hand = g.Find("PS_Tool_Hand");
  engine::Sprite& picture = *g.Find("PS_Tool_Hand_Image").sprite();
  g.RunToGameTime(usable + 1.1);
  const double cycle = g.Plays("Tweezer_VoiceOver").at(0);  // the cycle's own moment
  g.RunToGameTime(cycle + 0.73);
  EXPECT_TRUE(hand.active_self());
  EXPECT_FLOAT_EQ(picture.color.a, 1);
  EXPECT_FLOAT_EQ(hand.local_position.x, 0);
  g.RunToGameTime(cycle + 0.77);
  EXPECT_LT(hand.local_position.x, 0) << "gliding";
  g.RunToGameTime(cycle + 1.93);
  EXPECT_GT(hand.local_position.x, -2.96f);
  g.RunToGameTime(cycle + 1.95 + Game::kDt);
  EXPECT_FLOAT_EQ(hand.local_position.x, -2.96f);
  EXPECT_FLOAT_EQ(hand.local_position.y, 3.49f);
  g.RunToGameTime(cycle + 2.18);
  EXPECT_FLOAT_EQ(picture.color.a, 1);
  g.RunToGameTime(cycle + 2.5 + Game::kDt);
  EXPECT_FLOAT_EQ(picture.color.a, 0);
  EXPECT_FLOAT_EQ(hand.local_position.x, 0);
}

// The task finished while the child still holds the tool: it is locked at once, goes home in 1.2 s and
// is never pickable again; the stain remover takes over.
TEST_F(ToolTipInHand, ATaskFinishedWhileHeldNeverReArmsTheTool) {
  engine::Vec2 p = Press();
  g.engine.Step(Game::kDt);
  ToolTip& tip = TipOf(g, "PS_Tool_Tip_Drag");
  for (engine::GameObject* tooth : Layers(g, "StainInsideTeeth"))
    for (int i = 0; i < 11; ++i) tip.OnTriggerEnter(*tooth);
  EXPECT_EQ(tip.count("Inside_Teeth_Counter"), 5);
  g.Run(0.5);
  Release(p);
  EXPECT_EQ(Tool().Get<ToolDrag>(), nullptr);
  g.Run(1.5);
  EXPECT_FALSE(Tool().collider()->enabled);
  EXPECT_FLOAT_EQ(Tool().local_position.x, 0);
  EXPECT_FLOAT_EQ(Tool().local_scale.x, 1);
  EXPECT_TRUE(g.Find("RS_StainRemover_Drag").collider()->enabled);
  EXPECT_TRUE(g.Active("Canvas/Bar_RS_Stain_Remover"));
  EXPECT_FALSE(g.Active("Canvas/Bar_PS_Tool_Tip"));
  EXPECT_EQ(g.Analytics("design"),
            (std::vector<std::string>{"PinguinFirstToolStart", "PinguinFirstToolComplete",
                                      "PinguinSecondToolStart"}));
  g.Run(3);
  EXPECT_FALSE(Tool().collider()->enabled);
}

}  // namespace

// ---------------------------------------------------------------- DragScript

namespace {

struct FollowTheFinger : ::testing::Test {
  testing_support::World w;
  engine::GameObject* thing = nullptr;
  treatment::DragScript* drag = nullptr;
  void SetUp() override {
    auto& cam = w.scene->Create("Main Camera");
    cam.set_tag("MainCamera");
    cam.local_position = {0, 0, -10};
    cam.AddCamera();  // 100 pixels a unit at 1920x1080, (0, 0) in the middle of the screen
    thing = &w.scene->Create("Sticker");
    thing->AddSprite();
    thing->AddCollider().size = {2, 2};
    drag = &thing->Add<treatment::DragScript>();
    drag->screenPoint = {0, 0, 10};
    drag->DragScale = {1.5f, 1.5f, 1};
    drag->DropScale = {1.2f, 1.2f, 1};
  }
  void Frame() { w.engine.Step(1.0 / 60); }
};

TEST_F(FollowTheFinger, PressedAndLetGoAtOnceItGrowsAndShrinksWhereItIs) {
  w.engine.input().PointerDown({960, 540});
  Frame();
  w.engine.input().PointerUp({960, 540});
  Frame();
  for (int i = 0; i < 60; ++i) Frame();
  EXPECT_FLOAT_EQ(thing->local_position.x, 0);
  EXPECT_FLOAT_EQ(thing->local_position.y, 0);
  EXPECT_FLOAT_EQ(thing->local_scale.x, 1.2f);
}

TEST_F(FollowTheFinger, ItKeepsItsGripThreePixelsAboveTheFingerAndTellsItsListeners) {
  std::vector<std::string> heard;
  drag->ActionDownEvent.Subscribe([&] { heard.push_back("down"); });
  auto move = drag->ActionMoveEvent.Subscribe([&] { heard.push_back("move"); });
  drag->ActionUpEvent.Subscribe([&] { heard.push_back("up"); });
  w.engine.input().PointerDown({960, 540});
  Frame();
  w.engine.input().PointerMove({1160, 440});
  Frame();
  EXPECT_NEAR(thing->local_position.x, 2.0f, 1e-4f);
  EXPECT_NEAR(thing->local_position.y, 1.03f, 1e-4f);
  drag->ActionMoveEvent.Unsubscribe(move);
  Frame();
  w.engine.input().PointerUp({1160, 440});
  Frame();
  EXPECT_EQ(heard, (std::vector<std::string>{"down", "move", "up"}));
  EXPECT_NEAR(thing->local_position.x, 2.0f, 1e-4f) << "it stays where it was let go";
}

}  // namespace
