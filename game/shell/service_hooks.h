#pragma once
// The calls through which every scene reaches analytics and ads. Their shapes are fixed here so every
// scene can be built before the services behind them. Until those services exist, the stand-ins below
// deliver nothing: analytics calls and banner operations are only written to the trace ("analytics" and
// "ads" records), `ShowAd` is false, there is no ad unit manager and no interstitial is ready.

#include <string>

namespace engine {
class Engine;
}

namespace shell {

/// Status of a progression event.
enum class Progression { kStart = 1, kComplete = 2 };

// ---- analytics ----
/// A named event through the analytics facade (`FirebaseInitialize.instance.LogEvent`). Unguarded.
void LogEvent(engine::Engine& engine, const std::string& name);
/// A progression event through the progression analytics service. May throw; scenes call
/// GuardedProgressionEvent.
void ProgressionEvent(engine::Engine& engine, Progression status, const std::string& stage);
/// The progression event as every call site sends it: an exception is caught, its message written to the
/// debug log, and the caller goes on.
void GuardedProgressionEvent(engine::Engine& engine, Progression status, const std::string& stage);
/// A design event through the progression analytics service. Unguarded.
void DesignEvent(engine::Engine& engine, const std::string& name);

// ---- ads (`AdsManager.Instance`, `AdmobAdsManager.Instance`, the mediation layer) ----
void ShowBannerAll(engine::Engine& engine);
void HideBannerAll(engine::Engine& engine);
void ShowBigBannnerAll(engine::Engine& engine);
void HideBigBannnerAll(engine::Engine& engine);
/// The placement policy's `ShowAd` flag: a timed interstitial is due.
bool ShowAd(engine::Engine& engine);
/// Whether the ad unit manager exists (it may be absent).
bool AdUnitManagerPresent(engine::Engine& engine);
/// `AdmobAdsManager.Instance.IsValidSDK()`; false when the manager is absent.
bool IsValidSDK(engine::Engine& engine);
/// `AdmobAdsManager.Instance.HasInterstitialAvailable()`; false when the manager is absent.
bool HasInterstitialAvailable(engine::Engine& engine);
/// Whether the mediation layer has an interstitial ready.
bool MediationInterstitialReady(engine::Engine& engine);

/// What the stand-ins answer, per engine. Tests set these to drive the scenes' ad and failure paths.
struct ServiceStandIns {
  bool ad_unit_manager_present = false;
  bool show_ad = false;
  bool valid_sdk = false;
  bool interstitial_available = false;
  bool mediation_interstitial_ready = false;
  /// When not empty, the progression service throws an error with this message.
  std::string progression_failure;
};
ServiceStandIns& StandIns(engine::Engine& engine);

}  // namespace shell
