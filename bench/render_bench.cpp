// One drawn frame of a busy scene with the software renderer at 1280x720: 300 sprites of four SVG
// drawings at many sizes, turns (a third of them), mirrors and alphas over a background, some plain
// rectangles, flying particles, and a canvas with bars and text. Goal: under 6 ms median on one core
// (taskset -c 0). The engine's frame (particles) is inside the timing; it is small beside the drawing.

#include <benchmark/benchmark.h>

#include <memory>
#include <random>

#include "engine/engine.h"
#include "engine/particles.h"
#include "engine/scene.h"
#include "engine_sdl/render.h"

namespace {

using engine::Vec2;

struct BusyScene {
  engine::Engine engine;
  engine_sdl::SoftwareTarget target{1280, 720};
  std::unique_ptr<engine_sdl::Renderer> renderer;
  std::vector<engine::GameObject*> spinning;

  BusyScene()
      : engine([] {
          engine::EngineConfig c;
          c.assets_dir = DENTAL_SOURCE_DIR "/bench/data";
          return c;
        }()) {
    renderer = std::make_unique<engine_sdl::Renderer>(target.renderer(), engine.config().assets_dir);
    renderer->DrawInto(target.surface());
    auto scene = std::make_unique<engine::Scene>(engine, "Busy");
    engine::GameObject& cam = scene->Create("Camera");
    cam.local_position = {0, 0, -10};
    cam.AddCamera();
    engine::Sprite& bg = scene->Create("Background").AddSprite();
    bg.size = {19.2f, 10.8f};
    bg.color = {0.85f, 0.95f, 0.92f, 1};
    bg.sorting_order = -10;
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> x(-9, 9), y(-5, 5), size(0.4f, 1.6f), turn(0, 360), alpha(0.5f, 1);
    // Each drawing is sized in its own proportions, as the game's art is.
    const char* art[] = {"tooth.svg", "star.svg", "bubble.svg", "brush.svg"};
    const Vec2 shape[] = {{1, 1.2f}, {1, 1}, {1, 1}, {0.4f, 1.6f}};
    for (int i = 0; i < 300; ++i) {
      engine::GameObject& o = scene->Create("Sprite_" + std::to_string(i));
      o.local_position = {x(rng), y(rng), 0};
      engine::Sprite& s = o.AddSprite();
      s.sorting_order = i % 7;
      s.color.a = alpha(rng);
      float k = size(rng);
      if (i % 10 == 9) {
        s.size = {k, k * 0.6f};  // a plain rectangle
        s.color = {1, 0.6f, 0.4f, s.color.a};
      } else {
        s.image = art[i % 4];
        s.size = {k * shape[i % 4].x, k * shape[i % 4].y};
      }
      if (i % 3 == 0) {
        o.local_rotation.z = turn(rng);
        spinning.push_back(&o);
      }
      if (i % 11 == 0) o.local_scale.x = -1;
    }
    engine::GameObject& sparkles = scene->Create("Sparkles");
    engine::ParticleEmitter& e = sparkles.AddEmitter();
    e.def.rate = 0;
    e.def.burst = 40;
    e.def.looping = false;
    e.def.lifetime = 100;
    engine::GameObject& canvas = scene->Create("Canvas");
    canvas.AddCanvas();
    for (int i = 0; i < 4; ++i) {
      engine::GameObject& bar = scene->Create("Bar_" + std::to_string(i), &canvas);
      bar.local_position = {-600.0f + 400 * float(i), 470, 0};
      engine::UIImage& im = bar.AddImage();
      im.size = {300, 50};
      im.color = {0.3f, 0.64f, 1, 1};
      im.fill_method = i == 3 ? engine::FillMethod::kRadial360 : engine::FillMethod::kHorizontal;
      im.fill_amount = 0.2f + 0.2f * float(i);
    }
    engine::GameObject& label = scene->Create("Label", &canvas);
    label.local_position = {0, -460, 0};
    label.AddText().text = "Brush every tooth!";
    engine.RunScene(std::move(scene));
    e.Play();
    engine.Step(0.2);
    renderer->Draw(engine);  // the art is rasterised once, before timing
  }
};

// The scene as it mostly is: the turned sprites hold their angle, the particles fly.
void BM_RenderBusyFrame(benchmark::State& state) {
  BusyScene b;
  for (auto _ : state) {
    b.engine.Step(1.0 / 60);
    b.renderer->Draw(b.engine);
    benchmark::ClobberMemory();
  }
  state.counters["textures"] = double(b.renderer->cached_textures());
  state.counters["rasterised"] = double(b.renderer->rasterisations());  // all before timing: none per frame
}
BENCHMARK(BM_RenderBusyFrame)->Unit(benchmark::kMillisecond);

// The worst case: every turned sprite (a third of them) turns further every frame.
void BM_RenderBusyFrameAllTurning(benchmark::State& state) {
  BusyScene b;
  for (auto _ : state) {
    for (engine::GameObject* o : b.spinning) o->local_rotation.z += 1.5f;
    b.engine.Step(1.0 / 60);
    b.renderer->Draw(b.engine);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_RenderBusyFrameAllTurning)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
