// The renderer's art cache through a zoom, and the direct blend onto a software frame against SDL's own
// copy.

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/scene.h"
#include "engine/scene_file.h"
#include "engine_sdl/asset_check.h"
#include "engine_sdl/render.h"
#include "support.h"

namespace {

using engine::Vec3;
using engine_sdl::Renderer;
using engine_sdl::SoftwareTarget;

const std::string kFixtures = std::string(DENTAL_SOURCE_DIR) + "/tests/data/render";

// The pixels (without alpha) of a 320x180 software frame: the scene `build` makes, before a camera with
// `background`, drawn `frames` times by a renderer that blends onto the frame itself (`direct`) or leaves
// it to SDL; `before` changes the scene before each drawing.
std::vector<uint32_t> SoftwareFrame(bool direct, engine::Color background,
                                    const std::function<void(engine::Scene&)>& build, int frames = 1,
                                    const std::function<void(engine::Scene&, int)>& before = {}) {
  SoftwareTarget t(320, 180);
  engine::EngineConfig c;
  c.assets_dir = kFixtures;
  engine::Engine engine(c);
  Renderer renderer(t.renderer(), kFixtures);
  if (direct) renderer.DrawInto(t.surface());
  auto scene = std::make_unique<engine::Scene>(engine, "Frame");
  engine::GameObject& cam = scene->Create("Camera");
  cam.local_position = {0, 0, -10};
  cam.AddCamera().background = background;
  build(*scene);
  engine.RunScene(std::move(scene));
  for (int i = 0; i < frames; ++i) {
    if (before) before(*engine.scene(), i);
    renderer.Draw(engine);
  }
  std::vector<uint32_t> out;
  for (int y = 0; y < 180; ++y)
    for (int x = 0; x < 320; ++x) out.push_back(t.Pixel(x, y) >> 8);
  return out;
}

struct Shapes {
  engine::Engine engine{[] {
    engine::EngineConfig c;
    c.assets_dir = kFixtures;
    return c;
  }()};
  SoftwareTarget target;
  Renderer renderer;
  explicit Shapes(bool direct, int w = 1280, int h = 720)
      : target(w, h), renderer(target.renderer(), kFixtures) {
    if (direct) renderer.DrawInto(target.surface());
    engine.RunScene(engine::LoadSceneFile(engine, "Shapes", kFixtures + "/scenes/shapes.json"));
  }
  engine::GameObject& Object(const std::string& path) { return *engine.scene()->FindByPath(path); }
  void Draw() { renderer.Draw(engine); }
  bool SameFrameAs(const Shapes& other) const {
    const SDL_Surface* a = target.surface();
    const SDL_Surface* b = other.target.surface();
    for (int y = 0; y < a->h; ++y)
      if (std::memcmp(static_cast<const uint8_t*>(a->pixels) + y * a->pitch,
                      static_cast<const uint8_t*>(b->pixels) + y * b->pitch, size_t(a->w) * 4) != 0)
        return false;
    return true;
  }
};

// A zoom draws its art from the raster it had at rest while it grows (not a new one every few frames),
// and once it holds still the drawing is exactly what a renderer meeting it fresh draws.
TEST(RenderCacheTest, AZoomRasterisesAtMostOnceOnTheWayAndEndsAtTheExactSize) {
  Shapes zoomed(true);
  engine::GameObject& plain = zoomed.Object("Plain");
  zoomed.Draw();
  const uint64_t at_rest = zoomed.renderer.rasterisations();
  for (int i = 1; i <= 30; ++i) {
    const float k = 1 + 0.9f * float(i) / 30;  // to 1.9 times its size over half a second
    plain.local_scale = {k, k, 1};
    zoomed.Draw();
  }
  EXPECT_LE(zoomed.renderer.rasterisations(), at_rest + 1) << "rasterised again on the way";
  zoomed.Draw();  // held still: its exact size
  EXPECT_GT(zoomed.renderer.rasterisations(), at_rest);

  Shapes fresh(true);
  fresh.Object("Plain").local_scale = plain.local_scale;
  fresh.Draw();
  EXPECT_TRUE(zoomed.SameFrameAs(fresh)) << "the zoom's end differs from the drawing met fresh";
}

// The plain drawing alone (green left half, blue right half) in the middle, `k` times its size: the
// frame's colour at output pixel x, y, and the column where the halves meet.
struct Alone : Shapes {
  explicit Alone(float k) : Shapes(true) {
    for (const char* other : {"Mirrored", "Flipped_Parent", "Turned", "Round_Window", "Inside", "Square_Hole",
                              "Outside", "Over", "Under", "Canvas"})
      Object(other).SetActive(false);
    Object("Plain").local_position = {0, 0, 0};
    Scale(k);
  }
  void Scale(float k) { Object("Plain").local_scale = {k, k, 1}; }
  uint32_t At(int x, int y) const { return target.Pixel(x, y) >> 8; }
  float Middle() {
    return engine.WorldToScreen(engine.scene()->FindByPath("Plain")->position()).x * 1280 / 1920;
  }
  // Green on the left of the middle and blue on its right, a few pixels off it, on the rows given.
  void ExpectHalves(std::initializer_list<int> rows) {
    const int m = int(std::lround(Middle()));
    for (int y : rows)
      for (int x : {0, m - 3, m + 3, 1279}) {
        if (x < 0 || x >= 1280) continue;
        EXPECT_EQ(At(x, y), x < m ? 0x00C000u : 0x0000FFu)
            << "at " << x << ", " << y << " (middle " << m << ")";
      }
  }
};

// Still art far larger than the frame (a zoom that stopped) is rasterised only where it shows: the
// frame is the drawing's, in its place, and the cache holds about one frame of its pixels, not the
// whole drawing's.
TEST(RenderCacheTest, ArtLargerThanTheFrameIsRasterisedOnlyWhereItShows) {
  for (float k : {12.0f, 40.0f}) {  // 1600 and 5333 pixels wide: below and above the largest raster
    SCOPED_TRACE(k);
    Alone zoomed(k);
    zoomed.Draw();
    zoomed.ExpectHalves({0, 300, 719});
    EXPECT_LE(zoomed.renderer.cached_bytes(), size_t(1344) * 768 * 4);
  }
}

// A drawing larger than the frame that moves across it is drawn from one raster while it moves, not
// cut again every few pixels; where it stops it gets its part, the same as a renderer meeting it there.
TEST(RenderCacheTest, ALargeDrawingMovingAcrossTheFrameIsNotCutAgainOnTheWay) {
  Alone moving(16);
  moving.Draw();
  const uint64_t at_rest = moving.renderer.rasterisations();
  for (int i = 1; i <= 30; ++i) {
    moving.Object("Plain").local_position.x = 0.1f * float(i);  // 6.7 output pixels a frame
    moving.Draw();
  }
  EXPECT_LE(moving.renderer.rasterisations(), at_rest + 1) << "cut again on the way";
  moving.Draw();
  moving.ExpectHalves({0, 300, 719});
  Alone fresh(16);
  fresh.Object("Plain").local_position = moving.Object("Plain").local_position;
  fresh.Draw();
  EXPECT_TRUE(moving.SameFrameAs(fresh)) << "where it stopped differs from the drawing met fresh";
}

// With a budget (the window), a zoom's end gets its sharp raster a band of rows per frame, drawn from
// the zoom's raster until it is whole; then the frame is what a renderer without a budget draws.
TEST(RenderCacheTest, WithABudgetAZoomsEndIsMadeBandByBand) {
  for (float end : {1.9f, 12.0f}) {  // inside the frame, and larger than it (its visible part)
    SCOPED_TRACE(end);
    Alone zoomed(1);
    zoomed.renderer.SetRasterBudget(64 * 1024);
    zoomed.Draw();
    for (int i = 1; i <= 30; ++i) {
      zoomed.Scale(1 + (end - 1) * float(i) / 30);
      zoomed.Draw();
    }
    Alone fresh(end);
    fresh.Draw();
    const uint64_t moving = zoomed.renderer.rasterisations();
    int frames = 0;
    for (; frames < 100 && zoomed.renderer.rasterisations() == moving; ++frames) zoomed.Draw();
    EXPECT_GE(frames, end > 10 ? 10 : 1) << "made at once";
    EXPECT_LT(frames, 100) << "never made whole";
    EXPECT_TRUE(zoomed.SameFrameAs(fresh));
    if (end > 10) zoomed.ExpectHalves({0, 300, 719});
  }
}

// With the window's workers, art met for the first time is left out of the frame that meets it, which
// the window then holds (never its first frame); once the art is made the frame is exactly what a
// renderer making it at once draws: whole drawings, tinted, masked and stretched ones, and the part of
// a drawing larger than the frame.
TEST(RenderCacheTest, ArtMadeAheadIsDrawnAsArtMadeAtOnce) {
  auto check = [](Shapes& ahead, Shapes& fresh) {
    ahead.renderer.SetRasterBudget(64 * 1024);
    ahead.renderer.RasteriseAhead(true, 0);  // made only when the test says
    ahead.Draw();
    EXPECT_FALSE(ahead.renderer.HoldFrame()) << "the first frame is held";
    ahead.Draw();
    EXPECT_TRUE(ahead.renderer.HoldFrame()) << "not held while its art is being made";
    EXPECT_EQ(ahead.renderer.rasterisations(), 0u) << "rasterised in the frame";
    ahead.renderer.FinishAhead();
    ahead.Draw();
    EXPECT_FALSE(ahead.renderer.HoldFrame()) << "held with its art made";
    EXPECT_TRUE(ahead.renderer.AfterHold()) << "the frame after held ones is not shown whole";
    fresh.Draw();
    EXPECT_TRUE(ahead.SameFrameAs(fresh));
  };
  {
    Shapes ahead(true), fresh(true);
    check(ahead, fresh);
  }
  {
    Alone ahead(12), fresh(12);
    check(ahead, fresh);
    ahead.ExpectHalves({0, 300, 719});
  }
  {  // three workers rasterising the scene's drawings side by side
    Shapes ahead(true), fresh(true);
    ahead.renderer.SetRasterBudget(64 * 1024);
    ahead.renderer.RasteriseAhead(true, 3);
    ahead.Draw();
    ahead.renderer.FinishAhead();
    ahead.Draw();
    fresh.Draw();
    EXPECT_TRUE(ahead.SameFrameAs(fresh));
  }
}

// A drawing met for the first time while it grows is made once, not once a frame at each new size; and
// the window holds its picture a limited run of frames when the art is slow to come.
TEST(RenderCacheTest, ArtMadeAheadIsAskedForOnceAndHoldsTheWindowBriefly) {
  Alone growing(1);
  growing.renderer.SetRasterBudget(64 * 1024);
  growing.renderer.RasteriseAhead(true, 0);
  growing.Draw();
  growing.renderer.HoldFrame();
  int held = 0;
  for (; held < 200; ++held) {
    growing.Scale(1 + 0.02f * float(held));
    growing.Draw();
    if (!growing.renderer.HoldFrame()) break;
  }
  EXPECT_GT(held, 1);
  EXPECT_LT(held, 200) << "held for ever";
  growing.renderer.FinishAhead();
  growing.Scale(1);  // back to the size it was first met at, whose raster was asked for
  growing.Draw();
  growing.Draw();
  EXPECT_EQ(growing.renderer.rasterisations(), 1u) << "made again at each size";
  EXPECT_FALSE(growing.renderer.HoldFrame());
}

// With the workers, a zoom of art already drawn never holds the window nor rasterises in a frame: its
// sizes and its end are made on them, drawn from the raster at hand meanwhile, and the end is the
// drawing a renderer meeting it there draws.
TEST(RenderCacheTest, AZoomWithTheWorkersIsDrawnFromTheRasterAtHand) {
  for (float end : {1.9f, 12.0f}) {  // inside the frame, and larger than it (its visible part)
    SCOPED_TRACE(end);
    Alone zoomed(1);
    zoomed.renderer.SetRasterBudget(64 * 1024);
    zoomed.renderer.RasteriseAhead(true, 0);
    zoomed.Draw();
    zoomed.renderer.HoldFrame();
    zoomed.renderer.FinishAhead();
    zoomed.Draw();
    const uint64_t made = zoomed.renderer.rasterisations();
    for (int i = 1; i <= 31; ++i) {
      if (i <= 30) zoomed.Scale(1 + (end - 1) * float(i) / 30);
      zoomed.Draw();
      EXPECT_FALSE(zoomed.renderer.HoldFrame()) << "held at frame " << i;
    }
    EXPECT_EQ(zoomed.renderer.rasterisations(), made) << "rasterised in a frame";
    zoomed.renderer.FinishAhead();
    zoomed.Draw();
    Alone fresh(end);
    fresh.Draw();
    EXPECT_TRUE(zoomed.SameFrameAs(fresh));
  }
}

// The decode checks made ahead (the window's, on a thread while frames wait) give a scene's load the
// same verdicts as the checks made at the load: a broken drawing, also in a folder, is the same error,
// a good one passes, and a file the scene names otherwise than it is listed is checked at the load.
TEST(RenderCacheTest, DecodeChecksMadeAheadGiveTheSameVerdicts) {
  testing_support::TempDir dir("decode_ahead");
  std::filesystem::create_directories(dir.path / "sprites/room");
  std::filesystem::copy_file(kFixtures + "/sprites/circle.svg", dir.path / "sprites/room/ok.svg");
  std::ofstream(dir.path / "sprites/room/broken.svg") << "not a drawing either";
  std::ofstream(dir.path / "sprites/broken.svg") << "this is not a drawing";
  using engine_sdl::AssetChecker;
  auto error = [&](AssetChecker& checker, const std::string& image) {
    engine::Engine engine;
    engine::Scene scene(engine, "Room");
    scene.Create("Thing").AddSprite().image = image;
    try {
      checker.Check(scene);
    } catch (const engine_sdl::AssetError& e) {
      return std::string(e.what());
    }
    return std::string();
  };
  AssetChecker ahead(dir.path.string(), AssetChecker::Mode::kDecode);
  ahead.DecodeAhead();
  ahead.WaitAhead();
  for (const char* image : {"room/ok.svg", "room/broken.svg", "broken.svg", "./room/broken.svg"}) {
    AssetChecker at_load(dir.path.string(), AssetChecker::Mode::kDecode);
    const std::string expected = error(at_load, image);
    EXPECT_EQ(error(ahead, image), expected) << image;
    EXPECT_EQ(expected.empty(), std::string(image) == "room/ok.svg") << image << ": " << expected;
  }
}

// Art copied pixel for pixel is blended onto a software frame by the renderer itself (wider steps
// where the processor has them); it must give what SDL's own blended copy gives, to rounding, on every
// pixel: edges of turned-off and partly clear pixels next to solid ones, in every position of a row.
TEST(RenderCacheTest, TheDirectBlendGivesWhatSdlsCopyGives) {
  Shapes direct(true), copied(false);
  for (Shapes* s : {&direct, &copied}) {
    // A half-clear tint over the whole drawing, so every pixel blends; then baked in and held still.
    s->Object("Plain").sprite()->color.a = 0.6f;
    s->Object("Plain").local_position.x += 0.013f;  // not on a whole pixel
    s->Draw();
    s->Draw();
  }
  // Only around the plain sprite: turned and masked ones are drawn by other means in the two.
  const engine::Vec2 lo = direct.engine.WorldToScreen(direct.Object("Plain").position() +
                                                      Vec3{-1.3f, 0.8f, 0}),
                     hi = direct.engine.WorldToScreen(direct.Object("Plain").position() +
                                                      Vec3{1.3f, -0.8f, 0});
  const float k = 1280.0f / 1920;
  const SDL_Surface* a = direct.target.surface();
  const SDL_Surface* b = copied.target.surface();
  int worst = 0, blended = 0;
  for (int y = int(lo.y * k); y < int(hi.y * k); ++y) {
    const auto* ra = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(a->pixels) + y * a->pitch);
    const auto* rb = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(b->pixels) + y * b->pitch);
    for (int x = int(lo.x * k); x < int(hi.x * k); ++x) {
      blended += (ra[x] & 0xFFFFFF) != 0x808080;
      for (int shift : {0, 8, 16})
        worst = std::max(worst, std::abs(int((ra[x] >> shift) & 0xFF) - int((rb[x] >> shift) & 0xFF)));
    }
  }
  EXPECT_GT(blended, 5000) << "the sprite is not there";
  EXPECT_LE(worst, 3);
}

