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
#include "engine_sdl/damage.h"
#include "engine_sdl/render.h"

namespace {

using engine_sdl::DrawOp;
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

// Rectangles on a grid: each edge on a grid line or on the view's edge, still holding what changed, and
// grown again to hold whole a turned draw that only the grid made them touch.
TEST(UnderlayTest, RectanglesOnAGridHoldWhatChangedAndEveryWholeOnlyDrawTheyTouch) {
  auto op = [](int x, int y, int w, int h, uint64_t content, bool whole_only = false) {
    DrawOp o;
    o.look.content = content;
    o.look.dst[0] = x, o.look.dst[1] = y;
    o.bounds = {x, y, w, h};
    o.whole_only = whole_only;
    return o;
  };
  const SDL_Rect view{5, 3, 1000, 700};
  const std::vector<DrawOp> before{op(5, 3, 1000, 700, 1), op(101, 101, 30, 30, 2),
                                   op(135, 90, 40, 60, 3, true), op(990, 690, 15, 13, 4)};
  struct Case {
    const char* what;
    int changed;              // the draw tinted
    SDL_Rect must_hold;       // inside one rectangle
    SDL_Rect must_not_touch;  // outside all
  };
  const Case cases[] = {
      {"beside a turned draw", 1, {101, 90, 74, 60}, {300, 300, 10, 10}},  // the grid reaches the turned one
      {"at the view's corner", 3, {990, 690, 15, 13}, {101, 101, 30, 30}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<DrawOp> now = before;
    now[size_t(c.changed)].look.rgba = 9;
    std::vector<SDL_Rect> rects;
    ASSERT_TRUE(engine_sdl::FindDamage(before, now, view, &rects, 16));
    ASSERT_FALSE(rects.empty());
    bool held = false;
    for (const SDL_Rect& r : rects) {
      SDL_Rect u, in;
      SDL_UnionRect(&r, &c.must_hold, &u);
      held |= SDL_RectEquals(&u, &r);
      EXPECT_FALSE(SDL_HasIntersection(&r, &c.must_not_touch));
      EXPECT_TRUE(SDL_IntersectRect(&r, &view, &in) && SDL_RectEquals(&in, &r)) << "outside the view";
      EXPECT_TRUE(r.x % 16 == 0 || r.x == view.x) << r.x;
      EXPECT_TRUE(r.y % 16 == 0 || r.y == view.y) << r.y;
      EXPECT_TRUE((r.x + r.w) % 16 == 0 || r.x + r.w == view.x + view.w) << r.x + r.w;
      EXPECT_TRUE((r.y + r.h) % 16 == 0 || r.y + r.h == view.y + view.h) << r.y + r.h;
      for (const DrawOp& o : now) {
        if (!o.whole_only || !SDL_HasIntersection(&r, &o.bounds)) continue;
        SDL_UnionRect(&r, &o.bounds, &u);
        EXPECT_TRUE(SDL_RectEquals(&u, &r)) << "a turned draw cut";
      }
    }
    EXPECT_TRUE(held);
  }
}

}  // namespace
