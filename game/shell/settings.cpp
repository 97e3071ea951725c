#include "shell/settings.h"

#include <nlohmann/json.hpp>

#include "engine/engine.h"
#include "engine/platform.h"

namespace shell {

GameSettings& Settings(engine::Engine& engine) {
  return engine.Service<GameSettings>();
}

std::optional<GameSettings> ParseSettings(const std::string& text, const std::string& where,
                                          std::string* error) {
  return ParseSettings(text, where, error, GameSettings{});
}

std::optional<GameSettings> ParseSettings(const std::string& text, const std::string& where,
                                          std::string* error, const GameSettings& base) {
  auto fail = [&](const std::string& what) -> std::optional<GameSettings> {
    *error = where + ": " + what;
    return std::nullopt;
  };
  nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
  if (j.is_discarded()) return fail("not valid JSON");
  if (!j.is_object()) return fail("expected an object of settings");
  GameSettings s = base;
  for (auto& [key, value] : j.items()) {
    bool* flag = key == "flow_variant" ? &s.flow_variant
                 : key == "fullscreen" ? &s.fullscreen
                 : key == "noquit"     ? &s.noquit
                 : key == "sound"      ? &s.sound
                 : key == "captions"   ? &s.captions
                                       : nullptr;
    if (flag) {
      if (!value.is_boolean()) return fail("setting \"" + key + "\": expected true or false");
      *flag = value.get<bool>();
      continue;
    }
    std::string* address = key == "store_url"       ? &s.store_url
                           : key == "developer_url" ? &s.developer_url
                           : key == "privacy_url"   ? &s.privacy_url
                                                    : nullptr;
    if (!address) return fail("unknown setting \"" + key + "\"");
    if (!value.is_string() || !engine::IsOpenableAddress(value.get<std::string>()))
      return fail("setting \"" + key + "\": expected an http, https or store address without spaces");
    *address = value.get<std::string>();
  }
  return s;
}

}  // namespace shell
