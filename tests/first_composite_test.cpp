// In the window (a raster budget), a composite met for the first time is not made smooth in one frame:
// it shows at once as a moving one is drawn (by the texel under each pixel), then its smooth composite
// is made a band of rows a frame and shown once whole, the same pixels as a renderer without a budget
// draws at once.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/scene.h"
#include "engine_sdl/render.h"
#include "motion_frame.h"

namespace {

// A sprite seen through a round mask, and one turned (composited to be blended as it is), each shown
// first in a running scene.
struct Case {
  const char* name;
  bool masked;
};

void PrintTo(const Case& c, std::ostream* os) {
  *os << c.name;
}

class FirstCompositeTest : public testing::TestWithParam<Case> {};

TEST_P(FirstCompositeTest, ShowsRoughAtOnceThenSmoothInBands) {
  MotionFrame f;
  auto scene = f.Scene();
  engine::GameObject& seen = scene->Create("Seen");
  engine::Sprite& sprite = seen.AddSprite();
  sprite.image = "halves.svg";
  sprite.size = {4, 2.6f};
  if (GetParam().masked) {
    engine::GameObject& window = scene->Create("Window");
    window.AddMask().image = "circle.svg";
    window.mask()->size = {3, 3};
    sprite.mask_interaction = engine::MaskInteraction::kVisibleInsideMask;
  } else {
    seen.local_rotation.z = 17;
  }
  seen.SetActive(false);
  f.engine.RunScene(std::move(scene));

  engine_sdl::SoftwareTarget target(320, 180);
  engine_sdl::Renderer renderer(target.renderer(), f.fixtures);
  renderer.DrawInto(target.surface());
  renderer.SetPartial(true);
  renderer.SetRasterBudget(1500);
  renderer.Draw(f.engine);  // the scene without the sprite
  seen.SetActive(true);
  renderer.Draw(f.engine);  // the sprite met for the first time
  const std::vector<uint32_t> rough = FramePixels(target);

  engine_sdl::SoftwareTarget still_target(320, 180);
  engine_sdl::Renderer met(still_target.renderer(), f.fixtures);
  met.DrawInto(still_target.surface());
  met.Draw(f.engine);
  const std::vector<uint32_t> smooth = FramePixels(still_target);
  ASSERT_FALSE(rough == smooth) << "the smooth composite was made at once despite the budget";

  int frames = 0;
  for (; frames < 100 && FramePixels(target) != smooth; ++frames) {
    renderer.Draw(f.engine);
    ASSERT_TRUE(FramePixels(target) == rough || FramePixels(target) == smooth)
        << "frame " << frames << ": a part-made composite is shown";
  }
  EXPECT_GT(frames, 1) << "made in one band";
  EXPECT_TRUE(FramePixels(target) == smooth) << "never made smooth";
}

INSTANTIATE_TEST_SUITE_P(Composites, FirstCompositeTest,
                         testing::Values(Case{"Masked", true}, Case{"Turned", false}),
                         [](const testing::TestParamInfo<Case>& info) { return info.param.name; });

}  // namespace
