/*
 * Records the run's analytics calls into one event store, tagged by service and kind, and lets an
 * uploader work from that store when a collector is set. Start opens the store, then Poll, run at
 * scene starts, picks up the result of the opening and of the dependency check and, if that is
 * good, Initialise makes the event log ready. Named events and ad impressions need that readiness,
 * while consent, progression, design, ad and attribution records need just the store. Shutdown
 * flushes the store, then drops the uploader before it.
 */
#include "services/analytics.h"

#include <chrono>

#include "engine/engine.h"
#include "engine/scene.h"
#include "services/uploader.h"
#include "shell/debug_log.h"

namespace services {

namespace {

// Seconds since the system clock's epoch, with fractions. This clock can jump when the device's
// time is set, which is why Record stores the engine's own time beside it.
double WallNow() {
  return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

const char* ConsentName(ConsentStatus s) {
  return s == ConsentStatus::kGranted ? "granted" : "denied";
}

const char* FormatName(AdFormat f) {
  switch (f) {
    case AdFormat::kAppOpen:
      return "Admob_AppOpen";
    case AdFormat::kInterstitial:
      return "Admob_Interstitial";
    case AdFormat::kRewardedVideo:
      return "Admob_RewardedVideo";
  }
  return "";
}

}  // namespace

Analytics& AnalyticsOf(engine::Engine& engine) {
  return engine.Service<Analytics>();
}

// An empty data directory gives an empty path rather than "/analytics.db", and an empty path keeps
// the store in memory.
std::string StorePath(const std::string& data_dir) {
  return data_dir.empty() ? "" : data_dir + "/analytics.db";
}

Analytics::Analytics() = default;
Analytics::~Analytics() {
  // What the run queued is written first, so that the uploader's last round can send it too.
  if (store_) store_->Flush();
  // The uploader was built on a reference to the store, so it has to go first.
  uploader_.reset();
  store_.reset();
}

void Analytics::Start(engine::Engine& engine, AnalyticsConfig config, const UploaderConfig* upload) {
  if (store_) return;  // one set-up a run
  config_ = std::move(config);
  // Leaving here keeps store_ null, and that null is what turns Poll and Record into no-ops when
  // analytics are off.
  if (!config_.enabled) return;
  // The check's result and the store's warnings reach the game on the main thread, at a scene's start.
  engine.OnSceneStarted([this](engine::Scene& scene) { Poll(scene.engine()); });
  store_ = std::make_unique<EventStore>(config_.store_path, NewSessionId());
  check_pending_ = true;
  if (!config_.collector.empty()) {
    // The caller's upload settings are copied and only their URL is replaced, so the collector
    // from the configuration wins over a URL passed in `upload`.
    UploaderConfig u = upload ? *upload : UploaderConfig{};
    u.url = config_.collector;
    uploader_ = std::make_unique<Uploader>(*store_, std::move(u));
  }
}

void Analytics::Poll(engine::Engine& engine, bool wait) {
  if (!store_) return;
  // Without `wait`, a store that is still opening is left for a later poll, so a scene start is
  // not held up. Clearing check_pending_ makes the result count once, so Initialise cannot run a
  // second time.
  if (check_pending_ && (wait || store_->status() != EventStore::Status::kOpening)) {
    const EventStore::Status status = store_->WaitOpen();
    check_pending_ = false;
    // A store that failed to open gives 7 without asking the configured check. An open store gives
    // that check's status, or 0 when none is configured.
    facade_.dependency_status = status != EventStore::Status::kOpen ? kDependencyUnavailableOther
                                : config_.check_dependencies        ? config_.check_dependencies()
                                                                    : kDependencyAvailable;
    if (facade_.dependency_status == kDependencyAvailable) {
      Initialise(engine);
    } else {
      shell::DebugLog(engine, "Could not resolve all analytics dependencies: " +
                                  std::to_string(facade_.dependency_status));
    }
  }
  // Runs on every poll, also after the dependency check is settled, because the store can raise a
  // warning later in the run.
  if (store_->has_warning()) {
    const std::string message = store_->TakeWarning();
    if (!message.empty()) {
      engine.trace().Emit("warning", {{"message", message}});
      if (engine.config().warn) engine.config().warn(message);
    }
  }
}

// These records call Record directly, since LogEvent would drop them until `initialized` is set.
// The properties and the collection switch are queued before the flag, the login event after it.
void Analytics::Initialise(engine::Engine& engine) {
  const Param personalised[] = {{"value", config_.family_ads ? "false" : "true"}};
  Record(engine, "event_log", "user_property", {"allow_personalized_ads"}, personalised);
  const Param enabled[] = {{"enabled", "true"}};
  Record(engine, "event_log", "collection", {"analytics_collection"}, enabled);
  const Param method[] = {{"value", "Google"}};
  Record(engine, "event_log", "user_property", {"sign_up_method"}, method);
  facade_.initialized = true;
  Record(engine, "event_log", "event", {"login"});
}

// The single way into the store. It tests for the store but not for readiness, so a caller that
// depends on the facade must test ready() itself.
void Analytics::Record(engine::Engine& engine, const char* service, const char* kind,
                       std::initializer_list<std::string_view> name, std::span<const Param> params) {
  if (!store_) return;
  store_->Record(service, kind, name, params, WallNow(), engine.unscaled_time());
}

void Analytics::LogEvent(engine::Engine& engine, std::string_view name) {
  if (!ready()) return;
  Record(engine, "event_log", "event", {name});
}

// The store joins the three pieces: "show" and "menu" are logged as "show_menu".
void Analytics::CustomAdEvent(engine::Engine& engine, std::string_view evt, std::string_view placement) {
  if (!ready()) return;
  Record(engine, "event_log", "event", {evt, "_", placement});
}

// Not held back by ready(): the facade's consent state changes even with no store, and the record
// is queued as soon as a store exists.
void Analytics::SendConsentDetail(engine::Engine& engine, char c) {
  const ConsentStatus status = c == '1' ? ConsentStatus::kGranted : ConsentStatus::kDenied;
  for (ConsentType type : {ConsentType::kAnalyticsStorage, ConsentType::kAdStorage, ConsentType::kAdUserData,
                           ConsentType::kAdPersonalization})
    facade_.consent_data[type] = status;
  const char* value = ConsentName(status);
  const Param params[] = {{"analytics_storage", value},
                          {"ad_storage", value},
                          {"ad_user_data", value},
                          {"ad_personalization", value}};
  facade_.consent_status = status;
  Record(engine, "event_log", "consent", {"consent"}, params);
}

// Needs no ready() test, because the progression service does not go through the facade. An event
// sent after Start but before the dependency check has finished is still recorded.
void Analytics::ProgressionEvent(engine::Engine& engine, int status, std::string_view stage) {
  const Param params[] = {{"status", double(status)}};
  Record(engine, "progression", "progression", {stage}, params);
}

void Analytics::DesignEvent(engine::Engine& engine, std::string_view name) {
  Record(engine, "progression", "design", {name});
}

void Analytics::AdEvent(engine::Engine& engine, int action, int ad_type, std::string_view network,
                        std::string_view placement) {
  const Param params[] = {{"action", double(action)},
                          {"ad_type", double(ad_type)},
                          {"network", network},
                          {"placement", placement}};
  Record(engine, "progression", "ad", {placement}, params);
}

void Analytics::ReportAdRevenue(engine::Engine& engine, AdFormat format, int64_t micros,
                                std::string_view currency, bool use_paid_event) {
  // Micros are millionths of a currency unit, so 12500 becomes 0.0125. The division is done in
  // double to keep the fraction.
  const double value = static_cast<double>(micros) / 1000000.0;
  if (use_paid_event && ready()) {
    const Param params[] = {{"ad_platform", "Admob"},
                            {"ad_source", "Simple Admob"},
                            {"ad_format", FormatName(format)},
                            {"value", value},
                            {"currency", currency}};
    Record(engine, "event_log", "event", {"ad_impression"}, params);
    // On iOS the same parameters are logged a second time under this name, so one ad yields two
    // events there.
    if (config_.ios) Record(engine, "event_log", "event", {"paid_ad_impression"}, params);
  }
  // The attribution service takes every amount in dollars, whatever the reported currency.
  const Param dollars[] = {{"amount", value}, {"currency", "USD"}};
  Record(engine, "attribution", "ad_revenue", {"admob_sdk"}, dollars);
}

}  // namespace services
