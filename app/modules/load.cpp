// The program's loader of its modules (modules.h): each is loaded once, at its first use, from the
// program's own folder: DENTAL_LIB_FROM_BIN beside the installed program, else the program's folder itself
// (the build tree). Nothing else (the current folder, the environment) says where to look.

#include <dlfcn.h>

#include <filesystem>
#include <mutex>
#include <string>

#include "engine_sdl/asset_check.h"
#include "modules/modules.h"
#include "services/http.h"

namespace app {

namespace {

struct Loaded {
  const void* table = nullptr;
  std::string error;
};

Loaded Load(const char* file, const char* table) {
  Loaded result;
  std::error_code ec;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) {
    result.error = std::string("cannot load ") + file + ": the program's own path is unknown";
    return result;
  }
  std::filesystem::path path = (exe.parent_path() / DENTAL_LIB_FROM_BIN / file).lexically_normal();
  if (!std::filesystem::is_regular_file(path, ec)) path = exe.parent_path() / file;
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* why = dlerror();
    result.error = std::string("cannot load ") + path.string() + ": " + (why ? why : "unknown error");
    return result;
  }
  result.table = dlsym(handle, table);
  if (!result.table) result.error = std::string("cannot load ") + path.string() + ": no " + table;
  return result;
}

}  // namespace

const DrawingModule* Drawing(std::string* error) {
  static std::once_flag once;
  static Loaded loaded;
  std::call_once(once, [] { loaded = Load("dental-clinic-drawing.so", "dental_drawing_module"); });
  if (!loaded.table && error) *error = loaded.error;
  return static_cast<const DrawingModule*>(loaded.table);
}

}  // namespace app

namespace engine_sdl {

std::string DecodeProblem(const std::string& path, const std::string& file, bool sound) {
  std::string error;
  const app::DrawingModule* drawing = app::Drawing(&error);
  if (!drawing) return "cannot be checked: " + error;
  return drawing->decode_problem(path, file, sound);
}

}  // namespace engine_sdl

namespace services {

long PostJson(const HttpPost& post) {
  static std::once_flag once;
  static app::Loaded loaded;
  std::call_once(once, [] { loaded = app::Load("dental-clinic-upload.so", "dental_upload_module"); });
  if (!loaded.table) return 0;  // counted as a failed request, tried again later
  return static_cast<const UploadModule*>(loaded.table)->post_json(post);
}

}  // namespace services
