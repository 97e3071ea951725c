// Tweens and scheduled calls advanced one frame: the cost per tween and of a frame with many calls pending.

#include <benchmark/benchmark.h>

#include "engine/behaviour.h"
#include "engine/engine.h"
#include "engine/scene.h"
#include "engine/tween.h"

namespace {

class Idle : public engine::Behaviour {
 public:
  Idle() {
    RegisterOp("Lamp_Button_VoiceOver_Func", [] {});
  }
};

// 10,000 running tweens over 1,000 sprites (alpha, position, scale), advanced one 1/60 s frame each.
void BM_TweensOneFrame(benchmark::State& state) {
  const int count = int(state.range(0));
  engine::Engine eng;
  engine::Scene scene(eng, "Bench");
  std::vector<engine::GameObject*> objects;
  for (int i = 0; i < 1000; ++i) {
    auto& o = scene.Create("Sprite_" + std::to_string(i));
    o.AddSprite();
    objects.push_back(&o);
  }
  for (int i = 0; i < count; ++i) {
    auto& o = *objects[size_t(i) % objects.size()];
    engine::TweenDef def = i % 3 == 0   ? engine::SpriteFade(0, 2.0f).Loops(-1, engine::LoopType::kYoyo)
                           : i % 3 == 1 ? engine::LocalX(5, 2.3f).Loops(-1)
                                        : engine::ScaleTo({2, 2, 1}, 2.6f).Loops(-1, engine::LoopType::kYoyo);
    scene.tweens().Start(o, def);
  }
  for (auto _ : state) scene.Advance(1.0 / 60);
  state.SetItemsProcessed(state.iterations() * count);
  state.counters["ns_per_tween"] = benchmark::Counter(
      double(count), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_TweensOneFrame)->Arg(10000);

// 10,000 pending scheduled calls, none due this frame: a frame must not pay for what waits.
void BM_PendingCallsOneFrame(benchmark::State& state) {
  const int count = int(state.range(0));
  engine::Engine eng;
  engine::Scene scene(eng, "Bench");
  auto& b = scene.Create("Controller").Add<Idle>();
  for (int i = 0; i < count; ++i) b.Invoke("Lamp_Button_VoiceOver_Func", 1e6f + float(i));
  for (auto _ : state) scene.Advance(1.0 / 60);
  state.counters["pending"] = double(scene.scheduler().pending());
}
BENCHMARK(BM_PendingCallsOneFrame)->Arg(10000);

// 10,000 repeating calls every 5 s, first after 1..5 s: the frames where some fall due.
void BM_RepeatingCallsSteadyState(benchmark::State& state) {
  const int count = int(state.range(0));
  engine::Engine eng;
  engine::Scene scene(eng, "Bench");
  auto& b = scene.Create("Controller").Add<Idle>();
  for (int i = 0; i < count; ++i) b.InvokeRepeating("Lamp_Button_VoiceOver_Func", 1 + float(i % 240) / 60, 5);
  for (auto _ : state) scene.Advance(1.0 / 60);
}
BENCHMARK(BM_RepeatingCallsSteadyState)->Arg(10000);

}  // namespace

BENCHMARK_MAIN();
