#pragma once
// The uploader: sends the store's rows to a collector over HTTP from a worker thread, in batches, as
// OpenTelemetry logs (OTLP over HTTP, JSON encoding): one log record per call, with the call's service,
// kind, name, parameters and a stable id as attributes and the session as a resource attribute. A row
// is marked sent only when the collector answers 2xx; any other answer, a refused connection or a
// time-out is tried again after a back-off that doubles up to its ceiling. Nothing else leaves the
// machine: without a collector there is no uploader.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "services/event_store.h"

namespace services {

struct UploaderConfig {
  std::string url;  ///< the collector's OTLP logs endpoint (http or https), e.g. http://host:4318/v1/logs
  int batch = 200;  ///< rows per request
  int timeout_ms = 10000;
  int backoff_min_ms = 1000;
  int backoff_max_ms = 60000;
  /// At the end of the run, how long the uploader may go on sending what is left.
  int drain_ms = 2000;
};

/// The request body for `rows`: an OTLP ExportLogsServiceRequest in JSON.
std::string OtlpLogs(const std::vector<StoredEvent>& rows);

/// True for an http or https address without spaces or control characters.
bool IsCollectorUrl(const std::string& url);

class Uploader {
 public:
  Uploader(EventStore& store, UploaderConfig config);
  /// Sends what is left for up to drain_ms, then stops (a request in flight is cut off).
  ~Uploader();
  Uploader(const Uploader&) = delete;
  Uploader& operator=(const Uploader&) = delete;

  /// Requests that got a 2xx answer, and those that did not (for tests and the report).
  uint64_t accepted() const { return accepted_.load(); }
  uint64_t failed() const { return failed_.load(); }
  /// True while a request is on its way.
  bool busy() const { return busy_.load(); }

 private:
  void Run();
  /// One request; true on a 2xx answer.
  bool Post(const std::string& body);
  bool PastDeadline() const;

  EventStore& store_;
  UploaderConfig config_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool pending_ = true;  ///< the store may hold unsent rows
  bool stopping_ = false;
  /// Steady-clock ticks after which a request in flight is cut off (0: none).
  std::atomic<int64_t> deadline_{0};
  std::atomic<uint64_t> accepted_{0}, failed_{0};
  std::atomic<bool> busy_{false};
  std::thread worker_;
};

}  // namespace services
