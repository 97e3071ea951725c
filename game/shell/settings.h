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

  // ---- a parent's settings, for the window ----
  /// The window starts in full screen (F11 still leaves it).
  bool fullscreen = false;
  /// The exit panel's Yes quits only through the grown-up gate, so a child cannot end the game by chance.
  bool noquit = false;
  /// False: the game opens no sound device and plays silent.
  bool sound = true;
  /// False: the voices' captions are not drawn.
  bool captions = true;
};

/// The settings of this run (defaults until the driver installs others).
GameSettings& Settings(engine::Engine& engine);

/// True for a host name, an IPv4 address or a bracketed IPv6 address, with an optional ":port".
bool IsHostSetting(const std::string& host);

/// Parses settings text. Unknown keys, wrong types and addresses the system may not open (see
/// engine::IsOpenableAddress) are errors naming `where` and the key. Returns nothing on error.
std::optional<GameSettings> ParseSettings(const std::string& text, const std::string& where,
                                          std::string* error);
/// The same, over `base`: the keys the text names replace those of `base` (the user's file over the
/// system-wide one).
std::optional<GameSettings> ParseSettings(const std::string& text, const std::string& where,
                                          std::string* error, const GameSettings& base);

}  // namespace shell
