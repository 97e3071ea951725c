// The uploader against a collector on the loopback interface: every stored call arrives exactly once
// across a collector that fails, stalls and comes back, and across a game killed mid-upload; the
// batches are OpenTelemetry logs.

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <fstream>

#include "collector.h"
#include "engine/engine.h"
#include "services/analytics.h"
#include "services/uploader.h"
#include "shell/service_hooks.h"
#include "support.h"

// Each test points the analytics at a store in a temporary directory, makes calls, and compares
// the rows read back from that store with what the collector received. Three tests run the engine
// in this process; the kill test spawns the game as a program, so that it can die without any
// cleanup. Where rows are read back, that happens only after the engine's scope has closed or the
// game has been reaped. Waits on the collector's counters, not sleeps, decide when its mode
// changes.
extern char** environ;

namespace {

using testing_support::Collector;
using testing_support::TempDir;

// A failed read is recorded but doesn't stop the caller, which goes on with whatever rows were
// filled in.
std::vector<services::StoredEvent> StoredRows(const std::string& path) {
  std::vector<services::StoredEvent> rows;
  std::string error;
  EXPECT_TRUE(services::ReadStore(path, &rows, &error)) << error;
  return rows;
}

/// Every stored row arrived exactly once, and is marked sent.
void ExpectEachArrivedOnce(const std::vector<services::StoredEvent>& rows,
                           const std::map<std::string, int>& arrived) {
  // Equal sizes plus a match for each row rule out arrivals the store doesn't know. A row sent
  // twice leaves the size alone but raises its count to 2, which the loop catches.
  EXPECT_EQ(arrived.size(), rows.size());
  for (const auto& r : rows) {
    // The session is part of the key because one store can hold rows of several runs.
    auto it = arrived.find(r.session + "-" + std::to_string(r.id));
    ASSERT_NE(it, arrived.end()) << r.name << " never arrived";
    EXPECT_EQ(it->second, 1) << r.name;
    EXPECT_TRUE(r.sent) << r.name;
  }
}

// A short timeout and backoff let several failed attempts and retries happen within a moment.
services::UploaderConfig QuickRetries() {
  services::UploaderConfig u;
  u.batch = 5;
  u.timeout_ms = 300;
  u.backoff_min_ms = 10;
  u.backoff_max_ms = 80;
  return u;
}

TEST(Upload, EveryCallArrivesOnceAcrossACollectorThatFailsStallsAndComesBack) {
  TempDir dir;
  Collector collector;
  collector.SetMode(Collector::Mode::kFail);
  const std::string path = services::StorePath(dir.path.string());
  {
    engine::Engine engine;
    auto& analytics = services::AnalyticsOf(engine);
    services::AnalyticsConfig config;
    config.store_path = path;
    config.collector = collector.url();
    const services::UploaderConfig quick = QuickRetries();
    analytics.Start(engine, config, &quick);
    analytics.Poll(engine, true);
    for (int i = 0; i < 12; ++i) shell::LogEvent(engine, "Event" + std::to_string(i));
    // The mode was set before Start, so these three requests all met the failing collector.
    ASSERT_TRUE(collector.WaitUntil([](Collector& c) { return c.requests >= 3; }));
    collector.SetMode(Collector::Mode::kStall);
    // A second stalled request shows that the uploader gave up on the first and tried again.
    ASSERT_TRUE(collector.WaitUntil([](Collector& c) { return c.stalled >= 2; }));
    for (int i = 12; i < 20; ++i) shell::DesignEvent(engine, "Design" + std::to_string(i));
    collector.SetMode(Collector::Mode::kAccept);
    // 4 set-up rows and 20 calls.
    ASSERT_TRUE(collector.WaitUntil([](Collector& c) { return c.arrived.size() >= 24; }));
    // Three refused requests and at least one timed-out stall make 4; the second stall may still
    // be pending when the mode changes.
    EXPECT_GE(analytics.uploader()->failed(), 4u);
  }
  ExpectEachArrivedOnce(StoredRows(path), collector.Arrived());
}

TEST(Upload, TheBatchesAreOpenTelemetryLogsWithTheCallAsAttributes) {
  TempDir dir;
  Collector collector;
  const std::string path = services::StorePath(dir.path.string());
  {
    engine::Engine engine;
    auto& analytics = services::AnalyticsOf(engine);
    services::AnalyticsConfig config;
    config.store_path = path;
    config.collector = collector.url();
    analytics.Start(engine, config);
    analytics.Poll(engine, true);
    shell::ReportAdRevenue(engine, shell::AdKind::kInterstitial, 500000, "EUR", true);
    // The four set-up rows, and at least two from the single ad call.
    ASSERT_TRUE(collector.WaitUntil([](Collector& c) { return c.arrived.size() >= 6; }));
  }
  const auto rows = StoredRows(path);
  const nlohmann::json& resource = collector.bodies.at(0)["resourceLogs"][0];
  std::map<std::string, nlohmann::json> res_attrs;
  // Attributes come as a list of key and value pairs; as a map, a missing one gives null and fails
  // its comparison instead of crashing.
  for (auto& a : resource["resource"]["attributes"]) res_attrs[a["key"]] = a["value"];
  EXPECT_EQ(res_attrs["session.id"]["stringValue"], rows[0].session);
  EXPECT_EQ(res_attrs["service.name"]["stringValue"], "dental-clinic");
  // The ad impression: its service, kind, name and parameters, the numbers as numbers.
  nlohmann::json impression;
  for (auto& body : collector.bodies)
    for (auto& rec : body["resourceLogs"][0]["scopeLogs"][0]["logRecords"])
      if (rec["body"]["stringValue"] == "ad_impression") impression = rec;
  ASSERT_FALSE(impression.is_null());
  std::map<std::string, nlohmann::json> attrs;
  for (auto& a : impression["attributes"]) attrs[a["key"]] = a["value"];
  EXPECT_EQ(attrs["event.service"]["stringValue"], "event_log");
  EXPECT_EQ(attrs["event.kind"]["stringValue"], "event");
  EXPECT_EQ(attrs["event.name"]["stringValue"], "ad_impression");
  EXPECT_EQ(attrs["param.ad_format"]["stringValue"], "Admob_Interstitial");
  // 500000 millionths are 0.5, which a double holds exactly, so plain equality works.
  EXPECT_EQ(attrs["param.value"]["doubleValue"], 0.5);
  EXPECT_EQ(attrs["param.currency"]["stringValue"], "EUR");
  // The conversion throws if the field is a JSON number, so this also checks that it is a string.
  // Present-day nanoseconds have 19 digits, microseconds only 16.
  const std::string nanos = impression["timeUnixNano"];
  EXPECT_GT(nanos.size(), 18u);  // nanoseconds since 1970, as a decimal string
}

TEST(Upload, NothingIsSentWithoutACollector) {
  TempDir dir;
  engine::Engine engine;
  auto& analytics = services::AnalyticsOf(engine);
  services::AnalyticsConfig config;
  config.store_path = services::StorePath(dir.path.string());
  analytics.Start(engine, config);
  // The uploader exists only with a collector address, so callers must allow for null.
  EXPECT_EQ(analytics.uploader(), nullptr);
}

// The game as a program, with its data directory and settings.
pid_t StartGame(const std::string& data_dir, double seconds) {
  std::vector<std::string> args = {DENTAL_CLINIC_BIN, "--headless",    "--data-dir",
                                   data_dir,          "--max-seconds", std::to_string(seconds)};
  std::vector<char*> argv;
  // These pointers lead into the strings of args, which must stay unchanged until the spawn.
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  EXPECT_EQ(posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ), 0);
  return pid;
}

