#pragma once
// The game's settings: what a player or a tester may choose outside the game (the flow variant, the
// addresses the menu opens). Read from a JSON file; every key is optional.

#include <optional>
#include <string>

namespace engine {
class Engine;
}

namespace shell {

struct GameSettings {
  /// Puts `ABTest_Script` in the first scene, so the flow variant is on from this run.
  bool flow_variant = false;
  /// The game's store page (rate us).
  std::string store_url = "https://play.google.com/store/apps/details?id=org.example.dentalclinic";
  /// The maker's store listing (more games).
  std::string developer_url = "https://play.google.com/store/apps/developer?id=Example+Kids+Games";
  /// The privacy-policy page.
  std::string privacy_url = "https://example.org/dental-clinic/privacy";
  /// Analytics are recorded in the data directory (and sent to `analytics_url`); off: nothing is kept.
  bool analytics = true;
  /// The collector analytics are sent to (its OpenTelemetry logs endpoint, http or https); "" sends none.
  std::string analytics_url;
  /// The host (name or address, with an optional ":port") the connectivity check pings; "" is this
  /// machine.
  std::string ping_host;
};

/// The settings of this run (defaults until the driver installs others).
GameSettings& Settings(engine::Engine& engine);

/// True for a host name, an IPv4 address or a bracketed IPv6 address, with an optional ":port".
bool IsHostSetting(const std::string& host);

/// Parses settings text. Unknown keys, wrong types and addresses the system may not open (see
/// engine::IsOpenableAddress) are errors naming `where` and the key. Returns nothing on error.
std::optional<GameSettings> ParseSettings(const std::string& text, const std::string& where,
                                          std::string* error);

}  // namespace shell
