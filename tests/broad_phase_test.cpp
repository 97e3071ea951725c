// Colliders reshaped while nothing that moves is near them: the physics world spares the broad phase the
// search for their new pairs, and what touches them later is still found.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/behaviour.h"
#include "engine/engine.h"
#include "engine/object.h"
#include "engine/physics.h"
#include "engine/scene.h"

namespace engine {
namespace {

using Lines = std::vector<std::string>;

class Starts : public Behaviour {
 public:
  explicit Starts(Lines* log) : log_(log) {}
  void OnTriggerEnter(GameObject& other) override {
    log_->push_back(object().name() + " enter " + other.name() + " @" +
                    std::to_string(scene().physics().steps()));
  }
  void OnTriggerExit(GameObject& other) override {
    log_->push_back(object().name() + " exit " + other.name() + " @" +
                    std::to_string(scene().physics().steps()));
  }

 private:
  Lines* log_;
};

// A sensor tooth 1 x 1 at (2, 0) inside a mouth at the origin, and a kinematic tip (a circle of radius
// 0.25), made in the order asked: the order sets which of the two has the higher broad-phase id.
struct Mouth {
  Engine engine;
  std::unique_ptr<Scene> scene = std::make_unique<Scene>(engine, "T");
  Lines log;
  GameObject* mouth = nullptr;
  GameObject* tooth = nullptr;
  GameObject* tip = nullptr;

  Mouth(Vec2 tip_at, bool tip_first) {
    mouth = &scene->Create("Mouth");
    if (tip_first) MakeTip(tip_at);
    tooth = &scene->Create("Tooth", mouth);
    tooth->local_position = {2, 0, 0};
    Collider2D box;
    box.shape = ColliderShape::kBox;
    box.size = {1, 1};
    box.is_trigger = true;
    tooth->AddCollider(box);
    tooth->Add<Starts>(&log);
    if (!tip_first) MakeTip(tip_at);
    scene->Start();
  }
  void MakeTip(Vec2 at) {
    tip = &scene->Create("Tip");
    tip->local_position = {at.x, at.y, 0};
    Collider2D circle;
    circle.shape = ColliderShape::kCircle;
    circle.radius = 0.25f;
    tip->AddCollider(circle);
    RigidBody body;
    body.type = BodyType::kKinematic;
    tip->AddRigidBody(body);
  }
  void Steps(int n = 1) {
    for (int i = 0; i < n; ++i) scene->Advance(PhysicsWorld::kStep);
  }
};

TEST(BroadPhase, ToothGrownToJustShortOfARestingTipIsTouchedWhenTheTipEdgesIn) {
  // Grown to 1.48 the tooth ends at x 3.70, 0.05 short of the tip's edge at 3.75 but within the margin
  // the broad phase keeps around both. The tip then edges 0.08 to the left, too little to leave its own
  // broad-phase box: only the pair found when the tooth grew can report the touch.
  for (bool tip_first : {false, true}) {
    SCOPED_TRACE(tip_first ? "tip made first" : "tooth made first");
    Mouth m({4, 0}, tip_first);
    m.Steps();  // 1: apart
    m.mouth->local_scale = {1.48f, 1.48f, 1};
    m.Steps(2);  // 2 and 3: grown, not touching
    m.tip->local_position = {3.92f, 0, 0};
    m.Steps();  // 4: touching
    m.tip->local_position = {4, 0, 0};
    m.Steps();  // 5: apart again
    EXPECT_EQ(m.log, (Lines{"Tooth enter Tip @4", "Tooth exit Tip @5"}));
  }
}

TEST(BroadPhase, ToothReshapedFarFromEverythingIsFoundByATipThatComesToIt) {
  // The tooth's reshaping is searched for nothing; the tip's own search must then find it, whichever
  // of the two the broad phase knows by the higher id.
  for (bool tip_first : {false, true}) {
    SCOPED_TRACE(tip_first ? "tip made first" : "tooth made first");
    Mouth m({10, 5}, tip_first);
    m.Steps();  // 1
    m.mouth->local_scale = {1.2f, 1.2f, 1};
    m.Steps();  // 2: reshaped, nothing near (the tooth spans x 1.8..3.0)
    m.tip->local_position = {2.4f, 0, 0};
    m.Steps();  // 3: the tip comes to it
    m.mouth->local_scale = {1.3f, 1.3f, 1};
    m.Steps();  // 4: reshaped while touching: one continuing touch
    m.tip->local_position = {10, 5, 0};
    m.Steps();  // 5
    EXPECT_EQ(m.log, (Lines{"Tooth enter Tip @3", "Tooth exit Tip @5"}));
  }
}

}  // namespace
}  // namespace engine
