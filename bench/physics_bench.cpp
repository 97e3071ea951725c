// One physics step of the cleaning tool's tip sweeping over a mouth of tooth sensors: the tip (a kinematic
// circle of radius 6) runs along four rows of 15 teeth (20 x 28 boxes, 30 apart from (100, 300), rows 40
// apart), two units per step. Also counts heap allocations per step, which should be none once warm.

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>

#include "engine/behaviour.h"
#include "engine/engine.h"
#include "engine/physics.h"
#include "engine/scene.h"

namespace {

std::atomic<bool> g_counting{false};
std::atomic<uint64_t> g_allocations{0};

}  // namespace

// Counts allocations only while a measured loop runs. Kept out of line so the compiler does not pair an
// inlined free with the standard new it assumes.
[[gnu::noinline]] void* operator new(std::size_t n) {
  if (g_counting.load(std::memory_order_relaxed)) g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
[[gnu::noinline]] void operator delete(void* p) noexcept {
  std::free(p);
}
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}

namespace {

// A tooth that reacts to the tip the way a cleaning game would: it notes each touch.
class Tooth : public engine::Behaviour {
 public:
  void OnTriggerEnter(engine::GameObject&) override { ++touches; }
  void OnTriggerStay(engine::GameObject&) override { ++strokes; }
  int touches = 0;
  int strokes = 0;
};

void BM_PhysicsStepTipAmongSensors(benchmark::State& state) {
  engine::Engine eng;
  auto scene = std::make_unique<engine::Scene>(eng, "Bench");
  for (int i = 0; i < 60; ++i) {
    auto& tooth = scene->Create("Tooth_" + std::to_string(i));
    tooth.local_position = {100.0f + 30.0f * float(i % 15), 300.0f + 40.0f * float(i / 15), 0};
    engine::Collider2D box;
    box.shape = engine::ColliderShape::kBox;
    box.size = {20, 28};
    box.is_trigger = true;
    tooth.AddCollider(box);
    tooth.Add<Tooth>();
  }
  auto& tip = scene->Create("Tip");
  engine::Collider2D circle;
  circle.shape = engine::ColliderShape::kCircle;
  circle.radius = 6;
  tip.AddCollider(circle);
  engine::RigidBody body;
  body.type = engine::BodyType::kKinematic;
  tip.AddRigidBody(body);
  scene->Start();

  engine::PhysicsWorld& physics = scene->physics();
  uint64_t step = 0;
  auto place_tip = [&] {
    tip.local_position = {90.0f + 2.0f * float(step % 240), 300.0f + 40.0f * float((step / 240) % 4), 0};
    ++step;
  };
  // One full sweep first, so every pair and vector has been seen once.
  for (int i = 0; i < 960; ++i) {
    place_tip();
    physics.FireNext();
  }
  uint64_t starts_before = physics.contact_starts();
  g_allocations = 0;
  g_counting = true;
  for (auto _ : state) {
    place_tip();
    physics.FireNext();
  }
  g_counting = false;
  state.counters["contact_starts"] = double(physics.contact_starts() - starts_before);
  state.counters["allocs_per_step"] = double(g_allocations.load()) / double(state.iterations());
}
BENCHMARK(BM_PhysicsStepTipAmongSensors);

}  // namespace

BENCHMARK_MAIN();
