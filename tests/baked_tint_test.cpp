// A still tint on art is baked into a copy of the untinted raster of the same size once the tint holds
// (a fade that stops): on a software frame blended by the game, no rasterising again, and the same pixels as
// a renderer that met the tinted art at once and rasterised it with the tint.

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/scene.h"
#include "engine_sdl/render.h"

namespace {

using engine_sdl::Renderer;
using engine_sdl::SoftwareTarget;

const std::string kFixtures = std::string(DENTAL_SOURCE_DIR) + "/tests/data/render";

struct Frame {
  SoftwareTarget target{320, 180};
  engine::Engine engine{[] {
    engine::EngineConfig c;
    c.assets_dir = kFixtures;
    return c;
  }()};
  Renderer renderer{target.renderer(), kFixtures};
  explicit Frame(bool direct, engine::Color tint) {
    if (direct) renderer.DrawInto(target.surface());
    auto scene = std::make_unique<engine::Scene>(engine, "Frame");
    engine::GameObject& cam = scene->Create("Camera");
    cam.local_position = {0, 0, -10};
    cam.AddCamera().background = {0.5f, 0.5f, 0.5f, 1};
    engine::GameObject& art = scene->Create("Art");
    art.AddSprite().image = "halves.svg";
    art.sprite()->size = {3, 1.5f};
    art.sprite()->color = tint;
    engine.RunScene(std::move(scene));
  }
  engine::Sprite& Art() { return *engine.scene()->FindByPath("Art")->sprite(); }
  std::vector<uint32_t> Pixels() {
    std::vector<uint32_t> out;
    for (int y = 0; y < 180; ++y)
      for (int x = 0; x < 320; ++x) out.push_back(target.Pixel(x, y));
    return out;
  }
};

TEST(BakedTintTest, AFadeThatStopsBakesItsTintIntoACopyWithThePixelsOfARasterMadeTinted) {
  const engine::Color white{1, 1, 1, 1};
  for (const engine::Color tint : {engine::Color{1, 0.5f, 0.25f, 0.6f}, engine::Color{1, 1, 1, 0.3f}}) {
    for (bool direct : {true, false}) {
      SCOPED_TRACE(direct ? "blended by the game" : "copied by SDL");
      Frame fading(direct, white);
      fading.renderer.Draw(fading.engine);  // the untinted raster
      fading.Art().color = tint;
      fading.renderer.Draw(fading.engine);  // the tint changed: drawn tinted from the untinted raster
      const uint64_t made = fading.renderer.rasterisations();
      fading.renderer.Draw(fading.engine);  // the tint holds: baked
      fading.renderer.Draw(fading.engine);
      // (A renderer that leaves copies to SDL holds its art as textures only: it rasterises again.)
      if (direct) {
        EXPECT_EQ(fading.renderer.rasterisations(), made) << "rasterised again to bake a tint";
      }

      Frame tinted(direct, tint);  // met tinted and still: rasterised with the tint
      tinted.renderer.Draw(tinted.engine);
      EXPECT_GT(tinted.renderer.rasterisations(), 0u);
      EXPECT_TRUE(fading.Pixels() == tinted.Pixels()) << "the baked copy differs from a raster made tinted";
    }
  }
}

}  // namespace
