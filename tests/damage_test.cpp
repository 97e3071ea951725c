// Drawing only what changed: a frame drawn so is the frame drawn whole, pixel for pixel, while the scene
// moves, hides, tints, fills and speaks; a frame where nothing changed draws nothing; and the
// rectangles the comparison of two frames' draws gives.

#include "engine_sdl/damage.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "autoplay/autoplay.h"
#include "engine/audio.h"
#include "engine/engine.h"
#include "engine/scene.h"
#include "engine_sdl/render.h"
#include "game.h"

namespace {

using engine_sdl::DrawOp;
using engine_sdl::FindDamage;
using engine_sdl::Renderer;
using engine_sdl::SoftwareTarget;

const std::string kRoot = DENTAL_SOURCE_DIR;

// (SDL's thread storage is freed at the end by the environment render_test.cpp adds to the test binary.)

// One engine drawn each frame twice: by a renderer that draws only what changed, and by one that draws
// every frame whole, each into its own software frame.
struct TwoWays {
  engine::Engine engine;
  SoftwareTarget partial_target, whole_target;
  Renderer partial, whole;
  TwoWays(int w, int h, const std::string& assets = kRoot + "/assets")
      : engine([&] {
          engine::EngineConfig c;
          c.assets_dir = assets;
          return c;
        }()),
        partial_target(w, h),
        whole_target(w, h),
        partial(partial_target.renderer(), assets),
        whole(whole_target.renderer(), assets) {
    partial.DrawInto(partial_target.surface());
    whole.DrawInto(whole_target.surface());
    partial.SetPartial(true);
    game::RegisterGame(engine, kRoot);
  }
  engine::GameObject& Object(const std::string& path) {
    engine::GameObject* o = engine.scene()->FindByPath(path);
    EXPECT_TRUE(o) << path;
    return *o;
  }
  // Draws both; the first row where their colours differ, or -1 (the frame's fourth byte is unused).
  int Draw() {
    partial.Draw(engine);
    whole.Draw(engine);
    const SDL_Surface* a = partial_target.surface();
    for (int y = 0; y < a->h; ++y)
      for (int x = 0; x < a->w; ++x)
        if (partial_target.Pixel(x, y) != whole_target.Pixel(x, y)) return y;
    return -1;
  }
  // The share of the frame the partial renderer changed in its last drawing.
  double ChangedShare() const {
    double area = 0;
    for (const SDL_Rect& r : partial.changed()) area += double(r.w) * double(r.h);
    return area / (double(partial_target.surface()->w) * double(partial_target.surface()->h));
  }
};

// The demo scene played frame by frame (a turning brush, sparkles, a pulsing button), with a ball that
// moves, a banner that goes, a floor whose tint changes and then holds (its tint baked into new art), a
// bar that fills and a voice's caption that comes and goes: every frame equals the frame drawn whole.
TEST(DamageTest, EveryFrameDrawnByItsChangesEqualsTheFrameDrawnWhole) {
  TwoWays d(960, 540);
  d.engine.LoadScene("Demo");
  d.engine.Step(1.0 / 60);
  engine::GameObject& ball = d.Object("Ball");
  engine::SoundSource& cheer = *d.Object("Cheer_Sound").sound();
  ASSERT_FALSE(cheer.caption.empty());
  for (int i = 0; i < 90; ++i) {
    SCOPED_TRACE("frame " + std::to_string(i));
    if (i < 30) ball.local_position.x += 0.37f;
    if (i == 12) d.Object("Banner").SetActive(false);
    if (i == 20) d.Object("Floor").sprite()->color = {0.6f, 0.9f, 0.7f, 1};
    if (i >= 25 && i < 35)
      d.Object("Canvas/Progress_Back/Progress_Fill").image()->fill_amount = 0.1f * float(i - 25);
    if (i == 40) cheer.Play();
    if (i == 60) cheer.Stop();
    d.engine.Step(1.0 / 60);
    ASSERT_EQ(d.Draw(), -1) << "first differing row";
  }
}

// With nothing changed nothing is drawn; one small thing moved redraws a small part of the frame; the
// camera moved redraws it whole.
TEST(DamageTest, AFrameRedrawsOnlyThePlacesOfWhatChanged) {
  TwoWays d(960, 540);
  d.engine.LoadScene("Demo");
  d.engine.Step(1.0 / 60);
  for (int i = 0; i < 3; ++i) ASSERT_EQ(d.Draw(), -1);
  EXPECT_TRUE(d.partial.changed().empty()) << "nothing changed, yet something was drawn";

  d.Object("Ball").local_position.x += 0.5f;
  ASSERT_EQ(d.Draw(), -1);
  EXPECT_FALSE(d.partial.changed().empty()) << "the ball moved, yet nothing was drawn";
  EXPECT_LT(d.ChangedShare(), 0.1);

  d.Object("Canvas/Progress_Back/Progress_Fill").image()->fill_amount = 0.4f;
  ASSERT_EQ(d.Draw(), -1);
  EXPECT_LT(d.ChangedShare(), 0.1);

  d.engine.scene()->FindByPath("Main Camera")->local_position.x += 0.01f;
  ASSERT_EQ(d.Draw(), -1);
  EXPECT_EQ(d.ChangedShare(), 1.0) << "the camera moved: the whole frame";

  d.partial.Invalidate();
  ASSERT_EQ(d.Draw(), -1);
  EXPECT_EQ(d.ChangedShare(), 1.0) << "asked to draw whole";
}

// A drawing mirrored and held still is composited from art that keeps its surface: when another drawing
// already holds that art without one, it is rasterised again and the old raster let go while the frame
// is being recorded. The frame is then drawn whole, never from the raster let go.
TEST(DamageTest, ArtRasterisedAgainWhileAFrameIsRecordedIsNotDrawnFromTheOldRaster) {
  TwoWays d(960, 540, kRoot + "/tests/data/render");
  auto scene = std::make_unique<engine::Scene>(d.engine, "Frame");
  engine::GameObject& cam = scene->Create("Camera");
  cam.local_position = {0, 0, -10};
  cam.AddCamera().background = {0.5f, 0.5f, 0.5f, 1};
  engine::GameObject& plain = scene->Create("Plain");
  plain.local_position = {-4, 0, 0};
  plain.AddSprite().image = "halves.svg";
  plain.sprite()->size = {6, 3};
  engine::GameObject& mirrored = scene->Create("Mirrored");
  mirrored.local_position = {1, 0, 0};  // over the plain one's side, so that one is drawn again too
  mirrored.local_scale = {-1, 1, 1};
  mirrored.AddSprite().image = "halves.svg";
  mirrored.sprite()->size = {6, 3};
  mirrored.SetActive(false);
  d.engine.RunScene(std::move(scene));
  ASSERT_EQ(d.Draw(), -1);
  ASSERT_EQ(d.Draw(), -1);
  const uint64_t made = d.partial.rasterisations();
  mirrored.SetActive(true);
  ASSERT_EQ(d.Draw(), -1);
  EXPECT_GT(d.partial.rasterisations(), made) << "the art was not rasterised again";
  ASSERT_EQ(d.Draw(), -1);
}

// A treatment played by the autoplay player for a while (the lamp, the hints, tools taken and moved over
// the teeth, their bars and effects): every frame equals the frame drawn whole, on a letterboxed screen.
TEST(DamageTest, ATreatmentPlayedByTheAutoplayPlayerIsDrawnAsWhole) {
  TwoWays d(800, 600);
  d.engine.LoadScene("GamePlay Pinguin");
  autoplay::Autoplay player(d.engine, {});
  int partial_frames = 0;
  for (int i = 0; i < 900 && player.Tick(); ++i) {
    d.engine.Step(1.0 / 60);
    if (i % 2) continue;  // the partial renderer compares with the frame before it drew, drawn or not
    SCOPED_TRACE("frame " + std::to_string(i));
    ASSERT_EQ(d.Draw(), -1) << "first differing row";
    partial_frames += d.ChangedShare() < 0.5;
  }
  EXPECT_GT(partial_frames, 100) << "the frames were drawn whole";
}

// The comparison of two frames' draws, without drawing.
DrawOp Op(int x, int y, int w, int h, uint64_t content = 7, bool whole_only = false) {
  DrawOp op;
  op.look.content = content;
  op.look.dst[0] = x, op.look.dst[1] = y, op.look.dst[2] = w, op.look.dst[3] = h;
  op.bounds = {x, y, w, h};
  op.whole_only = whole_only;
  return op;
}

bool Covers(const std::vector<SDL_Rect>& rects, const SDL_Rect& r) {
  for (const SDL_Rect& c : rects) {
    SDL_Rect u;
    SDL_UnionRect(&c, &r, &u);
    if (SDL_RectEquals(&u, &c)) return true;
  }
  return false;
}

TEST(DamageTest, TheChangedRectanglesHoldTheOldAndNewPlacesOfWhatDiffers) {
  const SDL_Rect view{0, 0, 1000, 1000};
  const std::vector<DrawOp> base{Op(0, 0, 1000, 1000, 1), Op(100, 100, 50, 50), Op(800, 800, 40, 40),
                                 Op(500, 100, 30, 30), Op(140, 140, 200, 200, 5, true)};
  struct Case {
    const char* what;
    std::function<void(std::vector<DrawOp>&)> change;
    std::vector<SDL_Rect> covered, clear;  // rectangles inside the damage, and ones outside all of it
  };
  const Case cases[] = {
      {"nothing", [](std::vector<DrawOp>&) {}, {}, {{0, 0, 1000, 1000}}},
      {"moved", [](auto& v) { v[1] = Op(120, 100, 50, 50); }, {{100, 100, 70, 50}}, {{800, 800, 40, 40}}},
      {"tinted", [](auto& v) { v[2].look.rgba = 0x12345678; }, {{800, 800, 40, 40}}, {{100, 100, 50, 50}}},
      {"gone",
       [](auto& v) { v.erase(v.begin() + 2); },
       {{800, 800, 40, 40}},
       {{100, 100, 50, 50}, {500, 100, 30, 30}}},
      {"come",
       [](auto& v) { v.push_back(Op(300, 300, 10, 10, 9)); },
       {{300, 300, 10, 10}},
       {{800, 800, 40, 40}}},
      {"come before, tinted after",
       [](auto& v) {
         v.insert(v.begin() + 1, Op(300, 300, 10, 10, 9));
         v[3].look.rgba = 1;
       },
       {{300, 300, 10, 10}, {800, 800, 40, 40}},
       {{500, 100, 30, 30}}},
      {"swapped apart",
       [](auto& v) { std::swap(v[1], v[2]); },
       {{800, 800, 40, 40}},
       {{500, 100, 30, 30}}},  // the other one's pixels stay
      {"swapped over each other", [](auto& v) { std::swap(v[1], v[4]); }, {{140, 140, 200, 200}}, {}},
      {"under a turned one, held whole",
       [](auto& v) { v[1].look.rgba = 1; },
       {{100, 100, 240, 240}},
       {{800, 800, 40, 40}, {500, 100, 30, 30}}},
      {"out of view",
       [](auto& v) { v[2] = Op(990, 990, 40, 40); },
       {{800, 800, 40, 40}, {990, 990, 10, 10}},
       {{100, 100, 50, 50}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<DrawOp> now = base;
    c.change(now);
    std::vector<SDL_Rect> rects;
    ASSERT_TRUE(FindDamage(base, now, view, &rects));
    for (const SDL_Rect& r : c.covered) EXPECT_TRUE(Covers(rects, r)) << r.x << "," << r.y;
    for (const SDL_Rect& r : c.clear)
      for (const SDL_Rect& d : rects) EXPECT_FALSE(SDL_HasIntersection(&r, &d)) << r.x << "," << r.y;
    for (size_t i = 0; i < rects.size(); ++i) {
      SDL_Rect in;
      EXPECT_TRUE(SDL_IntersectRect(&rects[i], &view, &in) && SDL_RectEquals(&in, &rects[i]))
          << "outside the view";
      for (size_t j = i + 1; j < rects.size(); ++j) EXPECT_FALSE(SDL_HasIntersection(&rects[i], &rects[j]));
    }
  }
  // The background itself changed: the whole view, drawn whole.
  std::vector<DrawOp> now = base;
  now[0].look.rgba = 5;
  std::vector<SDL_Rect> rects;
  EXPECT_FALSE(FindDamage(base, now, view, &rects));
  EXPECT_TRUE(rects.empty());
}

}  // namespace
