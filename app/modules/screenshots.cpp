// Writing the screenshots that fall due from what a renderer has drawn (with the drawing libraries).

#include <ostream>

#include "engine_sdl/render.h"
#include "front_end.h"

namespace app {

bool Screenshots::TakeDue(SDL_Renderer* renderer, double now, std::ostream& err) {
  for (; Due(now); ++next_) {
    std::string error;
    if (!engine_sdl::SavePng(renderer, shots_[next_].file, &error)) {
      err << "dental-clinic: screenshot: " << error << "\n";
      return false;
    }
  }
  return true;
}

}  // namespace app
