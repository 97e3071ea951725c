#include "settings_file.h"

#include <filesystem>

#include "engine/file_text.h"
#include "shell/settings.h"

namespace app {

namespace {

// Reads the settings file at `path` over `settings`. False with the message when it cannot be read or
// holds a bad setting.
bool ReadOver(const std::string& path, shell::GameSettings* settings, std::string* error) {
  std::string text, why;
  if (!engine::ReadFileText(path, &text, &why)) {
    *error = "cannot read settings " + path + ": " + why;
    return false;
  }
  auto parsed = shell::ParseSettings(text, path, error, *settings);
  if (!parsed) return false;
  *settings = *parsed;
  return true;
}

}  // namespace

bool ReadSettings(const Options& o, shell::GameSettings* settings, std::string* error) {
  std::error_code ec;
  std::string path = o.settings;
  if (path.empty() && !o.data_dir.empty()) {
    const std::string candidate = o.data_dir + "/settings.json";
    if (std::filesystem::exists(candidate, ec)) path = candidate;
  }
  *settings = shell::GameSettings{};
  // The system-wide file (a classroom's, a family computer's) lies beneath the user's: a key the user's
  // file names wins. A missing system-wide file is the usual case and says nothing.
  if (!o.system_settings.empty() && std::filesystem::exists(o.system_settings, ec) &&
      !ReadOver(o.system_settings, settings, error))
    return false;
  if (!path.empty() && !ReadOver(path, settings, error)) return false;
  if (o.flow_variant) settings->flow_variant = true;
  return true;
}

bool InstallSettings(const Options& o, engine::Engine& engine, std::string* error) {
  shell::GameSettings settings;
  if (!ReadSettings(o, &settings, error)) return false;
  shell::Settings(engine) = settings;
  return true;
}

}  // namespace app
