// What the analytics cost the main thread.
//
//   analytics_bench [CALLS=100000] [RUNS=3]
//
// 1. The cost of one call through the service hooks (a named event, a design event, an ad revenue
//    report), timed one by one: the mean, the 99th percentile and the heaviest, with the trace record
//    alone (analytics off: what the hooks cost before they had a store), with the event store, and
//    with the store while the uploader sends to a collector on the loopback interface.
// 2. The penguin's treatment played by the autoplay player, its frames timed: analytics off, and with
//    the store and an upload running all along (a collector that takes 20 ms to answer each batch of
//    200 rows, with 20000 rows waiting when the treatment starts). Median, 99th percentile and heaviest
//    frame (scene loads excluded).

#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "autoplay/autoplay.h"
#include "engine/engine.h"
#include "engine/scene.h"
#include "game.h"
#include "services/analytics.h"
#include "services/uploader.h"
#include "shell/service_hooks.h"

namespace {

using Clock = std::chrono::steady_clock;

double Us(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double, std::micro>(b - a).count();
}

struct Stats {
  double mean = 0, median = 0, p99 = 0, max = 0;
};

Stats Of(std::vector<double> v) {
  Stats s;
  if (v.empty()) return s;
  for (double x : v) s.mean += x;
  s.mean /= double(v.size());
  std::sort(v.begin(), v.end());
  s.median = v[v.size() / 2];
  s.p99 = v[std::min(v.size() - 1, v.size() * 99 / 100)];
  s.max = v.back();
  return s;
}

/// A collector on the loopback interface that takes `delay_ms` over each batch.
class Collector {
 public:
  explicit Collector(int delay_ms) {
    server_.Post("/v1/logs", [delay_ms](const httplib::Request&, httplib::Response& res) {
      std::this_thread::sleep_for(std::chrono::milliseconds(delay_ms));
      res.status = 200;
    });
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
  }
  ~Collector() {
    server_.stop();
    thread_.join();
  }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/v1/logs"; }

 private:
  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
};

enum class Mode { kTraceOnly, kStore, kUpload };
const char* Name(Mode m) {
  return m == Mode::kTraceOnly ? "trace only (analytics off)"
         : m == Mode::kStore   ? "event store"
                               : "store + upload";
}

struct Setup {
  std::filesystem::path dir;
  std::unique_ptr<Collector> collector;
  std::unique_ptr<engine::Engine> engine;

