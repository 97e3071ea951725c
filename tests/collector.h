#pragma once
// A log collector on the loopback interface for the upload tests: it takes OpenTelemetry logs over
// HTTP (JSON) at /v1/logs and keeps the event ids of every batch it accepted. It can be told to fail
// (answer 503) or to stall (hold each request without answering until it is told otherwise; a stalled
// request is then answered 503 and counts as not received).

#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

namespace testing_support {

class Collector {
 public:
  enum class Mode { kAccept, kFail, kStall };

  Collector() {
    server_.Post("/v1/logs", [this](const httplib::Request& req, httplib::Response& res) { Take(req, res); });
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
  }
  ~Collector() {
    SetMode(Mode::kFail);  // lets stalled requests go
    server_.stop();
    thread_.join();
  }

  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/v1/logs"; }

  void SetMode(Mode m) {
    {
      std::lock_guard lock(mutex_);
      mode_ = m;
    }
    changed_.notify_all();
  }

  /// Waits (up to `seconds` of real time) until `pred` holds over the collector's state.
  template <class Pred>
  bool WaitUntil(Pred pred, double seconds = 20) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::duration<double>(seconds), [&] { return pred(*this); });
  }

  // ---- read under WaitUntil, or after the uploads are over ----
  /// How many times each event id arrived in an accepted batch.
  std::map<std::string, int> arrived;
  /// Every accepted request body, parsed.
  std::vector<nlohmann::json> bodies;
  int requests = 0;  ///< requests seen, whatever their answer
  int stalled = 0;   ///< requests held while stalling

  std::map<std::string, int> Arrived() {
    std::lock_guard lock(mutex_);
    return arrived;
  }

 private:
  void Take(const httplib::Request& req, httplib::Response& res) {
    std::unique_lock lock(mutex_);
    ++requests;
    if (mode_ == Mode::kStall) {
      ++stalled;
      changed_.notify_all();
      changed_.wait(lock, [&] { return mode_ != Mode::kStall; });
      res.status = 503;
      return;
    }
    if (mode_ == Mode::kFail) {
      res.status = 503;
      changed_.notify_all();
      return;
    }
    nlohmann::json body = nlohmann::json::parse(req.body, nullptr, false);
    if (body.is_discarded()) {
      res.status = 400;
      return;
    }
    for (auto& rl : body["resourceLogs"])
      for (auto& sl : rl["scopeLogs"])
        for (auto& rec : sl["logRecords"])
          for (auto& a : rec["attributes"])
            if (a["key"] == "event.id") ++arrived[a["value"]["stringValue"].get<std::string>()];
    bodies.push_back(std::move(body));
    res.status = 200;
    res.set_content("{}", "application/json");
    changed_.notify_all();
  }

  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable changed_;
  Mode mode_ = Mode::kAccept;
};

}  // namespace testing_support
