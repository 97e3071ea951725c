/*
 * Turns stored events into JSON requests and posts them from a worker thread. A write in the store
 * sets pending_ and wakes Run, which reads a batch, builds its body with OtlpLogs, sends it
 * through Post and marks the rows sent on success. pending_ and stopping_ are guarded by mutex_;
 * the deadline and the counters are atomics, read without it. The destructor sets the deadline,
 * and the worker drains the store until then.
 */
#include "services/uploader.h"

#include <chrono>
#include <map>
#include <nlohmann/json.hpp>

#include "services/http.h"

namespace services {

namespace {

using nlohmann::json;

json Attribute(const std::string& key, const json& value) {
  if (value.is_string()) return {{"key", key}, {"value", {{"stringValue", value}}}};
  return {{"key", key}, {"value", {{"doubleValue", value}}}};
}

// Goes through whole microseconds: present-day nanoseconds exceed the 2^53 up to which a double
// holds every integer, microseconds do not. 1.5 gives 1500000, then "1500000000"; a string, as
// OTLP's JSON writes 64-bit integers.
std::string UnixNanos(double seconds) {
  return std::to_string(static_cast<int64_t>(seconds * 1e6) * 1000);
}

}  // namespace

bool IsCollectorUrl(const std::string& url) {
  if (url.rfind("http://", 0) != 0 && url.rfind("https://", 0) != 0) return false;
  // unsigned char keeps bytes above 0x7f positive; as negative chars they would count as below the
  // space.
  for (unsigned char c : url)
    if (c <= ' ' || c == 0x7f) return false;
  return url.size() > (url[4] == 's' ? 8u : 7u);
}

std::string OtlpLogs(const std::vector<StoredEvent>& rows) {
  // One resource per session, in the order the sessions first appear.
  std::vector<std::string> order;
  // The map sorts by name, so order keeps the first appearance: rows of sessions B, A, B give B
  // with two records, then A.
  std::map<std::string, json> records;
  for (const StoredEvent& r : rows) {
    auto [it, fresh] = records.try_emplace(r.session, json::array());
    if (fresh) order.push_back(r.session);
    json attrs = json::array({Attribute("event.service", r.service), Attribute("event.kind", r.kind),
                              Attribute("event.name", r.name),
                              Attribute("event.id", r.session + "-" + std::to_string(r.id))});
    // With exceptions off, bad JSON yields a discarded value, which is no array, so the record
    // goes out without parameters. [["size",3]] becomes param.size with 3.
    json params = json::parse(r.params, nullptr, false);
    if (params.is_array())
      for (const json& p : params)
        if (p.is_array() && p.size() == 2 && p[0].is_string())
          attrs.push_back(Attribute("param." + p[0].get<std::string>(), p[1]));
    it->second.push_back({{"timeUnixNano", UnixNanos(r.at)},
                          {"observedTimeUnixNano", UnixNanos(r.at)},
                          {"severityNumber", 9},
                          {"severityText", "INFO"},
                          {"body", {{"stringValue", r.name}}},
                          {"attributes", attrs}});
  }
  json resource_logs = json::array();
  for (const std::string& session : order) {
    resource_logs.push_back({{"resource",
                              {{"attributes", json::array({Attribute("service.name", "dental-clinic"),
                                                           Attribute("session.id", session)})}}},
                             {"scopeLogs", json::array({{{"scope", {{"name", "dental-clinic.analytics"}}},
                                                         {"logRecords", std::move(records[session])}}})}});
  }
  return json{{"resourceLogs", resource_logs}}.dump();
}

Uploader::Uploader(EventStore& store, UploaderConfig config) : store_(store), config_(std::move(config)) {
  store_.OnWritten([this] {
    {
      std::lock_guard lock(mutex_);
      pending_ = true;
    }
    wake_.notify_one();
  });
  worker_ = std::thread([this] { Run(); });
}

Uploader::~Uploader() {
  store_.OnWritten(nullptr);
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(config_.drain_ms);
    // 0 means no deadline, hence at least 1. It is set under the same lock as stopping_, so Run
    // never sees the stop without its deadline.
    deadline_ = std::max<int64_t>(1, end.time_since_epoch().count());
  }
  wake_.notify_all();
  worker_.join();
}

bool Uploader::PastDeadline() const {
  const int64_t deadline = deadline_.load();
  return deadline != 0 && std::chrono::steady_clock::now().time_since_epoch().count() >= deadline;
}

bool Uploader::Post(const std::string& body) {
  HttpPost post;
  post.url = config_.url;
  post.body = &body;
  post.timeout_ms = config_.timeout_ms;
  post.cancel = [](void* self) { return static_cast<Uploader*>(self)->PastDeadline(); };
  post.context = this;
  const long status = PostJson(post);
  return status >= 200 && status < 300;
}

void Uploader::Run() {
  LowerThreadPriority();
  int backoff = config_.backoff_min_ms;
  for (;;) {
    bool stopping;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [&] { return pending_ || stopping_; });
      // Cleared before the store is read: a row written during the read sets it again, and the
      // next pass finds it.
      pending_ = false;
      stopping = stopping_;
    }
    if (stopping && PastDeadline()) return;
    std::vector<StoredEvent> rows = store_.Unsent(config_.batch);
    if (rows.empty()) {
      if (stopping) return;
      continue;
    }
    busy_ = true;
    const bool ok = Post(OtlpLogs(rows));
    busy_ = false;
    if (ok) {
      std::vector<int64_t> ids;
      for (const StoredEvent& r : rows) ids.push_back(r.id);
      store_.MarkSent(ids);
      ++accepted_;
      backoff = config_.backoff_min_ms;
      std::lock_guard lock(mutex_);
      pending_ = true;  // there may be more
      continue;
    }
    ++failed_;
    std::unique_lock lock(mutex_);
    if (stopping_) return;  // the collector is away: the rows wait for the next run
    // Only a stop ends the back-off early; new rows do not. With the default settings the waits
    // are 1000, 2000, 4000 and so on to 32000, then 60000.
    wake_.wait_for(lock, std::chrono::milliseconds(backoff), [&] { return stopping_; });
    backoff = std::min(backoff * 2, config_.backoff_max_ms);
    pending_ = true;
  }
}

}  // namespace services
