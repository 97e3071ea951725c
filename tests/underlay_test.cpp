// The pixels kept under a drawing redrawn every frame: while the draws under it stay, they are put back
// rather than drawn again, and the frame still equals the frame drawn whole; when one of them changes,
// comes or goes, or the redrawn place moves, they are drawn again.

#include <SDL.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/scene.h"
#include "engine_sdl/render.h"

namespace {

using engine_sdl::Renderer;
using engine_sdl::SoftwareTarget;

const std::string kAssets = std::string(DENTAL_SOURCE_DIR) + "/tests/data/render";

// One engine drawn each frame by a renderer that draws only what changed and by one that draws whole.
struct TwoWays {
  engine::Engine engine;
  SoftwareTarget partial_target{960, 540}, whole_target{960, 540};
  Renderer partial, whole;
  TwoWays()
      : engine([] {
          engine::EngineConfig c;
          c.assets_dir = kAssets;
          return c;
        }()),
        partial(partial_target.renderer(), kAssets),
        whole(whole_target.renderer(), kAssets) {
    partial.DrawInto(partial_target.surface());
    whole.DrawInto(whole_target.surface());
    partial.SetPartial(true);
  }
  // Draws both; the first row where they differ, or -1.
  int Draw() {
    partial.Draw(engine);
    whole.Draw(engine);
    for (int y = 0; y < partial_target.surface()->h; ++y)
      for (int x = 0; x < partial_target.surface()->w; ++x)
        if (partial_target.Pixel(x, y) != whole_target.Pixel(x, y)) return y;
    return -1;
  }
};

// A room's art, a half-clear layer and a solid plate (inside the swaying place) under a drawing that sways
// every frame, and a second one that sways elsewhere; one change a frame to what lies under them (or to where
// they are).
TEST(UnderlayTest, WhatLiesUnderASwayingDrawingIsPutBackOnlyWhileItStaysTheSame) {
  TwoWays d;
  auto scene = std::make_unique<engine::Scene>(d.engine, "Sway");
  engine::GameObject& cam = scene->Create("Camera");
  cam.local_position = {0, 0, -10};
  cam.AddCamera().background = {0.5f, 0.5f, 0.5f, 1};
  auto sprite = [&](const std::string& name, const std::string& image, engine::Vec3 at, engine::Vec2 size,
                    int order) -> engine::GameObject& {
    engine::GameObject& o = scene->Create(name);
    o.local_position = at;
    engine::Sprite& s = o.AddSprite();
    s.image = image;
    s.size = size;
    s.sorting_order = order;
    return o;
  };
  engine::GameObject& room = sprite("Room", "halves.svg", {0, 0, 0}, {16, 9}, 0);
  engine::GameObject& layer = sprite("Layer", "circle.svg", {-1, 0.5f, 0}, {7, 5}, 1);
  layer.sprite()->color.a = 0.6f;
  engine::GameObject& plate = sprite("Plate", "", {-1.2f, 0.1f, 0}, {1, 0.6f}, 2);
  engine::GameObject& sway = sprite("Sway", "halves.svg", {-1, 0, 0}, {3, 2}, 3);
  engine::GameObject& other = sprite("Other", "circle.svg", {5, 2, 0}, {1.5f, 1.5f}, 3);
  d.engine.RunScene(std::move(scene));

  const std::vector<std::pair<int, std::function<void()>>> changes{
      {8, [&] { layer.sprite()->color.a = 0.55f; }},    // tinted under it
      {11, [&] { layer.local_position.x += 0.013f; }},  // moved by a fraction of a pixel
      {14,
       [&] {
         plate.sprite()->color = {0.9f, 0.2f, 0.1f, 1};
       }},                                           // a solid fill recoloured
      {17, [&] { plate.SetActive(false); }},         // gone
      {20, [&] { plate.SetActive(true); }},          // back
      {23, [&] { sway.local_position.x += 0.4f; }},  // the swaying place moves
      {26,
       [&] {
         room.sprite()->color = {1, 0.95f, 0.9f, 1};
       }},                                    // the room's art tinted
      {29, [&] { other.SetActive(false); }},  // one place of two left
      {32,
       [&] {
         d.engine.scene()->FindByPath("Camera")->camera()->background = {0.4f, 0.5f, 0.5f, 1};
       }},
  };
  int64_t most_kept = 0;
  for (int i = 0; i < 38; ++i) {
    SCOPED_TRACE("frame " + std::to_string(i));
    for (const auto& [at, change] : changes)
      if (at == i) change();
    sway.local_rotation.z = 0.25f * float(i % 7) - 1;
    other.local_rotation.z = -0.3f * float(i % 5);
    d.engine.Step(1.0 / 60);
    ASSERT_EQ(d.Draw(), -1) << "first differing row";
    most_kept = std::max(most_kept, d.partial.kept_pixels());
  }
  EXPECT_GT(most_kept, 0) << "nothing was kept under the swaying drawings";
  EXPECT_LE(most_kept, engine_sdl::Underlays::kMostPixels);
}

}  // namespace
