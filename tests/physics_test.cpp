#include "engine/physics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/behaviour.h"
#include "engine/engine.h"
#include "engine/object.h"
#include "engine/scene.h"

namespace engine {
namespace {

Collider2D Box(Vec2 size, bool trigger, Vec2 offset = {}) {
  Collider2D c;
  c.shape = ColliderShape::kBox;
  c.size = size;
  c.offset = offset;
  c.is_trigger = trigger;
  return c;
}

Collider2D Circle(float radius, bool trigger) {
  Collider2D c;
  c.shape = ColliderShape::kCircle;
  c.radius = radius;
  c.is_trigger = trigger;
  return c;
}

RigidBody Body(BodyType type, float gravity_scale = 1) {
  RigidBody b;
  b.type = type;
  b.gravity_scale = gravity_scale;
  return b;
}

Sprite Sorted(int order) {
  Sprite s;
  s.sorting_order = order;
  return s;
}

// Every trigger call of every recorder, as "Self enter Other @step".
struct Log {
  std::vector<std::string> lines;
  std::vector<double> times;

  /// The calls one object's behaviours got, in order.
  std::vector<std::string> Of(const std::string& self) const {
    std::vector<std::string> out;
    for (const auto& l : lines)
      if (l.compare(0, self.size() + 1, self + " ") == 0) out.push_back(l);
    return out;
  }
};

// Writes into a log owned by the test, so calls after the recorder is freed show up under ASan.
class Recorder : public Behaviour {
 public:
  explicit Recorder(Log* log) : log_(log) {}
  void OnTriggerEnter(GameObject& other) override {
    Note("enter", other);
    if (on_enter) on_enter(other);
  }
  void OnTriggerStay(GameObject& other) override { Note("stay", other); }
  void OnTriggerExit(GameObject& other) override { Note("exit", other); }

  std::function<void(GameObject&)> on_enter;

 private:
  void Note(const char* kind, GameObject& other) {
    log_->lines.push_back(object().name() + " " + kind + " " + other.name() + " @" +
                          std::to_string(scene().physics().steps()));
    log_->times.push_back(scene().now());
  }
  Log* log_;
};

class Presser : public Behaviour {
 public:
  Presser() { receives_pointer = true; }
};

// One engine and scene per case, with builders for the usual cast: sensor teeth and a kinematic tip.
struct World {
  Engine engine;
  std::unique_ptr<Scene> scene = std::make_unique<Scene>(engine, "T");
  Log log;

  GameObject& Tooth(const std::string& name, Vec2 at, Vec2 size = {2, 2}, GameObject* parent = nullptr) {
    GameObject& o = scene->Create(name, parent);
    o.local_position = {at.x, at.y, 0};
    o.AddCollider(Box(size, true));
    o.Add<Recorder>(&log);
    return o;
  }

  GameObject& Tip(const std::string& name, Vec2 at, Collider2D shape = Circle(0.25f, false),
                  GameObject* parent = nullptr) {
    GameObject& o = scene->Create(name, parent);
    o.local_position = {at.x, at.y, 0};
    o.AddCollider(shape);
    o.AddRigidBody(Body(BodyType::kKinematic));
    o.Add<Recorder>(&log);
    return o;
  }

