#pragma once
// The analytics services behind the service hooks, for the whole run:
// - the event log, reached through the facade (`FirebaseInitialize.instance`): named events, the
//   custom ad events, user properties, the collection switch, consent and the login event. It is not
//   ready until its dependency check (opening the event store, on the store's worker) has delivered
//   its result on the main thread; until then every logging call is dropped, with nothing queued;
// - the progression service: progression, design and ad events, called directly;
// - the attribution service: ad revenue records.
// All three write to one event store (services/event_store.h) in the data directory, and an uploader
// sends its rows to a collector when the settings name one (services/uploader.h).

#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "services/event_store.h"

namespace engine {
class Engine;
}

namespace services {

class Uploader;
struct UploaderConfig;

/// Consent types and states as the event log numbers them.
enum class ConsentType { kAdStorage = 0, kAnalyticsStorage = 1, kAdUserData = 2, kAdPersonalization = 3 };
enum class ConsentStatus { kGranted = 0, kDenied = 1 };

/// Results of the event log's dependency check.
constexpr int kDependencyAvailable = 0;
constexpr int kDependencyUnavailableOther = 7;

/// The kinds of ad whose revenue is reported.
enum class AdFormat { kAppOpen, kInterstitial, kRewardedVideo };

/// The event log facade.
class AnalyticsFacade {
 public:
  int dependency_status = kDependencyUnavailableOther;
  bool initialized = false;
  ConsentStatus consent_status = ConsentStatus::kGranted;
  std::map<ConsentType, ConsentStatus> consent_data;
};

/// Where the services write and send, from the settings and the data directory.
struct AnalyticsConfig {
  bool enabled = true;     ///< off: nothing is recorded or sent
  std::string store_path;  ///< "" keeps the store in memory
  std::string collector;   ///< "" sends nothing
  bool family_ads = true;  ///< the ad layer's family setting (no ad personalisation signals)
  bool ios = false;        ///< the game runs on iOS (a second "paid_ad_impression")
  /// The event log's own dependency check once the store is open (none: available). Returns the status.
  std::function<int()> check_dependencies;
};

/// The analytics of one run (an engine service: made on first use, gone with the engine).
class Analytics {
 public:
  Analytics();
  ~Analytics();

  /// Opens the store and starts the dependency check, and the uploader when a collector is named. Called
  /// once, when the game starts; before it every call is dropped as by a facade that is not ready.
  void Start(engine::Engine& engine, AnalyticsConfig config, const UploaderConfig* upload = nullptr);
  /// Delivers the dependency check's result on the main thread once it has arrived (`wait`: blocks for
  /// it), and hands the store's warnings to the engine. Runs at every scene's start; the calls below
  /// never wait for it, so an event logged before it is dropped.
  void Poll(engine::Engine& engine, bool wait = false);

  // ---- the event log, through the facade ----
  void LogEvent(engine::Engine& engine, std::string_view name);
  void CustomAdEvent(engine::Engine& engine, std::string_view evt, std::string_view placement);
  /// `c` "1" grants all four consent types; any other character denies them.
  void SendConsentDetail(engine::Engine& engine, char c);

  // ---- the progression service ----
  void ProgressionEvent(engine::Engine& engine, int status, std::string_view stage);
  void DesignEvent(engine::Engine& engine, std::string_view name);
  void AdEvent(engine::Engine& engine, int action, int ad_type, std::string_view network,
               std::string_view placement);

  // ---- ad revenue: the "ad_impression" event and the attribution record ----
  /// `micros` of `currency` earned by an ad; `use_paid_event` is the ad layer's switch for the
  /// "ad_impression" event (logged only while the facade is ready). The attribution record is kept always.
  void ReportAdRevenue(engine::Engine& engine, AdFormat format, int64_t micros, std::string_view currency,
                       bool use_paid_event);

  const AnalyticsFacade& facade() const { return facade_; }
  bool ready() const { return facade_.initialized; }
  const AnalyticsConfig& config() const { return config_; }
  /// The store, or nullptr when analytics are off or not started.
  EventStore* store() { return store_.get(); }
  Uploader* uploader() { return uploader_.get(); }

 private:
  /// Queues one call in the store (the name in pieces, put together there): builds nothing on the heap.
  void Record(engine::Engine& engine, const char* service, const char* kind,
              std::initializer_list<std::string_view> name, std::span<const Param> params = {});
  void Initialise(engine::Engine& engine);

  AnalyticsConfig config_;
  AnalyticsFacade facade_;
  bool check_pending_ = false;  ///< the dependency check is running
  std::unique_ptr<EventStore> store_;
  std::unique_ptr<Uploader> uploader_;
};

/// The run's analytics.
Analytics& AnalyticsOf(engine::Engine& engine);

/// The store's file in a data directory.
std::string StorePath(const std::string& data_dir);

}  // namespace services
