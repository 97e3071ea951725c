// What the engine keeps between frames so that a quiet frame costs little: the update order of the
// behaviours, each object's activation in the hierarchy, each object's turn, and the bodies left in place.
// Each must follow every change made to what it was taken from.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/physics.h"
#include "support.h"

using namespace engine;
using testing_support::Probe;
using testing_support::World;

namespace {

Probe& Logging(GameObject& o, std::vector<std::string>& log) {
  Probe& p = o.Add<Probe>();
  p.on_update = [&log, &o] { log.push_back(o.name()); };
  return p;
}

TEST(UpdateOrderTest, FollowsTheHierarchyThroughReparentingAddingAndDestroying) {
  World w;
  std::vector<std::string> log;
  GameObject& a = w.scene->Create("A");
  GameObject& b = w.scene->Create("B");
  GameObject& b1 = w.scene->Create("B1", &b);
  Logging(a, log);
  Logging(b, log);
  Logging(b1, log);
  w.engine.Step(0.1);
  EXPECT_EQ(log, (std::vector<std::string>{"A", "B", "B1"}));

  // Moved under A: now A's child, before B.
  b1.SetParent(&a);
  log.clear();
  w.engine.Step(0.1);
  EXPECT_EQ(log, (std::vector<std::string>{"A", "B1", "B"}));

  // A behaviour added during a pass, and an object made in it, wait for the next pass; one destroyed in
  // it gets no further call, even later in the same pass.
  Probe& first = *a.Get<Probe>();
  Probe* b_probe = b.Get<Probe>();
  first.on_update = [&] {
    log.push_back("A");
    if (w.engine.frame() != 3) return;
    Logging(w.scene->Create("C"), log);
    Logging(a, log);
    w.scene->Destroy(*b_probe);
  };
  log.clear();
  w.engine.Step(0.1);
  EXPECT_EQ(log, (std::vector<std::string>{"A", "B1"}));
  log.clear();
  w.engine.Step(0.1);
  EXPECT_EQ(log, (std::vector<std::string>{"A", "A", "B1", "C"}));

  // A destroyed object leaves the order with its subtree.
  w.scene->Destroy(a);
  w.engine.Step(0.1);
  log.clear();
  w.engine.Step(0.1);
  EXPECT_EQ(log, (std::vector<std::string>{"C"}));
}

TEST(UpdateOrderTest, AnObjectSwitchedOffInThePassIsSkippedAndOneSwitchedOnWaits) {
  World w;
  std::vector<std::string> log;
  GameObject& a = w.scene->Create("A");
  GameObject& b = w.scene->Create("B");
  GameObject& c = w.scene->Create("C");
  Probe& pa = Logging(a, log);
  Logging(b, log);
  Logging(c, log);
  c.SetActive(false);
  pa.on_update = [&] {
    log.push_back("A");
    b.SetActive(false);
    c.SetActive(true);
  };
  w.engine.Step(0.1);
  EXPECT_EQ(log, (std::vector<std::string>{"A"}));
  log.clear();
  w.engine.Step(0.1);
  EXPECT_EQ(log, (std::vector<std::string>{"A", "C"}));
}

TEST(ActiveInHierarchyTest, FollowsEveryAncestorThroughSwitchingAndReparenting) {
  World w;
  GameObject& root = w.scene->Create("Root");
  GameObject& mid = w.scene->Create("Mid", &root);
  GameObject& leaf = w.scene->Create("Leaf", &mid);
  GameObject& other = w.scene->Create("Other");
  root.SetActive(false);
  EXPECT_FALSE(leaf.active_in_hierarchy());
  GameObject& late = w.scene->Create("Late", &mid);  // made under a switched-off ancestor
  EXPECT_FALSE(late.active_in_hierarchy());
  mid.SetActive(false);
  root.SetActive(true);
  EXPECT_FALSE(leaf.active_in_hierarchy()) << "its parent is still off";
  EXPECT_TRUE(root.active_in_hierarchy());
  mid.SetParent(&other);
  mid.SetActive(true);
  EXPECT_TRUE(leaf.active_in_hierarchy());
  other.SetActive(false);
  EXPECT_FALSE(late.active_in_hierarchy());
  leaf.SetParent(nullptr);  // a root now, on by itself
  EXPECT_TRUE(leaf.active_in_hierarchy());
  leaf.SetParent(&mid);
  EXPECT_FALSE(leaf.active_in_hierarchy());
}

TEST(TransformTest, ARotationWrittenDirectlyTurnsTheNextAnswer) {
  World w;
  GameObject& parent = w.scene->Create("Parent");
  GameObject& child = w.scene->Create("Child", &parent);
  child.local_position = {1, 0, 0};
  EXPECT_FLOAT_EQ(child.position().x, 1);
  for (float degrees : {90.0f, -0.0f, 180.0f, 90.0f}) {
    parent.local_rotation.z = degrees;
    const float a = DegToRad(degrees);
    const Vec3 p = child.position();
    EXPECT_EQ(p.x, std::cos(a) * 1 - std::sin(a) * 0) << degrees;
    EXPECT_EQ(p.y, std::sin(a) * 1 + std::cos(a) * 0) << degrees;
  }
}

class Contacts : public Behaviour {
 public:
  int enters = 0, exits = 0;
  void OnTriggerEnter(GameObject&) override { ++enters; }
  void OnTriggerExit(GameObject&) override { ++exits; }
};

TEST(SettledBodyTest, ASensorLeftInPlaceStillFollowsItsAncestorsAndItsCollider) {
  World w;
  GameObject& mouth = w.scene->Create("Mouth");
  GameObject& tooth = w.scene->Create("Tooth", &mouth);
  Collider2D box;
  box.size = {1, 1};
  box.is_trigger = true;
  tooth.AddCollider(box);
  Contacts& contacts = tooth.Add<Contacts>();
  GameObject& tip = w.scene->Create("Tip");
  tip.local_position = {10, 0, 0};
  Collider2D circle;
  circle.shape = ColliderShape::kCircle;
  circle.radius = 0.2f;
  circle.is_trigger = true;
  tip.AddCollider(circle);
  tip.AddRigidBody({BodyType::kKinematic, 0});
  w.Run(0.5);  // the tooth has settled away from the tip
  EXPECT_EQ(contacts.enters, 0);

  mouth.local_position.x = 10;  // the mouth carries the tooth under the tip
  w.Run(0.1);
  EXPECT_EQ(contacts.enters, 1);
  mouth.local_scale = {0, 0, 1};  // grown from nothing: no area, no contact
  w.Run(0.1);
  EXPECT_EQ(contacts.exits, 1);
  mouth.local_scale = {1, 1, 1};
  w.Run(0.1);
  EXPECT_EQ(contacts.enters, 2);
  tooth.collider()->enabled = false;
  w.Run(0.1);
  EXPECT_EQ(contacts.exits, 2);
  tooth.collider()->enabled = true;
  w.Run(0.1);
  EXPECT_EQ(contacts.enters, 3);
  mouth.local_rotation.z = 90;       // the tooth at (0, 0) of the mouth stays where it is: still touching
  tooth.local_position = {0, 5, 0};  // then it moves off, through its own transform
  w.Run(0.1);
  EXPECT_EQ(contacts.exits, 3);
}

}  // namespace
