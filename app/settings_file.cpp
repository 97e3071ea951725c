#include "settings_file.h"

#include <filesystem>

#include "engine/file_text.h"
#include "shell/settings.h"

namespace app {

bool InstallSettings(const Options& o, engine::Engine& engine, std::string* error) {
  std::string path = o.settings;
  if (path.empty() && !o.data_dir.empty()) {
    std::error_code ec;
    const std::string candidate = o.data_dir + "/settings.json";
    if (std::filesystem::exists(candidate, ec)) path = candidate;
  }
  shell::GameSettings settings;
  if (!path.empty()) {
    std::string text, why;
    if (!engine::ReadFileText(path, &text, &why)) {
      *error = "cannot read settings " + path + ": " + why;
      return false;
    }
    auto parsed = shell::ParseSettings(text, path, error);
    if (!parsed) return false;
    settings = *parsed;
  }
  if (o.flow_variant) settings.flow_variant = true;
  shell::Settings(engine) = settings;
  return true;
}

}  // namespace app
