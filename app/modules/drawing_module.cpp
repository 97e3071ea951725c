// The drawing module's entry points: the window, the window's data folder, headless frames drawn by the
// software renderer, and the decode half of the asset check.

#include <ostream>

#include "engine_sdl/asset_check.h"
#include "engine_sdl/render.h"
#include "front_end.h"
#include "modules/modules.h"
#include "window.h"

namespace app {

namespace {

class SoftwareFrames : public HeadlessFrames {
 public:
  SoftwareFrames(int width, int height, const std::string& assets_dir)
      : target_(width, height), renderer_(target_.renderer(), assets_dir) {
    renderer_.DrawInto(target_.surface());
  }
  void Draw(engine::Engine& engine) override { renderer_.Draw(engine); }
  bool TakeDue(Screenshots& shots, double now, std::ostream& err) override {
    return shots.TakeDue(target_.renderer(), now, err);
  }

 private:
  engine_sdl::SoftwareTarget target_;
  engine_sdl::Renderer renderer_;
};

std::unique_ptr<HeadlessFrames> OpenFrames(int width, int height, const std::string& assets_dir,
                                           std::string* error) {
  try {
    return std::make_unique<SoftwareFrames>(width, height, assets_dir);
  } catch (const engine_sdl::RenderError& e) {
    *error = e.what();
    return nullptr;
  }
}

}  // namespace

}  // namespace app

extern "C" const app::DrawingModule dental_drawing_module = {&app::RunWindow, &app::DefaultDataDir,
                                                             &app::OpenFrames, &engine_sdl::SdlDecodeProblem};
