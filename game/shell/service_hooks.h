#pragma once
// The calls through which every scene reaches analytics and ads. Every call writes its record to the
// trace ("analytics" and "ads"). Analytics calls go on to the run's analytics services
// (services/analytics.h: an event store in the data directory, and a collector when one is set). The ad
// calls still reach stand-ins that deliver nothing: `ShowAd` is false, there is no ad unit manager and no
// interstitial is ready.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace engine {
class Engine;
}

namespace shell {

/// Status of a progression event.
enum class Progression { kStart = 1, kComplete = 2 };

// ---- analytics ----
/// An event's name put together from pieces in a buffer of its own (a longer one on the heap), so that
/// naming an event after its patient builds no string: `LogEvent(e, EventName("GamePlay_", name, "_Start"))`.
class EventName {
 public:
  EventName(std::initializer_list<std::string_view> pieces);
  EventName(const EventName&) = delete;
  EventName& operator=(const EventName&) = delete;
  operator std::string_view() const {  // NOLINT(google-explicit-constructor): it is a name
    return long_.empty() ? std::string_view(short_, size_) : std::string_view(long_);
  }

 private:
  static constexpr size_t kShort = 64;
  char short_[kShort];
  size_t size_ = 0;
  std::string long_;
};

/// A named event through the analytics facade (`FirebaseInitialize.instance.LogEvent`). Unguarded.
void LogEvent(engine::Engine& engine, std::string_view name);
/// A progression event through the progression analytics service. May throw; scenes call
/// GuardedProgressionEvent.
void ProgressionEvent(engine::Engine& engine, Progression status, std::string_view stage);
/// The progression event as every call site sends it: an exception is caught, its message written to the
/// debug log, and the caller goes on.
void GuardedProgressionEvent(engine::Engine& engine, Progression status, std::string_view stage);
/// A design event through the progression analytics service. Unguarded.
void DesignEvent(engine::Engine& engine, std::string_view name);
/// An event named `evt` + "_" + `placement` through the facade (`CustomAdEvent`). Unguarded.
void CustomAdEvent(engine::Engine& engine, std::string_view evt, std::string_view placement);
/// An ad event through the progression analytics service: action (clicked 1, show 2, failed show 3,
/// request 5, loaded 6), ad type (rewarded video 2, interstitial 4), network name and placement.
void AdEvent(engine::Engine& engine, int action, int ad_type, std::string_view network,
             std::string_view placement);
/// The consent report (`SendFirebaseConsentDetail`): "1" grants all four consent types, any other
/// character denies them.
void SendConsentDetail(engine::Engine& engine, char ad_personalization);
/// The kinds of ad that report revenue.
enum class AdKind { kAppOpen, kInterstitial, kRewardedVideo };
/// Money an ad earned, in micro-units of `currency`: the "ad_impression" event when `use_paid_event` is
/// on and the facade is ready, and the attribution record always.
void ReportAdRevenue(engine::Engine& engine, AdKind kind, int64_t micros, std::string_view currency,
                     bool use_paid_event);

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
