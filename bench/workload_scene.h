#pragma once
// The shared workload's scene, for the benchmarks that play it: 500 sprites laid 25 to a row 40 units
// apart; N looping alpha tweens 1 -> 0, out-quad, of 2.0 + (i mod 7) x 0.1 s over the sprites; 60 box
// sensors of 20 x 28 units, 15 to a row, 30 apart, from (100, 300), rows 40 apart; one circle tip of
// radius 6 that each frame moves to x = 90 + 2 (frame mod 240), y = 300 + 40 ((frame div 240) mod 4).
// Frames at a fixed 60 fps, headless, update only.

#include <memory>
#include <string>
#include <vector>

#include "engine/behaviour.h"
#include "engine/engine.h"
#include "engine/physics.h"
#include "engine/scene.h"
#include "engine/tween.h"

namespace bench {

// The sensors need someone listening, as the game's teeth have their tool tips.
class ContactCounter : public engine::Behaviour {
 public:
  long starts = 0;
  void OnTriggerEnter(engine::GameObject&) override { ++starts; }
};

class Workload {
 public:
  explicit Workload(long tweens) {
    auto owned = std::make_unique<engine::Scene>(engine_, "Workload");
    engine::Scene& scene = *owned;
    engine_.RunScene(std::move(owned));
    std::vector<engine::GameObject*> sprites;
    for (int i = 0; i < 500; ++i) {
      auto& o = scene.Create("Sprite_" + std::to_string(i));
      o.local_position = {float(i % 25) * 40, float(i / 25) * 40, 0};
      o.AddSprite();
      sprites.push_back(&o);
    }
    for (long i = 0; i < tweens; ++i) {
      auto& o = *sprites[size_t(i) % sprites.size()];
      o.sprite()->color.a = 1;
      scene.tweens().Start(
          o, engine::SpriteFade(0, 2.0f + float(i % 7) * 0.1f).Ease(engine::Ease::kOutQuad).Loops(-1));
    }
    for (int i = 0; i < 60; ++i) {
      auto& s = scene.Create("Sensor_" + std::to_string(i));
      s.local_position = {100 + float(i % 15) * 30, 300 + float(i / 15) * 40, 0};
      engine::Collider2D box;
      box.size = {20, 28};
      box.is_trigger = true;
      s.AddCollider(box);
    }
    tip_ = &scene.Create("Tip");
    engine::Collider2D circle;
    circle.shape = engine::ColliderShape::kCircle;
    circle.radius = 6;
    circle.is_trigger = true;
    tip_->AddCollider(circle);
    tip_->AddRigidBody({engine::BodyType::kKinematic, 0});
    counter_ = &tip_->Add<ContactCounter>();
    Place(0);
  }

  /// Plays frame `f`: the tip moves to its place, then one step of 1/60 s.
  void Frame(long f) {
    Place(f);
    engine_.Step(1.0 / 60);
  }
  long contact_starts() const { return counter_->starts; }

 private:
  void Place(long f) { tip_->local_position = {90 + 2 * float(f % 240), 300 + 40 * float((f / 240) % 4), 0}; }

  engine::Engine engine_;
  engine::GameObject* tip_ = nullptr;
  ContactCounter* counter_ = nullptr;
};

}  // namespace bench
