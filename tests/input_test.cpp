// The pointer and the back key: buttons on the canvas, presses on colliders with drag and release, what a
// UI element hides, what a world button that is not pressable leaves to the tool beneath it (also on the
// treatments' real scenes), and the camera's screen-to-world conversion.

#include <gtest/gtest.h>

#include <algorithm>

#include "engine/components.h"
#include "game_support.h"
#include "support.h"
#include "treatment/tool_drag.h"
#include "treatment/tool_tip.h"

using namespace engine;
using testing_support::Probe;
using testing_support::World;

namespace {

constexpr double kFrame = 1.0 / 60;

struct Grabber : Behaviour {
  Grabber() { receives_pointer = true; }
  std::vector<std::string> calls;
  void OnPointerDown() override { calls.push_back("down"); }
  void OnPointerDrag() override { calls.push_back("drag"); }
  void OnPointerUp() override { calls.push_back("up"); }
};

struct InputTest : ::testing::Test {
  World w;
  Probe* controller = nullptr;
  GameObject* canvas = nullptr;
  int presses = 0;
  void SetUp() override {
    auto& cam = w.scene->Create("Main Camera");
    cam.set_tag("MainCamera");
    cam.local_position = {0, 0, -10};
    cam.AddCamera();  // orthographic, half height 5.4: 100 pixels a unit at 1920x1080
    controller = &w.scene->Create("Controller").Add<Probe>();
    controller->Op("Lamp_Button_Func", [this] { ++presses; });
    canvas = &w.scene->Create("Canvas");
    canvas->AddCanvas();
  }
  Button& MakeButton(Vec3 at) {
    auto& b = w.scene->Create("Lamp_Button", canvas);
    b.local_position = at;
    b.AddImage().size = {200, 120};
    Button& button = b.AddButton();
    button.AddCall(controller, "Lamp_Button_Func");
    return button;
  }
  Grabber& MakeTool(Vec3 at, int order) {
    auto& t = w.scene->Create("Tool_" + std::to_string(order));
    t.local_position = at;
    t.AddSprite().sorting_order = order;
    Collider2D& c = t.AddCollider();
    c.size = {2, 2};
    c.is_trigger = true;
    return t.Add<Grabber>();
  }
  void Frame() { w.engine.Step(kFrame); }
};

TEST_F(InputTest, AButtonRunsItsOperationWhenReleasedOverItWhilePressable) {
  Button& b = MakeButton({0, 0, 0});
  auto& in = w.engine.input();
  in.PointerDown({960, 540});
  Frame();
  EXPECT_EQ(presses, 0) << "a button acts on release";
  in.PointerUp({965, 545});
  Frame();
  EXPECT_EQ(presses, 1);

  in.PointerDown({960, 540});
  Frame();
  in.PointerUp({1500, 900});  // slid off before letting go
  Frame();
  EXPECT_EQ(presses, 1);

  b.SetInteractable(false);
  in.PointerDown({960, 540});
  in.PointerUp({960, 540});
  Frame();
  EXPECT_EQ(presses, 1);
  auto changes = w.engine.trace().OfKind("button");
  ASSERT_EQ(changes.size(), 1u);
  EXPECT_EQ(changes[0]->Text("pressable"), "false");
}

TEST_F(InputTest, AButtonStillWorksWhileTheGameIsPaused) {
  MakeButton({0, 0, 0});
  w.engine.SetTimeScale(0);
  w.engine.input().PointerDown({960, 540});
  Frame();
  w.engine.input().PointerUp({960, 540});
  Frame();
  EXPECT_EQ(presses, 1);
}

// A canvas inside a canvas is a layer of its own: its sorting order puts it, and what it holds, over
// or under the rest of its canvas however the hierarchy orders them.
TEST_F(InputTest, ANestedCanvasIsHitTestedAtItsOwnSortingOrder) {
  auto& panel = w.scene->Create("Panel", canvas);
  panel.AddImage().size = {1920, 1080};
  Canvas& layer = panel.AddCanvas();
  auto& yes = w.scene->Create("Lamp_Button", &panel);
  yes.AddImage().size = {200, 120};
  yes.AddButton().AddCall(controller, "Lamp_Button_Func");
  auto& cover = w.scene->Create("Cover", canvas);  // after the panel in the hierarchy
  cover.AddImage().size = {1920, 1080};
  struct Case {
    int order;
    const char* hit;
  } cases[] = {{0, "Lamp_Button"}, {1, "Lamp_Button"}, {-1, "Cover"}};  // at one order: over its canvas
  for (const Case& c : cases) {
    layer.sorting_order = c.order;
    Engine::PressHit hit = w.engine.HitAt({960, 540});
    ASSERT_NE(hit.ui, nullptr);
    EXPECT_EQ(hit.ui->name(), c.hit) << "order " << c.order;
    std::vector<GameObject*> layers = w.engine.CanvasLayers();
    ASSERT_EQ(layers.size(), 2u);
    EXPECT_EQ(layers[c.order < 0 ? 0 : 1], &panel) << "order " << c.order;
  }
  layer.sorting_order = 1;
  w.engine.input().PointerDown({960, 540});
  Frame();
  w.engine.input().PointerUp({960, 540});
  Frame();
  EXPECT_EQ(presses, 1);
  panel.SetActive(false);
  EXPECT_EQ(w.engine.HitAt({960, 540}).ui, &cover) << "an inactive layer takes nothing";
}

TEST_F(InputTest, AColliderGetsPressThenDragEachLaterFrameThenRelease) {
  Grabber& g = MakeTool({0, 0, 0}, 1);
  auto& in = w.engine.input();
  in.PointerDown({960, 540});
  Frame();
  Frame();
  in.PointerMove({1000, 540});  // leaving the collider does not end the drag
  Frame();
  in.PointerMove({1900, 100});
  Frame();
  in.PointerUp({1900, 100});
  Frame();
  Frame();
  EXPECT_EQ(g.calls, (std::vector<std::string>{"down", "drag", "drag", "drag", "up"}));
}

// Through a perspective camera a press reaches the collider under the finger in the plane z = 0.
TEST_F(InputTest, APressThroughAPerspectiveCameraFindsTheColliderUnderTheFinger) {
  w.scene->FindByPath("Main Camera")->camera()->orthographic = false;
  Grabber& right = MakeTool({3, 0, 0}, 1);
  Grabber& left = MakeTool({-3, 0, 0}, 2);
  Vec2 at = w.engine.WorldToScreen({3, 0, 0});
  EXPECT_GT(at.x, 1100);
  auto& in = w.engine.input();
  in.PointerDown(at);
  Frame();
  in.PointerUp(at);
  Frame();
  EXPECT_EQ(right.calls, (std::vector<std::string>{"down", "up"}));
  EXPECT_TRUE(left.calls.empty());
}

TEST_F(InputTest, TheTopmostPressableThingTakesThePress) {
  Grabber& low = MakeTool({0, 0, 0}, 1);
  Grabber& high = MakeTool({0.5f, 0, 0}, 5);
  auto& plain = w.scene->Create("Tooth");  // a collider with nobody taking the pointer
  plain.AddSprite().sorting_order = 50;
  plain.AddCollider().size = {4, 4};
  auto& in = w.engine.input();
  in.PointerDown({960, 540});
  in.PointerUp({960, 540});
  Frame();
  EXPECT_TRUE(low.calls.empty());
  EXPECT_EQ(high.calls, (std::vector<std::string>{"down", "up"}));

  // A UI image over the tool catches the touch even without a button.
  auto& panel = w.scene->Create("Exit_Panel", canvas);
  panel.AddImage().size = {1920, 1080};
  in.PointerDown({960, 540});
  in.PointerUp({960, 540});
  Frame();
  EXPECT_EQ(high.calls.size(), 2u);
  panel.SetActive(false);
  in.PointerDown({960, 540});
  Frame();
  EXPECT_EQ(high.calls.size(), 3u);
}

// A world button (pressed through its collider) takes a touch only while it is pressable, and a tool
// drawn only by its children is hit at their order: neither a used button lying over a ready tool nor a
// button not yet pressable swallows the press meant for the tool.
TEST_F(InputTest, AWorldButtonTakesATouchOnlyWhilePressable) {
  auto& cover = w.scene->Create("ToothPaste_Tube");
  cover.AddSprite().sorting_order = 302;
  cover.AddCollider().size = {2, 2};
  Button& button = cover.AddButton();
  button.AddCall(controller, "Lamp_Button_Func");
  auto& tool = w.scene->Create("Brush");  // no sprite of its own: its picture is a child
  tool.AddCollider().size = {2, 2};
  auto& picture = w.scene->Create("Brush_Resting", &tool);
  picture.AddSprite().sorting_order = 300;
  Grabber& grab = tool.Add<Grabber>();
  auto& in = w.engine.input();
  auto tap = [&] {
    in.PointerDown({960, 540});
    Frame();
    in.PointerUp({960, 540});
    Frame();
  };
  tap();
  EXPECT_EQ(presses, 1) << "pressable, the button lies on top";
  EXPECT_TRUE(grab.calls.empty());
  button.SetInteractable(false);
  tap();
  EXPECT_EQ(presses, 1);
  EXPECT_EQ(grab.calls, (std::vector<std::string>{"down", "up"})) << "used, it leaves the press to the tool";
  button.SetInteractable(true);
  cover.collider()->enabled = false;
  tap();
  EXPECT_EQ(presses, 1) << "a collider that is off takes no touch";
  EXPECT_EQ(grab.calls.size(), 4u);

  // Both pressable: the tool, hit at its picture's order 300, lies under the button at 302 ...
  cover.collider()->enabled = true;
  tap();
  EXPECT_EQ(presses, 2);
  // ... and over one at 299 (a tool without a sprite used to be hit below everything).
  cover.sprite()->sorting_order = 299;
  tap();
  EXPECT_EQ(presses, 2);
  EXPECT_EQ(grab.calls.size(), 6u);
}

TEST_F(InputTest, TheBackKeyIsSeenInItsFrameOnly) {
  std::vector<bool> seen;
  controller->on_update = [&] { seen.push_back(w.engine.input().back_pressed()); };
  w.engine.input().BackKey();
  Frame();
  Frame();
  EXPECT_EQ(seen, (std::vector<bool>{true, false}));
}

TEST(CameraTest, ScreenToWorldOrthographicAndPerspective) {
  World w;
  auto& cam = w.scene->Create("Main Camera");
  cam.local_position = {2, 1, -10};
  Camera& c = cam.AddCamera();
  Vec3 centre = w.engine.ScreenToWorld({960, 540}, 10);
  EXPECT_NEAR(centre.x, 2, 1e-5);
  EXPECT_NEAR(centre.y, 1, 1e-5);
  Vec3 corner = w.engine.ScreenToWorld({0, 0}, 10);  // top left
  EXPECT_NEAR(corner.x, 2 - 5.4f * 16 / 9, 1e-4);
  EXPECT_NEAR(corner.y, 1 + 5.4f, 1e-4);
  Vec2 back = w.engine.WorldToScreen(corner);
  EXPECT_NEAR(back.x, 0, 1e-2);
  EXPECT_NEAR(back.y, 0, 1e-2);

  c.orthographic = false;
  c.field_of_view = 90;  // at depth d the half height is d
  Vec3 near = w.engine.ScreenToWorld({1920, 540}, 0);
  EXPECT_NEAR(near.x, 2, 1e-5) << "at depth 0 every point is the camera's own";
  Vec3 far = w.engine.ScreenToWorld({960, 0}, 10);
  EXPECT_NEAR(far.y, 1 + 10, 1e-3);
}

// Any screen shows the whole 1920x1080 reference: the camera's view and the canvas fill the largest
// 16:9 area that fits, centred, with bars beside it or above and below it.
TEST(CanvasTest, EveryScreenShapeShowsTheWholeReferenceBetweenBars) {
  struct Case {
    int w, h;
    Engine::ScreenArea view;
  } cases[] = {{1920, 1080, {0, 0, 1920, 1080}},
               {1280, 720, {0, 0, 1280, 720}},
               {1080, 2160, {0, 776.25f, 1080, 607.5f}},
               {2560, 1080, {320, 0, 1920, 1080}},
               {800, 600, {0, 75, 800, 450}},
               {1366, 768, {1.0f / 3, 0, 4096.0f / 3, 768}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
    EngineConfig config;
    config.screen_width = c.w;
    config.screen_height = c.h;
    World w(config);
    const Engine::ScreenArea v = w.engine.game_view();
    EXPECT_NEAR(v.x, c.view.x, 1e-3);
    EXPECT_NEAR(v.y, c.view.y, 1e-3);
    EXPECT_NEAR(v.w, c.view.w, 1e-3);
    EXPECT_NEAR(v.h, c.view.h, 1e-3);
    // The canvas fills the view whichever side it matches.
    const float scale = c.view.w / 1920;
    for (float match : {0.0f, 0.5f, 1.0f}) {
      Canvas canvas;
      canvas.match_width_or_height = match;
      EXPECT_NEAR(w.engine.CanvasScale(canvas), scale, 1e-5) << "match " << match;
    }
    // The camera shows the reference's world: its corners are the view's, and back again.
    auto& cam = w.scene->Create("Main Camera");
    cam.local_position = {0, 0, -10};
    cam.AddCamera();
    Vec3 top_left = w.engine.ScreenToWorld({v.x, v.y}, 10);
    EXPECT_NEAR(top_left.x, -5.4f * 16 / 9, 1e-3);
    EXPECT_NEAR(top_left.y, 5.4f, 1e-3);
    Vec2 back = w.engine.WorldToScreen({5.4f * 16 / 9, -5.4f, 0});
    EXPECT_NEAR(back.x, v.x + v.w, 1e-2);
    EXPECT_NEAR(back.y, v.y + v.h, 1e-2);
    // A full-reference UI element covers the view exactly.
    auto& root = w.scene->Create("Canvas");
    root.AddCanvas();
    auto& panel = w.scene->Create("Panel", &root);
    panel.AddImage().size = {1920, 1080};
    float r[4];
    ASSERT_TRUE(w.engine.ScreenRectOf(panel, r));
    EXPECT_NEAR(r[0], v.x, 1e-2);
    EXPECT_NEAR(r[1], v.y, 1e-2);
    EXPECT_NEAR(r[2], v.w, 1e-2);
  }
  // A canvas of another shape still blends its width and height factors by its match.
  World w;
  Canvas square;
  square.reference = {1000, 1000};
  square.match_width_or_height = 0.5f;
  EXPECT_NEAR(w.engine.CanvasScale(square), std::sqrt(1.92f * 1.08f), 1e-5);
}

}  // namespace

// ---------------------------------------------------------------- on the treatments' real scenes

namespace {

using testing_support::Game;

// The part of the screen where two boxes lie over each other: their world rectangles met, in pixels.
struct Overlap {
  bool any = false;
  Vec2 centre;
};
Overlap OverlapOnScreen(const Engine& engine, const GameObject& a, const GameObject& b) {
  auto rect = [](const GameObject& o, Vec2* lo, Vec2* hi) {
    const Collider2D& c = *o.collider();
    Vec3 p = o.TransformPoint({c.offset.x - c.size.x / 2, c.offset.y - c.size.y / 2, 0});
    Vec3 q = o.TransformPoint({c.offset.x + c.size.x / 2, c.offset.y + c.size.y / 2, 0});
    *lo = {std::min(p.x, q.x), std::min(p.y, q.y)};
    *hi = {std::max(p.x, q.x), std::max(p.y, q.y)};
  };
  Vec2 alo, ahi, blo, bhi;
  rect(a, &alo, &ahi);
  rect(b, &blo, &bhi);
  Vec2 lo{std::max(alo.x, blo.x), std::max(alo.y, blo.y)}, hi{std::min(ahi.x, bhi.x), std::min(ahi.y, bhi.y)};
  Overlap out;
  out.any = lo.x < hi.x && lo.y < hi.y;
  out.centre = engine.WorldToScreen({(lo.x + hi.x) / 2, (lo.y + hi.y) / 2, 0});
  return out;
}

// The stain remover (no sprite of its own) under the mouthwash bottle that is not pressable yet, and the
// toothbrush under the used toothpaste tube: a press where they overlap picks the tool up.
class ToolUnderAButton : public ::testing::TestWithParam<const char*> {
 protected:
  Game g;
  bool Pressable(const std::string& path) { return g.Find(path).button()->interactable(); }
  void PressWhenPressable(const std::string& path) {
    ASSERT_TRUE(g.RunUntil([&] { return Pressable(path); }, 20)) << path << " never became pressable";
    g.Tap(path);
  }
  void FinishWith(const std::string& tool, const std::string& tag) {
    GameObject& t = g.Find(tool);
    ASSERT_TRUE(g.RunUntil([&] { return t.collider()->enabled; }, 20)) << tool << " never became usable";
    treatment::ToolTip& tip = *t.FindChild("Tip")->Get<treatment::ToolTip>();
    for (GameObject* layer : g.scene().objects())
      if (layer->tag() == tag)
        for (int i = 0; i < 200 && layer->tag() == tag; ++i) tip.OnTriggerEnter(*layer);
  }
  /// Waits until `tool` is ready, presses where `cover` lies over it, and tells whether it was picked up.
  void PressUnder(const std::string& tool, const std::string& cover) {
    GameObject& t = g.Find(tool);
    ASSERT_TRUE(g.RunUntil([&] { return t.collider()->enabled; }, 20)) << tool << " never became usable";
    ASSERT_FALSE(Pressable(cover));
    Overlap o = OverlapOnScreen(g.engine, t, g.Find(cover));
    ASSERT_TRUE(o.any) << cover << " does not lie over " << tool;
    g.engine.input().PointerDown(o.centre);
    g.engine.Step(Game::kDt);
    EXPECT_EQ(g.engine.input().pressed(), t.id()) << "the press under " << cover << " reached " << tool;
    EXPECT_FALSE(t.Get<treatment::ToolDrag>()->is_Draging) << tool << " is held";
    g.engine.input().PointerUp(o.centre);
    g.engine.Step(Game::kDt);
  }
};

TEST_P(ToolUnderAButton, APressWhereAButtonThatIsNotPressableLiesOverAReadyToolPicksTheToolUp) {
  g.Load(GetParam());
  PressWhenPressable("Lamp_Rotating");
  FinishWith("PS_Tool_Tip_Drag", "StainInsideTeeth");
  PressUnder("RS_StainRemover_Drag", "MouthWash_Bottle");
  FinishWith("RS_StainRemover_Drag", "LiningTeeth");
  PressWhenPressable("WaterShower");
  PressWhenPressable("WaterSucker");
  PressWhenPressable("MouthWash_Bottle");
  PressWhenPressable("ToothPaste_Tube");
  PressUnder("ToothBrush_Drag_Obj", "ToothPaste_Tube");
}

INSTANTIATE_TEST_SUITE_P(BothPatients, ToolUnderAButton,
                         ::testing::Values("GamePlay Pinguin", "GamePlay Panda"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           return std::string(info.param).substr(9);
                         });

}  // namespace