  /// Frames of one physics step each, freeing what was destroyed at each frame's end.
  void Steps(int n = 1) {
    for (int i = 0; i < n; ++i) {
      scene->Advance(PhysicsWorld::kStep);
      scene->FlushDestroyed();
    }
  }
};

using Lines = std::vector<std::string>;

// ---- contacts

TEST(PhysicsContacts, TipCrossingAToothStartsStaysAndEndsOnce) {
  struct TipCase {
    const char* what;
    Collider2D shape;
  };
  const TipCase cases[] = {
      {"solid circle", Circle(0.25f, false)},
      {"trigger circle", Circle(0.25f, true)},
      {"turned trigger box", Box({0.5f, 0.5f}, true)},
  };
  for (const TipCase& c : cases) {
    SCOPED_TRACE(c.what);
    World w;
    w.Tooth("Tooth", {0, 0});
    GameObject& tip = w.Tip("Tip", {10, 0}, c.shape);
    tip.local_rotation.z = 30;
    w.scene->Start();
    w.Steps();  // 1: apart
    tip.local_position = {0.5f, 0, 0};
    w.Steps(3);  // 2 starts, 3 and 4 stay
    tip.local_position = {10, 0, 0};
    w.Steps(2);  // 5 ends, 6 nothing
    EXPECT_EQ(w.log.Of("Tooth"),
              (Lines{"Tooth enter Tip @2", "Tooth stay Tip @3", "Tooth stay Tip @4", "Tooth exit Tip @5"}));
    EXPECT_EQ(w.log.Of("Tip"),
              (Lines{"Tip enter Tooth @2", "Tip stay Tooth @3", "Tip stay Tooth @4", "Tip exit Tooth @5"}));
    EXPECT_EQ(w.scene->physics().contact_starts(), 1u);
    // Each call happens at its own step's moment of game time.
    ASSERT_FALSE(w.log.times.empty());
    EXPECT_NEAR(w.log.times.front(), 0.04, 1e-9);
    EXPECT_NEAR(w.log.times.back(), 0.10, 1e-9);
  }
}

TEST(PhysicsContacts, SolidBodiesTouchingGiveNoTriggerCalls) {
  World w;
  GameObject& wall = w.scene->Create("Wall");
  wall.AddCollider(Box({2, 2}, false));
  wall.Add<Recorder>(&w.log);
  w.Tip("Tip", {0.5f, 0});
  w.scene->Start();
  w.Steps(3);
  EXPECT_TRUE(w.log.lines.empty());
}

TEST(PhysicsContacts, StepsRunAtTheirOwnGameTime) {
  World w;
  w.scene->Start();
  w.scene->Advance(0.05);
  EXPECT_EQ(w.scene->physics().steps(), 2u);  // at 0.02 and 0.04
  w.scene->Advance(0);                        // paused: no step
  EXPECT_EQ(w.scene->physics().steps(), 2u);
  w.scene->Advance(0.01);  // reaches 0.06
  EXPECT_EQ(w.scene->physics().steps(), 3u);
  EXPECT_DOUBLE_EQ(w.scene->physics().NextDue(), 0.08);
}

TEST(PhysicsContacts, SwitchedOffColliderTakesPartInNothing) {
  // Ways a collider stops taking part, applied to either side of a touching pair.
  struct OffCase {
    const char* what;
    bool on_tip;  // else on the tooth
    std::function<void(GameObject& self, bool on)> set;
  };
  auto collider = [](GameObject& o, bool on) { o.collider()->enabled = on; };
  auto self = [](GameObject& o, bool on) { o.SetActive(on); };
  auto parent = [](GameObject& o, bool on) { o.parent()->SetActive(on); };
  auto scale = [](GameObject& o, bool on) { o.parent()->local_scale = on ? Vec3{1, 1, 1} : Vec3{0, 0, 1}; };
  const OffCase cases[] = {
      {"tooth collider off", false, collider}, {"tooth inactive", false, self},
      {"mouth inactive", false, parent},       {"mouth scaled to nothing", false, scale},
      {"tip collider off", true, collider},    {"tip inactive", true, self},
      {"hand inactive", true, parent},
  };
  for (const OffCase& c : cases) {
    SCOPED_TRACE(c.what);
    World w;
    GameObject& mouth = w.scene->Create("Mouth");
    GameObject& hand = w.scene->Create("Hand");
    GameObject& tooth = w.Tooth("Tooth", {0, 0}, {2, 2}, &mouth);
    GameObject& tip = w.Tip("Tip", {0, 0}, Circle(0.25f, false), &hand);
    GameObject& target = c.on_tip ? tip : tooth;
    c.set(target, false);
    w.scene->Start();
    w.Steps(3);  // off from the first step: nothing at all
    EXPECT_TRUE(w.log.lines.empty());

    c.set(target, true);
    w.Steps(2);  // 4 starts, 5 stays
    c.set(target, false);
    w.Steps(3);  // 6 ends, then nothing
    EXPECT_EQ(w.log.Of("Tooth"), (Lines{"Tooth enter Tip @4", "Tooth stay Tip @5", "Tooth exit Tip @6"}));
    EXPECT_EQ(w.log.Of("Tip"), (Lines{"Tip enter Tooth @4", "Tip stay Tooth @5", "Tip exit Tooth @6"}));
  }
}

TEST(PhysicsContacts, DisabledBehaviourIsSkippedButItsNeighboursAreCalled) {
  World w;
  GameObject& tooth = w.Tooth("Tooth", {0, 0});
  tooth.behaviours()[0]->set_enabled(false);
  tooth.Add<Recorder>(&w.log);
  w.Tip("Tip", {0, 0});
  w.scene->Start();
  w.Steps();
  EXPECT_EQ(w.log.Of("Tooth"), (Lines{"Tooth enter Tip @1"}));
}

// The survivor of a pair whose other object is destroyed gets no exit: there is no object to name.
TEST(PhysicsContacts, DestroyingATouchingObjectForgetsThePair) {
  const char* cases[] = {"Tooth", "Tip", "Mouth"};
  for (const char* doomed : cases) {
    SCOPED_TRACE(doomed);
    World w;
    GameObject& mouth = w.scene->Create("Mouth");
    w.Tooth("Tooth", {0, 0}, {2, 2}, &mouth);
    w.Tip("Tip", {0, 0});
    w.scene->Start();
    w.Steps(2);
    w.scene->Destroy(*w.scene->FindByPath(doomed));
    w.scene->FlushDestroyed();
    w.Steps(3);
    Lines survivor = std::string(doomed) == "Tip" ? w.log.Of("Tooth") : w.log.Of("Tip");
    EXPECT_EQ(survivor.size(), 2u);  // the start and one stay, nothing after
  }
}

TEST(PhysicsContacts, HandlerDestroyingObjectsMidDeliveryIsSafe) {
  {
    SCOPED_TRACE("plaque goes at the frame's end, the usual way");
    World w;
    GameObject& plaque = w.Tooth("Plaque", {0, 0});
    plaque.Get<Recorder>()->on_enter = [&](GameObject&) { w.scene->Destroy(plaque); };
    w.Tip("Tip", {0, 0});
    w.scene->Start();
    w.Steps(3);
    EXPECT_EQ(w.scene->FindByPath("Plaque"), nullptr);
    EXPECT_EQ(w.log.Of("Plaque"), (Lines{"Plaque enter Tip @1"}));
    EXPECT_EQ(w.log.Of("Tip"), (Lines{"Tip enter Plaque @1"}));
  }
  {
    SCOPED_TRACE("the tip is freed at once, while calls naming it still wait");
    World w;
    GameObject& stone = w.Tooth("Stone", {0, 0});
    stone.Get<Recorder>()->on_enter = [&](GameObject& tip) {
      w.scene->Destroy(tip);
      w.scene->FlushDestroyed();
    };
    stone.Add<Recorder>(&w.log);
    w.Tip("Tip", {0, 0});
    w.scene->Start();
    w.Steps(3);
    EXPECT_EQ(w.log.Of("Stone"), (Lines{"Stone enter Tip @1"}));
    EXPECT_TRUE(w.log.Of("Tip").empty());
  }
}

TEST(PhysicsContacts, TeethFollowTheirMouthAsItGrowsMovesAndTurns) {
  World w;
  GameObject& mouth = w.scene->Create("Mouth");
  w.Tooth("Tooth", {2, 0}, {1, 1}, &mouth);
  GameObject& tip = w.Tip("Tip", {4, 0});
  w.scene->Start();
  w.Steps();  // 1: the tooth spans x 1.5..2.5, the tip is at 4
  mouth.local_scale = {2, 2, 1};
  w.Steps();  // 2: it spans 3..5
  mouth.local_scale = {2.1f, 2.1f, 1};
  w.Steps();  // 3: reshaped while touching: one continuing touch
  mouth.local_position = {0, 10, 0};
  w.Steps();  // 4: moved away
  mouth.local_position = {0, 0, 0};
  mouth.local_rotation.z = 90;
  tip.local_position = {0, 4.2f, 0};
  w.Steps();  // 5: turned up to where the tip now is
  EXPECT_EQ(w.log.Of("Tooth"),
            (Lines{"Tooth enter Tip @2", "Tooth stay Tip @3", "Tooth exit Tip @4", "Tooth enter Tip @5"}));
}

// ---- bodies

TEST(PhysicsBodies, DynamicBodyFallsWithItsGravityScale) {
  for (float gs : {1.0f, 0.5f, 0.0f}) {
    SCOPED_TRACE(gs);
    World w;
    GameObject& ball = w.scene->Create("Ball");
    ball.local_position = {3, 20, 7};
    ball.AddCollider(Circle(0.5f, false));
    ball.AddRigidBody(Body(BodyType::kDynamic, gs));
    w.scene->Start();
    w.scene->Advance(1.0);
    // 0.5 g t^2, give or take what stepping at 50 Hz adds.
    EXPECT_NEAR(ball.position().y, 20 - 0.5f * 9.81f * gs, 0.15f);
    EXPECT_FLOAT_EQ(ball.position().x, 3);
    EXPECT_FLOAT_EQ(ball.position().z, 7);
  }
}

TEST(PhysicsBodies, DynamicChildFallsStraightDownInTheWorld) {
  World w;
  GameObject& tray = w.scene->Create("Tray");
  tray.local_position = {5, 20, 0};
  tray.local_rotation.z = 90;
  tray.local_scale = {2, 2, 1};
  GameObject& ball = w.scene->Create("Ball", &tray);
  ball.local_position = {1, 0, 0};  // world (5, 22)
  ball.AddCollider(Circle(0.5f, false));
  ball.AddRigidBody(Body(BodyType::kDynamic));
  w.scene->Start();
  w.scene->Advance(1.0);
  EXPECT_NEAR(ball.position().x, 5, 1e-3);
  EXPECT_NEAR(ball.position().y, 22 - 4.905f, 0.15f);
  EXPECT_NEAR(ball.world_rotation_z(), 90, 1e-3);
  EXPECT_NEAR(ball.local_rotation.z, 0, 1e-3);
}

TEST(PhysicsBodies, DynamicBoxComesToRestOnASolidFloor) {
  World w;
  GameObject& floor = w.scene->Create("Floor");
  floor.AddCollider(Box({20, 1}, false));
  GameObject& box = w.scene->Create("Box");
  box.local_position = {0, 5, 0};
  box.AddCollider(Box({1, 1}, false));
  box.AddRigidBody(Body(BodyType::kDynamic));
  w.scene->Start();
  w.scene->Advance(3.0);
  EXPECT_NEAR(box.position().y, 1.0f, 0.05f);
}

TEST(PhysicsBodies, MovingADynamicObjectMovesItsBody) {
  World w;
  GameObject& ball = w.scene->Create("Ball");
  ball.AddCollider(Circle(0.5f, false));
  ball.AddRigidBody(Body(BodyType::kDynamic));
  w.scene->Start();
  w.Steps(5);
  ball.local_position = {7, 8, 0};
  w.Steps(2);
  EXPECT_FLOAT_EQ(ball.position().x, 7);
  EXPECT_NEAR(ball.position().y, 8, 0.1f);
}

// ---- hit test

GameObject& Pressable(World& w, const std::string& name, int sorting = 0, float z = 0,
                      GameObject* parent = nullptr, bool with_sprite = true) {
  GameObject& o = w.scene->Create(name, parent);
  o.local_position = {0, 0, z};
  if (with_sprite) o.AddSprite(Sorted(sorting));
  o.AddCollider(Box({4, 4}, false));
  o.Add<Presser>();
  return o;
}

TEST(PhysicsHitTest, TopmostIsHigherSortingOrderThenNearerThenLaterDrawn) {
  World w;
  GameObject& back = Pressable(w, "Back", 5);
  Pressable(w, "Front", 1);  // drawn later, but sorted below
  EXPECT_EQ(w.scene->physics().HitTest({1, 1}), &back);

  GameObject& tray = w.scene->Create("Tray");
  tray.AddSprite(Sorted(9));
  GameObject& tool = Pressable(w, "Tool", 0, 0, &tray, /*with_sprite=*/false);  // sorted with its tray
  EXPECT_EQ(w.scene->physics().HitTest({1, 1}), &tool);

  GameObject& nearer = Pressable(w, "Nearer", 9, -1);
  Pressable(w, "Farther", 9, 1);
  EXPECT_EQ(w.scene->physics().HitTest({1, 1}), &nearer);

  // Same order and depth: drawing order decides, not creation order.
  GameObject& later = Pressable(w, "Later", 9, -1, &tray);  // made last, but drawn with the tray
  EXPECT_EQ(w.scene->physics().HitTest({1, 1}), &nearer);
  later.SetParent(nullptr);  // now drawn last of all
  EXPECT_EQ(w.scene->physics().HitTest({1, 1}), &later);

  EXPECT_EQ(w.scene->physics().HitTest({3, 3}), nullptr);
}

TEST(PhysicsHitTest, IgnoresWhatCannotTakeThePointer) {
  World w;
  GameObject& under = Pressable(w, "Under", 0);
  GameObject& deaf = w.scene->Create("Deaf");  // a collider, but nothing on it takes presses
  deaf.AddSprite(Sorted(50));
  deaf.AddCollider(Box({4, 4}, false));
  deaf.Add<Recorder>(&w.log);
  GameObject& sleeping = Pressable(w, "Sleeping", 60);
  sleeping.behaviours()[0]->set_enabled(false);
  GameObject& hidden = Pressable(w, "Hidden", 70);
  hidden.SetActive(false);
  GameObject& off = Pressable(w, "Off", 80);
  off.collider()->enabled = false;
  EXPECT_EQ(w.scene->physics().HitTest({1, 1}), &under);
  w.scene->Destroy(under);
  EXPECT_EQ(w.scene->physics().HitTest({1, 1}), nullptr);
}

// A box and a circle under a turned, stretched parent: the hit test and the contacts see the same shape.
TEST(PhysicsHitTest, ScaledAndTurnedShapesMatchTheirContacts) {
  struct Point {
    bool circle;
    Vec2 at;
    bool inside;
  };
  const Point points[] = {
      // Arm at (10, 0) turned 90 and stretched (2, 1); its box (2 x 1, offset (1, 0)) covers x 9.5..10.5,
      // y 0..4 of the world.
      {false, {10, 3.9f}, true},
      {false, {9.6f, 0.1f}, true},
      {false, {10, -0.1f}, false},
      {false, {10.6f, 2}, false},
      {false, {12, 0.2f}, false},
      // A circle of radius 1 at (0, -10) stretched (1, 3): radius 3 every way.
      {true, {0, -12.9f}, true},
      {true, {2.9f, -10}, true},
      {true, {2.2f, -12.2f}, false},
  };
  for (const Point& p : points) {
    SCOPED_TRACE(std::to_string(p.at.x) + ", " + std::to_string(p.at.y));
    World w;
    GameObject& arm = w.scene->Create("Arm");
    GameObject& part = w.scene->Create("Part", &arm);
    if (p.circle) {
      arm.local_position = {0, -10, 0};
      arm.local_scale = {1, 3, 1};
      part.AddCollider(Circle(1, true));
    } else {
      arm.local_position = {10, 0, 0};
      arm.local_rotation.z = 90;
      arm.local_scale = {2, 1, 1};
      part.AddCollider(Box({2, 1}, true, {1, 0}));
    }
    part.Add<Presser>();
    w.Tip("Tip", p.at, Circle(0.01f, false));
    EXPECT_EQ(w.scene->physics().HitTest(p.at) == &part, p.inside);
    w.scene->Start();
    w.Steps();
    EXPECT_EQ(w.scene->physics().contact_starts(), p.inside ? 1u : 0u);
  }
}

}  // namespace
}  // namespace engine