  Setup(Mode mode, int delay_ms, bool with_game) {
    dir = std::filesystem::temp_directory_path() / ("analytics_bench_" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    if (mode == Mode::kUpload) collector = std::make_unique<Collector>(delay_ms);
    engine::EngineConfig config;
    config.assets_dir = std::string(DENTAL_SOURCE_DIR) + "/assets";
    engine = std::make_unique<engine::Engine>(config);
    engine->trace().SetKeep(false);
    if (with_game) game::RegisterGame(*engine, DENTAL_SOURCE_DIR);
    services::AnalyticsConfig a;
    a.enabled = mode != Mode::kTraceOnly;
    a.store_path = services::StorePath(dir.string());
    if (collector) a.collector = collector->url();
    auto& analytics = services::AnalyticsOf(*engine);
    analytics.Start(*engine, a);
    analytics.Poll(*engine, true);
  }
  ~Setup() {
    engine.reset();  // the store writes what is queued and the uploader stops
    collector.reset();
    std::filesystem::remove_all(dir);
  }
};

void CallCost(int calls, bool spaced) {
  std::printf("cost of one call on the main thread (%d calls of each kind, timed one by one, %s), us:\n",
              calls, spaced ? "0.5 ms apart" : "back to back");
  std::printf("  %-28s %-14s %7s %7s %7s %8s\n", "", "call", "mean", "median", "p99", "max");
  for (Mode mode : {Mode::kTraceOnly, Mode::kStore, Mode::kUpload}) {
    Setup s(mode, 0, false);
    engine::Engine& e = *s.engine;
    std::vector<double> named, design, revenue;
    named.reserve(calls);
    design.reserve(calls);
    revenue.reserve(calls);
    const std::string names[] = {"Selection_Pinguin_Selected", "GamePlay_Pinguin_Start",
                                 "Talking_Panda_Skip"};
    for (int i = 0; i < calls; ++i) {
      if (spaced) {
        // As in play: a call now and then, the store's worker asleep in between.
        const auto until = Clock::now() + std::chrono::microseconds(500);
        while (Clock::now() < until) {
        }
      }
      auto t0 = Clock::now();
      shell::LogEvent(e, names[i % 3]);
      auto t1 = Clock::now();
      shell::DesignEvent(e, "PinguinFirstToolComplete");
      auto t2 = Clock::now();
      shell::ReportAdRevenue(e, shell::AdKind::kInterstitial, 1250 + i, "EUR", true);
      auto t3 = Clock::now();
      named.push_back(Us(t0, t1));
      design.push_back(Us(t1, t2));
      revenue.push_back(Us(t2, t3));
    }
    auto& analytics = services::AnalyticsOf(e);
    if (analytics.store()) analytics.store()->Flush();
    for (auto [label, v] : {std::pair{"named event", &named}, std::pair{"design event", &design},
                            std::pair{"ad revenue", &revenue}}) {
      Stats st = Of(*v);
      std::printf("  %-28s %-14s %7.3f %7.3f %7.3f %8.1f\n", Name(mode), label, st.mean, st.median, st.p99,
                  st.max);
    }
  }
}

Stats Road(Mode mode) {
  Setup s(mode, 20, true);
  engine::Engine& e = *s.engine;
  auto& analytics = services::AnalyticsOf(e);
  if (mode == Mode::kUpload) {
    // Rows waiting to go, so the upload runs through the whole treatment.
    for (int i = 0; i < 20000; ++i) shell::DesignEvent(e, "Backlog");
    analytics.store()->Flush();
  }
  e.LoadScene("GamePlay Pinguin");
  autoplay::Autoplay player(e, {});
  std::vector<double> frames;
  uint32_t serial = e.scene()->serial();
  int busy_frames = 0;
  while (player.Tick()) {
    const auto t0 = Clock::now();
    e.Step(1.0 / 60);
    const double us = Us(t0, Clock::now());
    if (e.scene()->serial() == serial) frames.push_back(us);
    serial = e.scene()->serial();
    if (analytics.uploader() && analytics.uploader()->busy()) ++busy_frames;
  }
  if (mode == Mode::kUpload)
    std::printf("    (a request was on its way in %d of %zu frames; %llu batches accepted)\n", busy_frames,
                frames.size(), static_cast<unsigned long long>(analytics.uploader()->accepted()));
  return Of(frames);
}

}  // namespace

int main(int argc, char** argv) {
  const int calls = argc > 1 ? std::atoi(argv[1]) : 100000;
  const int runs = argc > 2 ? std::atoi(argv[2]) : 3;
  if (calls < 1 || runs < 1) {
    std::fprintf(stderr, "usage: analytics_bench [CALLS>=1] [RUNS>=1]\n");
    return 2;
  }
  CallCost(calls, false);
  CallCost(std::min(calls, 5000), true);
  std::printf("frames of the penguin's treatment played by the autoplay player, us:\n");
  // Taken in turns, so that what else the machine does falls on both alike.
  for (int r = 0; r < runs; ++r) {
    for (Mode mode : {Mode::kTraceOnly, Mode::kUpload}) {
      Stats st = Road(mode);
      std::printf("  %-28s run %d: median %6.1f  p99 %6.1f  heaviest %7.1f\n", Name(mode), r + 1, st.median,
                  st.p99, st.max);
    }
  }
  return 0;
}
