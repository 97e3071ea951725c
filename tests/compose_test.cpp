// Drawing a raster scaled, turned, mirrored and tinted straight into a software frame: every pixel is
// what a plain per-pixel reference gives (the texel under its centre, tinted, blended), on a table of
// cases; a frame drawn in pieces, each cut to its own rectangle, equals the frame drawn whole; and a
// masked drawing made roughly while it moves is made smooth again once it holds still.

#include "engine_sdl/compose.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/scene.h"
#include "engine_sdl/render.h"
#include "motion_frame.h"
#include "sdl_surface.h"

namespace {

using engine_sdl::BlendQuad;
using engine_sdl::Quad;

// Art of 9 x 6 texels, each of its own colour, with clear, solid and half-clear ones.
void FillArt(Surface& art) {
  uint32_t seed = 12345;
  for (int y = 0; y < art.s->h; ++y)
    for (int x = 0; x < art.s->w; ++x) {
      seed = seed * 1103515245u + 12345u;
      const uint32_t alpha = (x + y) % 4 == 0 ? 0 : (x + y) % 4 == 1 ? 255 : (seed >> 24);
      art.At(x, y) = alpha << 24 | ((seed >> 8) & 0xFFFFFF);
    }
}

// A frame of a pattern of its own.
void FillFrame(Surface& frame) {
  for (int y = 0; y < frame.s->h; ++y)
    for (int x = 0; x < frame.s->w; ++x)
      frame.At(x, y) = 0xFF000000u | uint32_t(x * 5 % 256) << 16 | uint32_t(y * 7 % 256) << 8 | 0x40;
}

uint32_t Mul255(uint32_t c, uint32_t t) {
  return uint32_t(std::lround(double(c) * double(t) / 255.0));
}

// One pixel blended by the book: the texel tinted channel by channel, then over the frame with its
// alpha taken to 0..256.
uint32_t Blend(uint32_t texel, uint32_t rgba, uint32_t under) {
  uint32_t a = Mul255(texel >> 24, rgba & 0xFF);
  if (a == 0) return under;
  const uint32_t c[3] = {Mul255(texel >> 16 & 0xFF, rgba >> 24), Mul255(texel >> 8 & 0xFF, rgba >> 16 & 0xFF),
                         Mul255(texel & 0xFF, rgba >> 8 & 0xFF)};
  if (a == 255) return 0xFF000000u | c[0] << 16 | c[1] << 8 | c[2];
  a += a >> 7;
  uint32_t out = 0xFF000000u;
  for (int k = 0; k < 3; ++k) {
    const uint32_t d = under >> (16 - 8 * k) & 0xFF;
    out |= ((c[k] * a + d * (256 - a)) >> 8) << (16 - 8 * k);
  }
  return out;
}

struct Case {
  const char* name;
  Quad q;
  SDL_Rect part;
  uint32_t rgba;
};

void PrintTo(const Case& c, std::ostream* os) {
  *os << c.name;
}

// Whether `v` lies within a hair of a whole number: the texel (or the edge) there may go either way.
bool Ambiguous(double v) {
  return std::fabs(v - std::round(v)) < 1e-3;
}

class BlendQuadTest : public ::testing::TestWithParam<Case> {};

TEST_P(BlendQuadTest, EveryPixelIsTheTexelUnderItsCentreTintedAndBlended) {
  const Case& k = GetParam();
  Surface art(9, 6, SDL_PIXELFORMAT_ARGB8888), frame(64, 48, SDL_PIXELFORMAT_RGB888),
      before(64, 48, SDL_PIXELFORMAT_RGB888);
  FillArt(art);
  FillFrame(frame);
  FillFrame(before);
  std::vector<uint32_t> scratch;
  BlendQuad(art.s, k.part, k.q, k.rgba, frame.s, SDL_Rect{0, 0, 64, 48}, &scratch);
  const double rad = double(k.q.angle) * M_PI / 180, c = std::cos(rad), s = std::sin(rad);
  int drawn = 0, checked = 0;
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 64; ++x) {
      // The pixel's centre in the quad's own space (y up), mirrored, then in texels of the part.
      const double dx = x + 0.5 - k.q.cx, dy = k.q.cy - (y + 0.5);
      double lx = dx * c + dy * s, ly = -dx * s + dy * c;
      if (k.q.flip_x) lx = -lx;
      if (k.q.flip_y) ly = -ly;
      const double tx = (lx / k.q.w + 0.5) * k.part.w, ty = (0.5 - ly / k.q.h) * k.part.h;
      if (Ambiguous(tx) || Ambiguous(ty)) continue;
      ++checked;
      const bool inside = tx > 0 && ty > 0 && tx < k.part.w && ty < k.part.h;
      const uint32_t want =
          inside ? Blend(art.At(k.part.x + int(tx), k.part.y + int(ty)), k.rgba, before.At(x, y))
                 : before.At(x, y);
      drawn += inside;
      ASSERT_EQ(frame.Colour(x, y), want & 0xFFFFFF)
          << "pixel " << x << ", " << y << (inside ? " inside" : " outside");
    }
  EXPECT_GT(drawn, 0) << "nothing of the drawing was checked";
  EXPECT_GT(checked, 64 * 48 * 9 / 10) << "too many pixels on a texel's edge to tell";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BlendQuadTest,
    ::testing::Values(
        Case{"Larger", {31.3f, 22.6f, 40.7f, 27.9f, 0, false, false}, {0, 0, 9, 6}, 0xFFFFFFFFu},
        Case{"Smaller", {20.2f, 17.9f, 6.3f, 4.1f, 0, false, false}, {0, 0, 9, 6}, 0xFFFFFFFFu},
        Case{"OwnSize", {32.5f, 24.0f, 9, 6, 0, false, false}, {0, 0, 9, 6}, 0xFFFFFFFFu},
        Case{"Turned", {30.1f, 23.7f, 37.3f, 21.1f, 33, false, false}, {0, 0, 9, 6}, 0xFFFFFFFFu},
        Case{"TurnedBack", {33.4f, 25.2f, 29.9f, 23.3f, -71.5f, false, false}, {0, 0, 9, 6}, 0xFFFFFFFFu},
        Case{"QuarterTurn", {32.2f, 24.3f, 36.1f, 24.7f, 90, false, false}, {0, 0, 9, 6}, 0xFFFFFFFFu},
        Case{"HalfTurn", {31.8f, 23.9f, 36.1f, 24.7f, 180, false, false}, {0, 0, 9, 6}, 0xFFFFFFFFu},
        Case{"MirroredX", {30.6f, 24.4f, 36.7f, 25.3f, 0, true, false}, {0, 0, 9, 6}, 0xFFFFFFFFu},
        Case{"MirroredY", {31.6f, 22.4f, 36.7f, 25.3f, 0, false, true}, {0, 0, 9, 6}, 0xFFFFFFFFu},
        Case{"MirroredAndTurned", {32.9f, 24.1f, 33.7f, 22.9f, 21, true, true}, {0, 0, 9, 6}, 0xFFFFFFFFu},
        Case{"Tinted", {31.3f, 22.6f, 40.7f, 27.9f, 12, false, false}, {0, 0, 9, 6}, 0x80C0FF90u},
        Case{"TintedSolid", {31.3f, 22.6f, 40.7f, 27.9f, 0, false, false}, {0, 0, 9, 6}, 0x336699FFu},
        Case{"PartOfTheArt", {30.3f, 23.2f, 44.2f, 30.8f, 8, false, false}, {2, 1, 5, 4}, 0xFFFFFFFFu},
        Case{"OverTheEdges", {6.3f, 44.1f, 70.7f, 41.9f, 17, false, false}, {0, 0, 9, 6}, 0xFFFFFFFFu},
        Case{
            "LargerThanTheFrame", {30.7f, 20.3f, 301.3f, 190.9f, 4, true, false}, {0, 0, 9, 6}, 0xFFFFFFFFu}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// Drawn in pieces, each cut to its own rectangle, the frame is the frame drawn whole, and nothing is
// drawn outside the rectangle given.
TEST(BlendQuadPiecesTest, AFrameDrawnInPiecesEqualsTheFrameDrawnWhole) {
  Surface art(9, 6, SDL_PIXELFORMAT_ARGB8888);
  FillArt(art);
  const Quad quads[] = {{31.3f, 22.6f, 40.7f, 27.9f, 0, false, false},
                        {30.1f, 23.7f, 57.3f, 31.1f, 33.3f, true, false},
                        {28.4f, 26.2f, 23.9f, 61.3f, -118, false, true}};
  for (const Quad& q : quads) {
    Surface whole(64, 48, SDL_PIXELFORMAT_RGB888), pieces(64, 48, SDL_PIXELFORMAT_RGB888),
        before(64, 48, SDL_PIXELFORMAT_RGB888);
    FillFrame(whole);
    FillFrame(pieces);
    FillFrame(before);
    std::vector<uint32_t> scratch;
    BlendQuad(art.s, {0, 0, 9, 6}, q, 0xF0E0D0C0u, whole.s, {0, 0, 64, 48}, &scratch);
    // Uneven pieces, the last one reaching past the frame.
    const SDL_Rect cuts[] = {{0, 0, 13, 48}, {13, 0, 30, 17}, {13, 17, 30, 31}, {43, 0, 40, 60}};
    for (const SDL_Rect& cut : cuts) BlendQuad(art.s, {0, 0, 9, 6}, q, 0xF0E0D0C0u, pieces.s, cut, &scratch);
    for (int y = 0; y < 48; ++y)
      for (int x = 0; x < 64; ++x)
        ASSERT_EQ(pieces.Colour(x, y), whole.Colour(x, y)) << "pixel " << x << ", " << y;
    // One piece alone changes nothing outside itself.
    Surface one(64, 48, SDL_PIXELFORMAT_RGB888);
    FillFrame(one);
    const SDL_Rect cut{13, 17, 30, 31};
    BlendQuad(art.s, {0, 0, 9, 6}, q, 0xF0E0D0C0u, one.s, cut, &scratch);
    for (int y = 0; y < 48; ++y)
      for (int x = 0; x < 64; ++x) {
        const SDL_Point at{x, y};
        ASSERT_EQ(one.Colour(x, y), SDL_PointInRect(&at, &cut) ? whole.Colour(x, y) : before.Colour(x, y))
            << "pixel " << x << ", " << y;
      }
  }
}

// A sprite seen through a round mask, drawn on a software frame: while it moves its composite is made
// by the texel under each pixel; the frame after it stops shows it as a renderer meeting it still draws
// it (smooth), and not the rough composite of its last move.
TEST(MaskedMotionTest, AMaskedDrawingIsMadeSmoothOnceItHoldsStill) {
  MotionFrame f;
  engine::Engine& engine = f.engine;
  const std::string& fixtures = f.fixtures;
  auto scene = f.Scene();
  engine::GameObject& window = scene->Create("Window");
  window.AddMask().image = "circle.svg";
  window.mask()->size = {3, 3};
  engine::GameObject& seen = scene->Create("Seen");
  engine::Sprite& sprite = seen.AddSprite();
  sprite.image = "halves.svg";
  sprite.size = {4, 2.6f};
  sprite.mask_interaction = engine::MaskInteraction::kVisibleInsideMask;
  engine.RunScene(std::move(scene));
  // The scene as it stands, drawn by a renderer that meets it now.
  auto met_still = [&] {
    engine_sdl::SoftwareTarget t(320, 180);
    engine_sdl::Renderer r(t.renderer(), fixtures);
    r.DrawInto(t.surface());
    r.Draw(engine);
    return FramePixels(t);
  };
  engine_sdl::SoftwareTarget target(320, 180);
  engine_sdl::Renderer renderer(target.renderer(), fixtures);
  renderer.DrawInto(target.surface());
  renderer.SetPartial(true);
  bool differed = false;
  for (int i = 0; i < 6; ++i) {
    seen.local_position.x = 0.137f * float(i);
    seen.local_rotation.z = 3.1f * float(i);
    renderer.Draw(engine);
    if (i > 0) differed = differed || FramePixels(target) != met_still();
  }
  EXPECT_TRUE(differed) << "a moving composite looks as a still one: this test cannot tell them apart";
  renderer.Draw(engine);  // held still
  EXPECT_TRUE(FramePixels(target) == met_still()) << "the rough composite of the last move is still shown";
  renderer.Draw(engine);
  EXPECT_TRUE(FramePixels(target) == met_still());

  // With a budget (the window's), the smooth composite is made a band of rows a frame: until it is done
  // the rough one stays whole on screen, never a mix of the two, and then the smooth one shows.
  renderer.SetRasterBudget(1500);
  for (int i = 0; i < 4; ++i) {
    seen.local_position.x = 0.3f - 0.151f * float(i);
    renderer.Draw(engine);
  }
  renderer.Draw(engine);  // held still: the rough composite of the last move, the smooth one begun
  const std::vector<uint32_t> rough = FramePixels(target), smooth = met_still();
  ASSERT_FALSE(rough == smooth) << "the smooth composite was made at once despite the budget";
  int frames = 0;
  for (; frames < 100 && FramePixels(target) != smooth; ++frames) {
    renderer.Draw(engine);
    ASSERT_TRUE(FramePixels(target) == rough || FramePixels(target) == smooth)
        << "a part-made composite is shown";
  }
  EXPECT_GT(frames, 1) << "made in one band";
  EXPECT_TRUE(FramePixels(target) == smooth) << "never made smooth";
}

// In the window (with a budget) a sprite that stops turning keeps being drawn as while it turned until
// its smooth turned composite is made, a band of rows a frame; then it shows as a renderer meeting it
// still draws it.
TEST(MaskedMotionTest, ASpriteThatStopsTurningGetsItsSmoothCompositeInBands) {
  MotionFrame f;
  engine::Engine& engine = f.engine;
  const std::string& fixtures = f.fixtures;
  auto scene = f.Scene();
  engine::GameObject& spin = scene->Create("Spin");
  spin.AddSprite().image = "halves.svg";
  spin.sprite()->size = {6, 3};
  engine.RunScene(std::move(scene));
  engine_sdl::SoftwareTarget still_target(320, 180);
  engine_sdl::SoftwareTarget target(320, 180);
  engine_sdl::Renderer renderer(target.renderer(), fixtures);
  renderer.DrawInto(target.surface());
  renderer.SetPartial(true);
  renderer.SetRasterBudget(1500);
  for (int i = 0; i < 5; ++i) {
    spin.local_rotation.z = 11.0f * float(i + 1);
    renderer.Draw(engine);
  }
  const std::vector<uint32_t> turning = FramePixels(target);
  engine_sdl::Renderer met(still_target.renderer(), fixtures);
  met.DrawInto(still_target.surface());
  met.Draw(engine);
  const std::vector<uint32_t> smooth = FramePixels(still_target);
  ASSERT_FALSE(turning == smooth) << "this test cannot tell the two drawings apart";
  int frames = 0;
  for (; frames < 100; ++frames) {
    renderer.Draw(engine);
    if (FramePixels(target) == smooth) break;
    ASSERT_TRUE(FramePixels(target) == turning) << "frame " << frames << ": neither as it turned nor smooth";
  }
  EXPECT_GT(frames, 1) << "made in one band";
  EXPECT_TRUE(FramePixels(target) == smooth) << "never made smooth";
}

}  // namespace
