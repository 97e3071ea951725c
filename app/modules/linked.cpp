// The modules' code linked into the program that uses it (the tests and the benchmarks): reached
// directly, nothing loaded.

#include "engine_sdl/asset_check.h"
#include "modules/modules.h"
#include "services/http.h"

namespace app {

const DrawingModule* Drawing(std::string*) {
  return &dental_drawing_module;
}

}  // namespace app

namespace engine_sdl {

std::string DecodeProblem(const std::string& path, const std::string& file, bool sound) {
  return SdlDecodeProblem(path, file, sound);
}

}  // namespace engine_sdl

namespace services {

long PostJson(const HttpPost& post) {
  return CurlPostJson(post);
}

}  // namespace services
