#pragma once
// A grey scene of the render fixtures' art, to be drawn on a 320x180 software frame, and that frame's
// pixels' colours: shared by the tests of drawings that move, turn or appear in the window.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/scene.h"
#include "engine_sdl/render.h"

struct MotionFrame {
  const std::string fixtures = std::string(DENTAL_SOURCE_DIR) + "/tests/data/render";
  engine::Engine engine{[this] {
    engine::EngineConfig config;
    config.assets_dir = fixtures;
    return config;
  }()};
  std::unique_ptr<engine::Scene> Scene() {
    auto scene = std::make_unique<engine::Scene>(engine, "Frame");
    engine::GameObject& cam = scene->Create("Camera");
    cam.local_position = {0, 0, -10};
    cam.AddCamera().background = {0.5f, 0.5f, 0.5f, 1};
    return scene;
  }
};

inline std::vector<uint32_t> FramePixels(const engine_sdl::SoftwareTarget& t) {
  std::vector<uint32_t> out;
  for (int y = 0; y < 180; ++y)
    for (int x = 0; x < 320; ++x) out.push_back(t.Pixel(x, y) >> 8);
  return out;
}