TEST(Upload, EveryCallArrivesOnceAcrossAGameKilledMidUpload) {
  TempDir dir;
  Collector collector;
  collector.SetMode(Collector::Mode::kStall);
  // The temporary stream closes at the end of this statement, so the settings are on disk before
  // the game starts.
  std::ofstream(dir.path / "settings.json") << "{\"analytics_url\": \"" << collector.url() << "\"}";
  const std::string path = services::StorePath(dir.path.string());

  // The first run is killed while its first batch waits for the collector's answer.
  pid_t first = StartGame(dir.path.string(), 36000);
  ASSERT_TRUE(collector.WaitUntil([](Collector& c) { return c.stalled >= 1; }));
  kill(first, SIGKILL);
  int status = 0;
  // Reaping the process first means that nothing is still writing when the store is read.
  waitpid(first, &status, 0);
  ASSERT_TRUE(WIFSIGNALED(status));
  const auto killed = StoredRows(path);
  ASSERT_GE(killed.size(), 4u) << "the calls written before the kill are kept";
  for (const auto& r : killed) EXPECT_FALSE(r.sent);

  // The next run sends them, and its own, once the collector answers.
  collector.SetMode(Collector::Mode::kAccept);
  pid_t second = StartGame(dir.path.string(), 3);
  waitpid(second, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  const auto rows = StoredRows(path);
  EXPECT_GT(rows.size(), killed.size());
  // The newest row belongs to the second run, the oldest to the killed one.
  EXPECT_NE(rows.back().session, killed.front().session);
  ExpectEachArrivedOnce(rows, collector.Arrived());
}

}  // namespace
