#include "shell/settings.h"

#include <nlohmann/json.hpp>

#include "engine/engine.h"
#include "engine/json_read.h"
#include "engine/platform.h"

namespace shell {

GameSettings& Settings(engine::Engine& engine) {
  return engine.Service<GameSettings>();
}

std::optional<GameSettings> ParseSettings(const std::string& text, const std::string& where,
                                          std::string* error) {
  auto fail = [&](const std::string& what) -> std::optional<GameSettings> {
    *error = where + ": " + what;
    return std::nullopt;
  };
  nlohmann::json j;
  try {
    j = engine::ReadJson(text);
  } catch (const engine::JsonReadError& e) {
    return fail(e.what());
  }
  if (!j.is_object()) return fail("expected an object of settings");
  GameSettings s;
  for (auto& [key, value] : j.items()) {
    if (key == "flow_variant") {
      if (!value.is_boolean()) return fail("setting \"flow_variant\": expected true or false");
      s.flow_variant = value.get<bool>();
      continue;
    }
    std::string* address = key == "store_url"       ? &s.store_url
                           : key == "developer_url" ? &s.developer_url
                           : key == "privacy_url"   ? &s.privacy_url
                                                    : nullptr;
    if (!address) return fail("unknown setting " + engine::Quoted(key));
    if (!value.is_string() || !engine::IsOpenableAddress(value.get<std::string>()))
      return fail("setting " + engine::Quoted(key) +
                  ": expected an http, https or store address without spaces");
    *address = value.get<std::string>();
  }
  return s;
}

}  // namespace shell
