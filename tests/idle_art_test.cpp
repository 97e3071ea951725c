// Art the window stopped drawing: some of it is kept, so a drawing shown again a little later is not
// rasterised anew; beyond what is kept the art idle longest goes first. Without the workers (headless,
// screenshots) idle art goes after two seconds, as it always did.

#include <SDL.h>
#include <gtest/gtest.h>

#include <string>

#include "engine/engine.h"
#include "engine/scene.h"
#include "engine/scene_file.h"
#include "engine_sdl/render.h"

namespace {

using engine_sdl::Renderer;
using engine_sdl::SoftwareTarget;

const std::string kFixtures = std::string(DENTAL_SOURCE_DIR) + "/tests/data/render";

// The fixtures' plain drawing (200x100, 133x67 pixels at scale 1) alone in a 1280x720 frame.
struct Room {
  engine::Engine engine{[] {
    engine::EngineConfig c;
    c.assets_dir = kFixtures;
    return c;
  }()};
  SoftwareTarget target{1280, 720};
  Renderer renderer{target.renderer(), kFixtures};
  explicit Room(bool workers) {
    renderer.DrawInto(target.surface());
    if (workers) {
      renderer.SetRasterBudget(64 * 1024);
      renderer.RasteriseAhead(true, 0);  // made when the test says
    }
    engine.RunScene(engine::LoadSceneFile(engine, "Shapes", kFixtures + "/scenes/shapes.json"));
    for (const char* other : {"Mirrored", "Flipped_Parent", "Turned", "Round_Window", "Inside", "Square_Hole",
                              "Outside", "Over", "Under", "Canvas"})
      Plain(other).SetActive(false);
    Plain().local_position = {0, 0, 0};
  }
  engine::GameObject& Plain(const std::string& path = "Plain") { return *engine.scene()->FindByPath(path); }
  // Shown at `k` times its size until it is drawn from its own raster at that size.
  void Show(float k) {
    Plain().SetActive(true);
    Plain().local_scale = {k, k, 1};
    for (int i = 0; i < 3; ++i) {
      renderer.Draw(engine);
      renderer.HoldFrame();
      renderer.FinishAhead();
    }
    renderer.Draw(engine);
  }
  void HideFor(int frames) {
    Plain().SetActive(false);
    for (int i = 0; i < frames; ++i) renderer.Draw(engine);
  }
};

TEST(IdleArtTest, ADrawingShownAgainAfterAWhileIsRasterisedAgainOnlyWithoutTheWorkers) {
  for (bool workers : {false, true}) {
    SCOPED_TRACE(workers ? "with the workers" : "made at once");
    Room room(workers);
    room.Show(1);
    const uint64_t made = room.renderer.rasterisations();
    room.HideFor(130);
    room.Show(1);
    EXPECT_EQ(room.renderer.rasterisations(), made + (workers ? 0 : 1));
  }
}

TEST(IdleArtTest, IdleArtBeyondTheWindowsKeepGoesLongestIdleFirst) {
  Room room(true);
  // 0.9, 1.3 and 1.7 MB of pixels, shown in that order: only the last fits in what is kept.
  for (float k : {5.0f, 6.0f, 7.0f}) room.Show(k);
  EXPECT_GT(room.renderer.cached_bytes(), size_t(3) << 20);
  room.HideFor(130);
  EXPECT_LE(room.renderer.cached_bytes(), size_t(2) << 20);
  EXPECT_GT(room.renderer.cached_bytes(), size_t(3) << 19) << "let go of more than it needed to";
  const uint64_t made = room.renderer.rasterisations();
  room.Show(7);
  EXPECT_EQ(room.renderer.rasterisations(), made) << "the art drawn last went";
  room.Show(5);
  EXPECT_EQ(room.renderer.rasterisations(), made + 1) << "the art idle longest stayed";
}

}  // namespace
