/*
 * Passes analytics calls on in two steps: a trace record, built only while a trace is active, then
 * the same event to the engine's analytics service. Ad calls end at the trace, and ad queries
 * answer from the one ServiceStandIns object the engine holds, so a value set there shows in later
 * queries. A progression event can throw by way of that object too, and the guarded variant turns
 * the exception into a debug log line.
 */
#include "shell/service_hooks.h"

#include <algorithm>
#include <stdexcept>

#include "engine/engine.h"
#include "services/analytics.h"
#include "shell/debug_log.h"

namespace shell {

// Adds up the sizes first to choose the buffer: 64 bytes still fit in short_, 65 go to long_.
// "GamePlay_", "Pinguin" and "_Start" make 9 + 7 + 6 = 22 bytes and stay short. No terminator is
// written, so size_ alone marks the end. The resulting view points into this object and must not
// outlive it.
EventName::EventName(std::initializer_list<std::string_view> pieces) {
  for (std::string_view p : pieces) size_ += p.size();
  if (size_ > kShort) {
    for (std::string_view p : pieces) long_.append(p);
    return;
  }
  char* at = short_;
  for (std::string_view p : pieces) at = std::copy(p.begin(), p.end(), at);
}

ServiceStandIns& StandIns(engine::Engine& engine) {
  return engine.Service<ServiceStandIns>();
}

void LogEvent(engine::Engine& engine, std::string_view name) {
  if (engine.trace().active())
    engine.trace().Emit("analytics", {{"type", std::string("named")}, {"name", std::string(name)}});
  services::AnalyticsOf(engine).LogEvent(engine, name);
}

void ProgressionEvent(engine::Engine& engine, Progression status, std::string_view stage) {
  if (engine.trace().active())
    engine.trace().Emit("analytics", {{"type", std::string("progression")},
                                      {"status", static_cast<int64_t>(status)},
                                      {"stage", std::string(stage)}});
  // The event is handed over before the failure text is looked at, so a call that throws below has
  // already been traced and passed on.
  services::AnalyticsOf(engine).ProgressionEvent(engine, static_cast<int>(status), stage);
  const std::string& failure = StandIns(engine).progression_failure;
  if (!failure.empty()) throw std::runtime_error(failure);
}

void GuardedProgressionEvent(engine::Engine& engine, Progression status, std::string_view stage) {
  try {
    ProgressionEvent(engine, status, stage);
  } catch (const std::exception& e) {
    DebugLog(engine, e.what());
  }
}

void DesignEvent(engine::Engine& engine, std::string_view name) {
  if (engine.trace().active())
    engine.trace().Emit("analytics", {{"type", std::string("design")}, {"name", std::string(name)}});
  services::AnalyticsOf(engine).DesignEvent(engine, name);
}

// The trace gets one joined name of type "named", the same shape LogEvent writes, while the
// service gets the two parts separately.
void CustomAdEvent(engine::Engine& engine, std::string_view evt, std::string_view placement) {
  if (engine.trace().active())
    engine.trace().Emit("analytics", {{"type", std::string("named")},
                                      {"name", std::string(evt) + "_" + std::string(placement)}});
  services::AnalyticsOf(engine).CustomAdEvent(engine, evt, placement);
}

void AdEvent(engine::Engine& engine, int action, int ad_type, std::string_view network,
             std::string_view placement) {
  if (engine.trace().active())
    engine.trace().Emit("analytics", {{"type", std::string("ad")},
                                      {"action", int64_t{action}},
                                      {"ad_type", int64_t{ad_type}},
                                      {"network", std::string(network)},
                                      {"placement", std::string(placement)}});
  services::AnalyticsOf(engine).AdEvent(engine, action, ad_type, network, placement);
}

// The trace reduces the character to a flag that is true for '1' alone; the service receives the
// character itself.
void SendConsentDetail(engine::Engine& engine, char ad_personalization) {
  if (engine.trace().active())
    engine.trace().Emit("analytics",
                        {{"type", std::string("consent")}, {"granted", ad_personalization == '1'}});
  services::AnalyticsOf(engine).SendConsentDetail(engine, ad_personalization);
}

void ReportAdRevenue(engine::Engine& engine, AdKind kind, int64_t micros, std::string_view currency,
                     bool use_paid_event) {
  if (engine.trace().active())
    engine.trace().Emit(
        "analytics",
        {{"type", std::string("ad_revenue")}, {"micros", micros}, {"currency", std::string(currency)}});
  // Rewarded video is the fallback of this chain, so a kind added to AdKind would be reported as
  // rewarded video until it gets a case here.
  const services::AdFormat format = kind == AdKind::kAppOpen        ? services::AdFormat::kAppOpen
                                    : kind == AdKind::kInterstitial ? services::AdFormat::kInterstitial
                                                                    : services::AdFormat::kRewardedVideo;
  services::AnalyticsOf(engine).ReportAdRevenue(engine, format, micros, currency, use_paid_event);
}

namespace {
void AdCall(engine::Engine& engine, const char* call) {
  if (engine.trace().active()) engine.trace().Emit("ads", {{"call", std::string(call)}});
}
}  // namespace

void ShowBannerAll(engine::Engine& engine) {
  AdCall(engine, "ShowBannerAll");
}
void HideBannerAll(engine::Engine& engine) {
  AdCall(engine, "HideBannerAll");
}
void ShowBigBannnerAll(engine::Engine& engine) {
  AdCall(engine, "ShowBigBannnerAll");
}
void HideBigBannnerAll(engine::Engine& engine) {
  AdCall(engine, "HideBigBannnerAll");
}

bool ShowAd(engine::Engine& engine) {
  return StandIns(engine).show_ad;
}
bool AdUnitManagerPresent(engine::Engine& engine) {
  return StandIns(engine).ad_unit_manager_present;
}
// Needs both flags: valid_sdk set without ad_unit_manager_present still answers false.
bool IsValidSDK(engine::Engine& engine) {
  return AdUnitManagerPresent(engine) && StandIns(engine).valid_sdk;
}
bool HasInterstitialAvailable(engine::Engine& engine) {
  return AdUnitManagerPresent(engine) && StandIns(engine).interstitial_available;
}
// Unlike HasInterstitialAvailable, this does not depend on the ad unit manager being present.
bool MediationInterstitialReady(engine::Engine& engine) {
  return StandIns(engine).mediation_interstitial_ready;
}

}  // namespace shell
