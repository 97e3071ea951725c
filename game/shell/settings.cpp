/*
 * Builds the game's settings from JSON text, checking each value before it is stored. Parsing
 * works on a copy of the base settings and stops at the first bad key, so a failure hands back
 * nothing and leaves the base as it was. The result is only returned: installing it in the
 * engine's shared settings is up to the caller.
 */
#include "shell/settings.h"

#include <nlohmann/json.hpp>

#include "engine/engine.h"
#include "engine/json_read.h"
#include "engine/platform.h"
#include "services/uploader.h"

namespace shell {

GameSettings& Settings(engine::Engine& engine) {
  return engine.Service<GameSettings>();
}

// Square brackets keep an IPv6 address's own colons apart from the port's: "[::1]:80" gives the
// name "::1" and the port "80". Without brackets the first colon ends the name, so a bare "::1"
// has an empty name and is refused.
bool IsHostSetting(const std::string& host) {
  if (host.empty() || host.size() > 260) return false;
  std::string name = host, port;
  if (host[0] == '[') {
    const size_t close = host.find(']');
    if (close == std::string::npos) return false;
    name = host.substr(1, close - 1);
    if (close + 1 < host.size()) {
      if (host[close + 1] != ':') return false;
      port = host.substr(close + 2);
      if (port.empty()) return false;
    }
    if (name.empty() || name.find_first_not_of("0123456789abcdefABCDEF:.") != std::string::npos) return false;
  } else {
    const size_t colon = host.find(':');
    if (colon != std::string::npos) {
      name = host.substr(0, colon);
      port = host.substr(colon + 1);
      if (port.empty()) return false;
    }
    // Letters, digits, dots and hyphens only: never an option or anything a shell would read.
    if (name.empty() || name[0] == '-' ||
        name.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.-") !=
            std::string::npos)
      return false;
  }
  // An empty port here means none was given, since both branches above refuse a colon with nothing
  // after it. The length and digit tests must come before std::stoi, which throws on text it
  // cannot convert or a number too large; "99999" gets through them and fails the range test.
  if (!port.empty() && (port.size() > 5 || port.find_first_not_of("0123456789") != std::string::npos ||
                        std::stoi(port) < 1 || std::stoi(port) > 65535))
    return false;
  return true;
}

std::optional<GameSettings> ParseSettings(const std::string& text, const std::string& where,
                                          std::string* error) {
  return ParseSettings(text, where, error, GameSettings{});
}

std::optional<GameSettings> ParseSettings(const std::string& text, const std::string& where,
                                          std::string* error, const GameSettings& base) {
  // Writes through `error` unconditionally, so callers must pass a valid pointer.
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
  GameSettings s = base;
  for (auto& [key, value] : j.items()) {
    bool* flag = key == "flow_variant" ? &s.flow_variant
                 : key == "fullscreen" ? &s.fullscreen
                 : key == "noquit"     ? &s.noquit
                 : key == "sound"      ? &s.sound
                 : key == "captions"   ? &s.captions
                                       : nullptr;
    // The type is tested before get, because the JSON library throws on a mismatch and the catch
    // above covers just the reading of the text.
    if (flag) {
      if (!value.is_boolean()) return fail("setting \"" + key + "\": expected true or false");
      *flag = value.get<bool>();
      continue;
    }
    if (key == "analytics") {
      if (!value.is_boolean()) return fail("setting \"analytics\": expected true or false");
      s.analytics = value.get<bool>();
      continue;
    }
    // Empty text skips the address check, so one file can clear a collector that `base` names.
    if (key == "analytics_url") {
      if (!value.is_string() ||
          !(value.get<std::string>().empty() || services::IsCollectorUrl(value.get<std::string>())))
        return fail("setting \"analytics_url\": expected an http or https address without spaces, or \"\"");
      s.analytics_url = value.get<std::string>();
      continue;
    }
    if (key == "ping_host") {
      if (!value.is_string() ||
          !(value.get<std::string>().empty() || IsHostSetting(value.get<std::string>())))
        return fail("setting \"ping_host\": expected a host name or address with an optional :port, or \"\"");
      s.ping_host = value.get<std::string>();
      continue;
    }
    std::string* address = key == "store_url"       ? &s.store_url
                           : key == "developer_url" ? &s.developer_url
                           : key == "privacy_url"   ? &s.privacy_url
                                                    : nullptr;
    // Known keys of the other kinds have continued the loop by now, so a null pointer means an
    // unknown key, and one misspelt key rejects the whole text.
    if (!address) return fail("unknown setting " + engine::Quoted(key));
    if (!value.is_string() || !engine::IsOpenableAddress(value.get<std::string>()))
      return fail("setting " + engine::Quoted(key) +
                  ": expected an http, https or store address without spaces");
    *address = value.get<std::string>();
  }
  return s;
}

}  // namespace shell
