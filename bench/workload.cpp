// A fixed workload to compare this engine side by side with others: 500 sprites laid 25 to a row 40
// units apart; N looping alpha tweens 1 -> 0, out-quad, of 2.0 + (i mod 7) x 0.1 s over the sprites;
// 60 box sensors of 20 x 28 units, 15 to a row, 30 apart, from (100, 300), rows 40 apart; one circle tip
// of radius 6 that each frame moves to x = 90 + 2 (frame mod 240), y = 300 + 40 ((frame div 240) mod 4).
// F frames at a fixed 60 fps, headless, update only.
//
//   workload [FRAMES=3600] [TWEENS=2000]
// prints microseconds per frame and the count of contact starts.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/behaviour.h"
#include "engine/engine.h"
#include "engine/physics.h"
#include "engine/scene.h"
#include "engine/tween.h"

namespace {

// The sensors need someone listening, as the game's teeth have their tool tips.
class Counter : public engine::Behaviour {
 public:
  long starts = 0;
  void OnTriggerEnter(engine::GameObject&) override { ++starts; }
};

}  // namespace

int main(int argc, char** argv) {
  long frames = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 3600;
  long tweens = argc > 2 ? std::strtol(argv[2], nullptr, 10) : 2000;
  if (frames <= 0 || tweens < 0) {
    std::fprintf(stderr, "usage: workload [FRAMES>0] [TWEENS>=0]\n");
    return 2;
  }
  engine::Engine eng;
  auto owned = std::make_unique<engine::Scene>(eng, "Workload");
  engine::Scene& scene = *owned;
  eng.RunScene(std::move(owned));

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
  auto& tip = scene.Create("Tip");
  engine::Collider2D circle;
  circle.shape = engine::ColliderShape::kCircle;
  circle.radius = 6;
  circle.is_trigger = true;
  tip.AddCollider(circle);
  tip.AddRigidBody({engine::BodyType::kKinematic, 0});
  auto& counter = tip.Add<Counter>();

  auto place = [&](long f) {
    tip.local_position = {90 + 2 * float(f % 240), 300 + 40 * float((f / 240) % 4), 0};
  };
  place(0);
  auto start = std::chrono::steady_clock::now();
  for (long f = 0; f < frames; ++f) {
    place(f);
    eng.Step(1.0 / 60);
  }
  auto end = std::chrono::steady_clock::now();
  double us = std::chrono::duration<double, std::micro>(end - start).count() / double(frames);
  std::printf("frames %ld tweens %ld: %.3f us per frame, %ld contact starts\n", frames, tweens, us,
              counter.starts);
  return 0;
}
