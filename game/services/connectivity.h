#pragma once
// The connectivity check that guards what needs the network (the ads):
// - `InternetConnectivity`: the asynchronous check. One ping at a time (a request while one runs is
//   dropped, its caller never answered); every 0.05 s of game time it looks whether the ping is back,
//   and while it is not, adds one frame's time to `tempTime`, so the time-out (`timeOut`, 1 s of such
//   frame time) stretches in real time. The answer counts as available when it came before the time-out
//   and faster than `ping` minus 20 ms.
// - `InternetConnectionChecker`: the blocking check for a button press (one ping waited for, up to its
//   1 s time-out), which shows the no-internet panel when there is no answer, and `OpenWifiSettings`.
// Both ping `ping_host` of the settings, else this machine (services/ping.h).

#include <functional>
#include <memory>
#include <string>

#include "engine/behaviour.h"
#include "services/ping.h"

namespace engine {
class Engine;
class GameObject;
class Registry;
}  // namespace engine

namespace services {

/// How the checks ping, per engine. Tests replace these to answer on game time.
struct PingService {
  std::function<std::shared_ptr<PingRequest>(const PingTarget&)> start = StartPing;
  std::function<bool(const PingTarget&)> reachable = NetworkReachable;
};
PingService& PingServiceOf(engine::Engine& engine);
/// What the checks ping in this run, from the settings.
PingTarget PingTargetOf(engine::Engine& engine);

class InternetConnectivity : public engine::Behaviour {
 public:
  static constexpr const char* kTypeName = "InternetConnectivity";
  /// The first one made, while it lives.
  static InternetConnectivity* instance;

  /// Called once with whether the connection counts as available, and the ping that was made.
  using Action = std::function<void(bool available, const PingResult& ping)>;

  InternetConnectivity();
  ~InternetConnectivity() override;
  void DeclareFields(engine::Fields& f) override;

  /// Starts a check unless one is running (then `action` is never called).
  void CheckInternetConnection(Action action);

  float timeOut = 1.0f;  ///< seconds of frame time before giving up
  int ping = 130;        ///< the latency threshold in ms (the answer must come under ping - 20)
  float tempTime = 0;    ///< frame time waited in the running check
  bool busy = false;

 private:
  engine::Sequence Check(Action action, std::shared_ptr<PingRequest> request, PingTarget target);
};

class InternetConnectionChecker : public engine::Behaviour {
 public:
  static constexpr const char* kTypeName = "InternetConnectionChecker";
  static InternetConnectionChecker* instance;

  InternetConnectionChecker();
  ~InternetConnectionChecker() override;
  void DeclareFields(engine::Fields& f) override;

  /// Pings and waits for the answer; false, with the panel shown, when there is none.
  bool IsInternetAvailable();
  /// Hides the panel and opens the system's network settings where there is a known way.
  void OpenWifiSettings();

  engine::GameObject* noInternetPanel = nullptr;
};

/// Registers the two behaviours for scene files.
void RegisterConnectivity(engine::Registry& registry);

}  // namespace services