// Half-clear plain fills (shades, dimming screens) are blended by the renderer itself onto a software
// frame; overlapping at fractional places, in many colours and alphas, they must give exactly what
// SDL's own fill gives.
TEST(RenderCacheTest, HalfClearFillsGiveExactlyWhatSdlsFillGives) {
  auto fills = [](engine::Scene& scene) {
    for (int i = 0; i < 24; ++i) {
      engine::GameObject& o = scene.Create("Fill_" + std::to_string(i));
      o.local_position = {-8.3f + 0.71f * float(i), 3.1f - 0.29f * float(i), 0};
      engine::Sprite& s = o.AddSprite();
      s.size = {3.37f + 0.1f * float(i % 5), 2.13f + 0.2f * float(i % 3)};
      s.color = {float(i % 4) / 3, float((i * 7) % 5) / 4, float((i * 3) % 7) / 6, 0.03f + 0.04f * float(i)};
      s.sorting_order = i;
    }
  };
  const engine::Color background{0.2f, 0.7f, 0.45f, 1};
  const std::vector<uint32_t> mine = SoftwareFrame(true, background, fills),
                              sdls = SoftwareFrame(false, background, fills);
  EXPECT_TRUE(mine == sdls) << "a fill blended otherwise than SDL's";
}

// On a software frame, art is kept as its own pixels only; art drawn another way than pixel for pixel
// (turning every frame, a tint that changes every frame, a bar filled in part) gets its texture then,
// and must be drawn exactly as a renderer holding the texture from the start draws it.
TEST(RenderCacheTest, ArtDrawnOtherwiseThanPixelForPixelGetsItsTextureWhenAskedFor) {
  auto build = [](engine::Scene& scene) {
    engine::GameObject& spin = scene.Create("Spin");
    spin.local_position = {-4, 0, 0};
    spin.AddSprite().image = "halves.svg";
    spin.sprite()->size = {3, 1.5f};
    engine::GameObject& blink = scene.Create("Blink");
    blink.local_position = {4, 0, 0};
    blink.AddSprite().image = "halves.svg";
    blink.sprite()->size = {2.5f, 1.25f};  // not the turning one's raster
  };
  auto turn_and_fade = [](engine::Scene& scene, int i) {
    scene.FindByPath("Spin")->local_rotation.z = 7.0f * float(i + 1);
    scene.FindByPath("Blink")->sprite()->color.a = 0.9f - 0.1f * float(i);
  };
  const engine::Color grey{0.5f, 0.5f, 0.5f, 1};
  const std::vector<uint32_t> mine = SoftwareFrame(true, grey, build, 6, turn_and_fade),
                              sdls = SoftwareFrame(false, grey, build, 6, turn_and_fade);
  const auto background = static_cast<long>(std::count(sdls.begin(), sdls.end(), sdls[0]));
  EXPECT_LT(background, long(sdls.size()) - 2000) << "the art is not there";
  EXPECT_TRUE(mine == sdls) << "drawn otherwise than with the texture from the start";
}

}  // namespace
