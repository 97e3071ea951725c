#include "shell/service_hooks.h"

#include <stdexcept>

#include "engine/engine.h"
#include "shell/debug_log.h"

namespace shell {

ServiceStandIns& StandIns(engine::Engine& engine) {
  return engine.Service<ServiceStandIns>();
}

void LogEvent(engine::Engine& engine, const std::string& name) {
  engine.trace().Emit("analytics", {{"type", std::string("named")}, {"name", name}});
}

void ProgressionEvent(engine::Engine& engine, Progression status, const std::string& stage) {
  engine.trace().Emit(
      "analytics",
      {{"type", std::string("progression")}, {"status", static_cast<int64_t>(status)}, {"stage", stage}});
  const std::string& failure = StandIns(engine).progression_failure;
  if (!failure.empty()) throw std::runtime_error(failure);
}

void GuardedProgressionEvent(engine::Engine& engine, Progression status, const std::string& stage) {
  try {
    ProgressionEvent(engine, status, stage);
  } catch (const std::exception& e) {
    DebugLog(engine, e.what());
  }
}

void DesignEvent(engine::Engine& engine, const std::string& name) {
  engine.trace().Emit("analytics", {{"type", std::string("design")}, {"name", name}});
}

namespace {
void AdCall(engine::Engine& engine, const char* call) {
  engine.trace().Emit("ads", {{"call", std::string(call)}});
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
bool IsValidSDK(engine::Engine& engine) {
  return AdUnitManagerPresent(engine) && StandIns(engine).valid_sdk;
}
bool HasInterstitialAvailable(engine::Engine& engine) {
  return AdUnitManagerPresent(engine) && StandIns(engine).interstitial_available;
}
bool MediationInterstitialReady(engine::Engine& engine) {
  return StandIns(engine).mediation_interstitial_ready;
}

}  // namespace shell
