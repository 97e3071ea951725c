// The analytics services: the facade's set-up and readiness, the consent report, the custom ad event,
// the ad revenue report, the analytics switch, and a damaged or locked store file.

#include "services/analytics.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "autoplay/autoplay.h"
#include "engine/engine.h"
#include "game_support.h"
#include "report.h"
#include "shell/service_hooks.h"
#include "shell/settings.h"
#include "support.h"

namespace {

using services::Analytics;
using services::AnalyticsConfig;
using services::StoredEvent;
using testing_support::TempDir;

// A run of the engine with analytics started but not yet polled, so each test decides when the
// facade becomes ready. The order of the members matters: Config() reads dir while engine is being
// built, and the reverse order of destruction ends the engine while dir still exists.
struct GameRun {
  TempDir dir{"analytics"};
  engine::Engine engine;
  Analytics& analytics;

  explicit GameRun(AnalyticsConfig config = {}, bool in_memory = false)
      : engine(Config()), analytics(services::AnalyticsOf(engine)) {
    // The trace has to keep its records, because Warnings() and several tests read them back long
    // after the calls that made them.
    engine.trace().SetKeep(true);
    // A path set by the test wins over the default one. The damaged and locked file tests rely on
    // this to prepare the file before the store opens it.
    if (!in_memory && config.store_path.empty()) config.store_path = services::StorePath(dir.path.string());
    analytics.Start(engine, config);
  }
  engine::EngineConfig Config() {
    engine::EngineConfig c;
    c.data_dir = dir.path.string();
    return c;
  }
  /// What the store holds once everything queued is written.
  std::vector<StoredEvent> Rows() {
    // Reads the file back by its path rather than asking the running store, so writes still in the
    // queue would be missed without the flush. With analytics switched off there is no store and
    // the result is empty. The check is an EXPECT because ASSERT cannot be used in a function that
    // returns a value.
    std::vector<StoredEvent> rows;
    if (!analytics.store()) return rows;
    analytics.store()->Flush();
    std::string error;
    EXPECT_TRUE(services::ReadStore(analytics.store()->path(), &rows, &error)) << error;
    return rows;
  }
  std::vector<std::string> Names(const std::string& kind = "event") {
    std::vector<std::string> names;
    for (const StoredEvent& r : Rows())
      if (r.kind == kind) names.push_back(r.name);
    return names;
  }
  int Warnings() {
    int n = 0;
    for (const auto& e : engine.trace().events())
      if (e.kind == "warning") ++n;
    return n;
  }
};

// Separates what is traced from what is stored. The two calls made before the check's result
// arrives leave no row, and the two made afterwards do. Becoming ready writes four rows of its
// own, from the personalised ads property to the login event, which is why other tests start
// reading at index 4.
TEST(AnalyticsFacade, DropsWhatIsLoggedBeforeItIsReadyAndSetsUpInOrder) {
  GameRun run;
  shell::LogEvent(run.engine, "Game_Start");  // the check's result has not been delivered yet
  shell::CustomAdEvent(run.engine, "interstitial", "home");
  EXPECT_FALSE(run.analytics.ready());
  // Waiting makes the result of the dependency check arrive within this call, so the assertion on
  // readiness does not depend on timing.
  run.analytics.Poll(run.engine, /*wait=*/true);
  ASSERT_TRUE(run.analytics.ready());
  EXPECT_EQ(run.analytics.facade().dependency_status, services::kDependencyAvailable);
  shell::LogEvent(run.engine, "Game_Start");
  shell::CustomAdEvent(run.engine, "interstitial", "");

  std::vector<std::string> got;
  for (const StoredEvent& r : run.Rows()) got.push_back(r.kind + ":" + r.name + ":" + r.params);
  EXPECT_EQ(got, (std::vector<std::string>{
                     "user_property:allow_personalized_ads:[[\"value\",\"false\"]]",
                     "collection:analytics_collection:[[\"enabled\",\"true\"]]",
                     "user_property:sign_up_method:[[\"value\",\"Google\"]]",
                     "event:login:[]",
                     "event:Game_Start:[]",
                     "event:interstitial_:[]",
                 }));
  // The trace keeps one record per call, ready or not.
  int named = 0;
  for (const auto& e : run.engine.trace().events())
    if (e.kind == "analytics" && e.Text("type") == "named") ++named;
  // Two calls before readiness and two after it make four, while the store holds only the last
  // two.
  EXPECT_EQ(named, 4);
}

// The personalised ads property is the first row of the set-up, hence index 0. The default
// configuration gives "false" there, as the set-up test above expects.
TEST(AnalyticsFacade, PersonalisedAdsAreAllowedOnlyWithoutFamilyAds) {
  AnalyticsConfig config;
  config.family_ads = false;
  GameRun run(config);
  run.analytics.Poll(run.engine, true);
  EXPECT_EQ(run.Rows().at(0).params, "[[\"value\",\"true\"]]");
}

TEST(AnalyticsFacade, AFailedDependencyCheckKeepsItNotReadyButTheOtherServicesRecord) {
  AnalyticsConfig config;
  // A status different from kDependencyAvailable. The facade then writes none of its set-up rows
  // and LogEvent leaves no row, so the expected list begins directly with the design event.
  config.check_dependencies = [] { return 2; };
  GameRun run(config);
  run.analytics.Poll(run.engine, true);
  EXPECT_FALSE(run.analytics.ready());
  EXPECT_EQ(run.analytics.facade().dependency_status, 2);
  shell::LogEvent(run.engine, "Game_Start");
  shell::DesignEvent(run.engine, "PinguinFirstToolStart");
  shell::GuardedProgressionEvent(run.engine, shell::Progression::kStart, "MainMenu");
  shell::AdEvent(run.engine, 2, 4, "admob", "home");
  // The paid event is on, but the event log cannot take it: only the attribution record is kept.
  shell::ReportAdRevenue(run.engine, shell::AdKind::kInterstitial, 2500000, "EUR", /*use_paid_event=*/true);
  // The service is part of each string here because the test is about which service still records.
  // The revenue amount arrives in millionths: 2500000 is stored as 2.5.
  std::vector<std::string> got;
  for (const StoredEvent& r : run.Rows())
    got.push_back(r.service + ":" + r.kind + ":" + r.name + ":" + r.params);
  EXPECT_EQ(got, (std::vector<std::string>{
                     "progression:design:PinguinFirstToolStart:[]",
                     "progression:progression:MainMenu:[[\"status\",1.0]]",
                     "progression:ad:home:[[\"action\",2.0],[\"ad_type\",4.0],[\"network\",\"admob\"],"
                     "[\"placement\",\"home\"]]",
                     "attribution:ad_revenue:admob_sdk:[[\"amount\",2.5],[\"currency\",\"USD\"]]",
                 }));
  bool logged = false;
  for (const auto& e : run.engine.trace().events())
    if (e.kind == "log" && e.Text("text").find("2") != std::string::npos) logged = true;
  EXPECT_TRUE(logged) << "the failed check names its status in the debug log";
}

// Each case gets a fresh run, so its rows start again from the four set-up rows. With the paid
// event on, the impression comes first and the attribution record second; with it off, only the
// attribution record follows. The amount 1234567 is in millionths and becomes 1.234567 in both.
TEST(AnalyticsFacade, AdRevenueLogsTheImpressionWithItsFiveParameters) {
  struct Case {
    shell::AdKind kind;
    bool use_paid_event;
    const char* format;  ///< "" : no impression event
  };
  // The last two cases differ only in the flag, which shows that the flag and not the kind of ad
  // decides whether an impression is logged.
  for (const Case& c : {Case{shell::AdKind::kAppOpen, true, "Admob_AppOpen"},
                        Case{shell::AdKind::kInterstitial, true, "Admob_Interstitial"},
                        Case{shell::AdKind::kRewardedVideo, true, "Admob_RewardedVideo"},
                        Case{shell::AdKind::kRewardedVideo, false, ""}}) {
    GameRun run;
    run.analytics.Poll(run.engine, true);
    shell::ReportAdRevenue(run.engine, c.kind, 1234567, "EUR", c.use_paid_event);
    std::vector<StoredEvent> rows = run.Rows();
    std::vector<std::string> got;
    for (size_t i = 4; i < rows.size(); ++i) got.push_back(rows[i].name + ":" + rows[i].params);
    std::vector<std::string> want;
    if (*c.format)
      want.push_back(
          std::string("ad_impression:[[\"ad_platform\",\"Admob\"],[\"ad_source\",\"Simple Admob\"],"
                      "[\"ad_format\",\"") +
          c.format + "\"],[\"value\",1.234567],[\"currency\",\"EUR\"]]");
    want.push_back("admob_sdk:[[\"amount\",1.234567],[\"currency\",\"USD\"]]");
    EXPECT_EQ(got, want) << c.format;
  }
}

TEST(AnalyticsFacade, ConsentIsGrantedOnlyByTheCharacterOne) {
  // Anything but '1' counts as a refusal, including a digit such as '2' and a letter that could be
  // taken for yes.
  for (char c : {'1', '0', 'y', ' ', '2'}) {
    GameRun run;  // not ready: the consent report does not wait for it
    shell::SendConsentDetail(run.engine, c);
    const auto want = c == '1' ? services::ConsentStatus::kGranted : services::ConsentStatus::kDenied;
    const char* word = c == '1' ? "granted" : "denied";
    EXPECT_EQ(run.analytics.facade().consent_status, want) << c;
    // The size is asserted first, since the loop below would pass on an empty map without checking
    // anything.
    ASSERT_EQ(run.analytics.facade().consent_data.size(), 4u) << c;
    for (auto& [type, status] : run.analytics.facade().consent_data) EXPECT_EQ(status, want) << c;
    std::vector<StoredEvent> rows = run.Rows();
    // The run was never polled, so there are no set-up rows and the report stands alone: one row
    // that carries all four consent types.
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].params, std::string("[[\"analytics_storage\",\"") + word + "\"],[\"ad_storage\",\"" +
                                  word + "\"],[\"ad_user_data\",\"" + word +
                                  "\"],[\"ad_personalization\",\"" + word + "\"]]")
        << c;
  }
}

TEST(AnalyticsStore, OffRecordsNothingAndWritesNoFile) {
  AnalyticsConfig config;
  config.enabled = false;
  GameRun run(config);
  run.analytics.Poll(run.engine, true);
  shell::LogEvent(run.engine, "Game_Start");
  shell::DesignEvent(run.engine, "SelectionBack");
  EXPECT_EQ(run.analytics.store(), nullptr);
  // The file name is spelled out here, so it has to stay the same as the one StorePath gives; with
  // another name this check would pass whatever was written.
  EXPECT_FALSE(std::filesystem::exists(run.dir.path / "analytics.db"));
}

// Each pass writes five rows, the four of the set-up and one named event, so two passes make ten
// and the named events sit at index 4 and 9. The second run must add to the file under a new
// session and leave the first run's rows as they were.
TEST(AnalyticsStore, EveryCallIsKeptAcrossRunsWithItsSession) {
  TempDir dir;
  const std::string path = services::StorePath(dir.path.string());
  std::string first;
  for (int n = 0; n < 2; ++n) {
    // The engine lives for one pass only. Nothing here calls Flush, so the rows read after the
    // loop also show that ending a run writes out what was still queued.
    engine::Engine engine;
    auto& a = services::AnalyticsOf(engine);
    AnalyticsConfig config;
    config.store_path = path;
    a.Start(engine, config);
    a.Poll(engine, true);
    shell::LogEvent(engine, "Run" + std::to_string(n));
    if (n == 0)
      first = a.store()->session();
    else
      EXPECT_NE(a.store()->session(), first);
  }
  std::vector<StoredEvent> rows;
  std::string error;
  ASSERT_TRUE(services::ReadStore(path, &rows, &error)) << error;
  ASSERT_EQ(rows.size(), 10u);
  EXPECT_EQ(rows[4].name, "Run0");
  EXPECT_EQ(rows[4].session, first);
  EXPECT_EQ(rows[9].name, "Run1");
  EXPECT_NE(rows[9].session, first);
  // The value is in seconds since 1970, and 1.7e9 falls in November 2023. A time counted from the
  // start of the run would be far smaller.
  EXPECT_GT(rows[9].at, 1.7e9);  // a moment of the wall clock
}

TEST(AnalyticsStore, ADamagedFileIsKeptAsideWithOneWarningAndANewStoreStarts) {
  TempDir dir;
  const std::string path = services::StorePath(dir.path.string());
  // The text lacks the header an SQLite file begins with, so it cannot be opened as a database.
  // The stream is a temporary and closes at the end of this statement, which puts the content on
  // disk before the run starts.
  std::ofstream(path) << "this is not a database, but it is somebody's file: keep it\n"
                      << std::string(5000, 'x');
  AnalyticsConfig config;
  config.store_path = path;
  GameRun run(config);
  run.analytics.Poll(run.engine, true);
  EXPECT_TRUE(run.analytics.ready());
  shell::LogEvent(run.engine, "Game_Start");
  EXPECT_EQ(run.Names().back(), "Game_Start");
  // One more poll before counting, so that a warning repeated on later polls would show up as a
  // second one.
  run.analytics.Poll(run.engine);
  EXPECT_EQ(run.Warnings(), 1);
  // The old content is expected under the same path with ".damaged" added, and its first line
  // shows that it was moved aside rather than overwritten.
  std::ifstream kept(path + ".damaged");
  std::string line;
  std::getline(kept, line);
  EXPECT_EQ(line, "this is not a database, but it is somebody's file: keep it");
}

TEST(AnalyticsStore, AFileLockedByAnotherProgramGivesOneWarningAndTheGamePlaysOn) {
  TempDir dir;
  const std::string path = services::StorePath(dir.path.string());
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &other), SQLITE_OK);
  // SQLite does not lock a file just by opening it. Creating the table makes it a real database,
  // and BEGIN EXCLUSIVE then takes the lock and holds it until the COMMIT at the end of the test.
  ASSERT_EQ(sqlite3_exec(other, "PRAGMA locking_mode=EXCLUSIVE; CREATE TABLE t(x); BEGIN EXCLUSIVE;", nullptr,
                         nullptr, nullptr),
            SQLITE_OK);
  {
    AnalyticsConfig config;
    config.store_path = path;
    // The run sits in an inner scope so that it also ends while the file is still locked; shutting
    // down must cope with the lock too.
    GameRun run(config);
    run.analytics.Poll(run.engine, true);
    EXPECT_FALSE(run.analytics.ready());
    // Three rounds of logging and polling against the locked file must not add to the single
    // warning.
    for (int i = 0; i < 3; ++i) {
      shell::LogEvent(run.engine, "Game_Start");
      shell::DesignEvent(run.engine, "SelectionBack");
      run.analytics.Poll(run.engine);
    }
    EXPECT_EQ(run.Warnings(), 1);
  }
  sqlite3_exec(other, "COMMIT;", nullptr, nullptr, nullptr);
  sqlite3_close(other);
}

}  // namespace

namespace {

// Time played comes from a session's last run_time: 150 gives 2 min 30 s, and 3725 gives 1 h 02
// min with the seconds dropped. The total is taken from the sum, 3875 s, hence 1 h 04 min. A
// patient counts on Complete but not on Exit, and a tool on its Complete but not on its Start.
TEST(AnalyticsReport, TellsSessionsTimePlayedPatientsTreatedAndToolsFinished) {
  auto row = [](const char* session, double run_time, const char* service, const char* kind,
                const char* name) {
    StoredEvent r;
    r.session = session;
    r.at = 1.8e9;
    r.run_time = run_time;
    r.service = service;
    r.kind = kind;
    r.name = name;
    return r;
  };
  const std::vector<StoredEvent> rows = {
      row("a", 1, "event_log", "event", "Game_Start"),
      row("a", 40, "progression", "design", "PinguinFirstToolComplete"),
      row("a", 50, "progression", "design", "PinguinFirstToolStart"),
      row("a", 150, "event_log", "event", "GamePlay_Pinguin_Complete"),
      row("b", 10, "event_log", "event", "GamePlay_Panda_Complete"),
      row("b", 20, "event_log", "event", "GamePlay_Pinguin_Complete"),
      row("b", 3700, "event_log", "event", "GamePlay_Pinguin_Complete"),
      row("b", 3720, "progression", "design", "PandaForthToolComplete"),
      row("b", 3725, "event_log", "event", "GamePlay_Pinguin_Exit"),
  };
  const std::string text = app::ReportText(rows);
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    lines.push_back(line.substr(0, line.find_last_not_of(' ') + 1));
  ASSERT_EQ(lines.size(), 6u) << text;
  // Started is the local time of the wall clock; the rest is fixed.
  auto without_start = [](std::string line) { return line.substr(0, 9) + line.substr(27); };
  EXPECT_EQ(without_start(lines[2]), "1        2 min 30 s  Pinguin                1");
  EXPECT_EQ(without_start(lines[3]), "2        1 h 02 min  Panda, Pinguin x2      1");
  EXPECT_EQ(lines[5].substr(0, 9), "All      ");
  EXPECT_NE(lines[5].find("1 h 04 min  4 (Panda, Pinguin x3)  2"), std::string::npos) << lines[5];
}

TEST(AnalyticsReport, WithoutAStoreSaysSoAndFails) {
  TempDir dir;
  std::ostringstream out, err;
  // The directory is new and holds no store. The result must be 2, with the explanation on the
  // error stream.
  EXPECT_EQ(app::PrintReport(dir.path.string(), out, err), 2);
  EXPECT_NE(err.str().find("no analytics have been kept"), std::string::npos) << err.str();
}

TEST(AnalyticsSettings, TheSwitchTheCollectorAndThePingHostAreChecked) {
  struct Case {
    const char* text;
    const char* error;  ///< "" : accepted
  };
  // The accepted hosts include a bracketed IPv6 address with a port and an address without one.
  // The refused ones cover spaces, a semicolon, a port above 65535 and a value that is not a
  // string.
  const Case cases[] = {
      {R"({"analytics": false, "analytics_url": "https://collector.example/v1/logs", "ping_host": "ads.example:443"})",
       ""},
      {R"({"analytics_url": "", "ping_host": "[::1]:8080"})", ""},
      {R"({"ping_host": "127.0.0.1"})", ""},
      {R"({"analytics": "no"})", "s.json: setting \"analytics\": expected true or false"},
      {R"({"analytics_url": "ftp://x/v1/logs"})",
       "s.json: setting \"analytics_url\": expected an http or https"},
      {R"({"analytics_url": "http://a b/v1/logs"})",
       "s.json: setting \"analytics_url\": expected an http or https"},
      {R"({"ping_host": "-c 1 example.org"})", "s.json: setting \"ping_host\": expected a host name"},
      {R"({"ping_host": "example.org;reboot"})", "s.json: setting \"ping_host\": expected a host name"},
      {R"({"ping_host": "example.org:99999"})", "s.json: setting \"ping_host\": expected a host name"},
      {R"({"ping_host": 7})", "s.json: setting \"ping_host\": expected a host name"},
  };
  for (const Case& c : cases) {
    std::string error;
    auto s = shell::ParseSettings(c.text, "s.json", &error);
    if (!*c.error) {
      EXPECT_TRUE(s) << c.text << ": " << error;
      continue;
    }
    EXPECT_FALSE(s) << c.text;
    // Searching backwards from position 0 can only match at the very start, so this tests for a
    // prefix and leaves the rest of the message free to change.
    EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
  }
  // Parses once more to check the values themselves, this time with no place for an error message.
  auto s = shell::ParseSettings(R"({"analytics": false, "ping_host": "ads.example:443"})", "s.json", nullptr);
  ASSERT_TRUE(s);
  EXPECT_FALSE(s->analytics);
  EXPECT_EQ(s->ping_host, "ads.example:443");
  EXPECT_TRUE(shell::GameSettings{}.analytics);
  EXPECT_EQ(shell::GameSettings{}.analytics_url, "");
}

}  // namespace

namespace {

// Every analytics call of a whole treatment lands in the store once, in order, as the trace saw it.
TEST(AnalyticsStore, AWholeTreatmentKeepsOneRowPerCallInTheOrderTheTraceSawThem) {
  TempDir dir;
  engine::EngineConfig config;
  config.data_dir = dir.path.string();
  testing_support::Game game(config);
  auto& analytics = services::AnalyticsOf(game.engine);
  AnalyticsConfig a;
  a.store_path = services::StorePath(dir.path.string());
  analytics.Start(game.engine, a);
  // The facade has to be ready before the scene loads. Event log calls made earlier would be
  // traced but not stored, and the two lists would differ.
  analytics.Poll(game.engine, true);
  game.Load("GamePlay Pinguin");
  autoplay::Autoplay player(game.engine, {});
  while (player.Tick()) game.engine.Step(testing_support::Game::kDt);
  std::vector<std::string> traced;
  for (const auto* r : game.engine.trace().OfKind("analytics")) {
    const std::string type = r->Text("type");
    // Progression records are compared as stage and status, such as "MainMenu/1", and all others
    // by name alone.
    traced.push_back(type == "progression" ? r->Text("stage") + "/" + r->Text("status") : r->Text("name"));
  }
  analytics.store()->Flush();
  std::vector<StoredEvent> rows;
  std::string error;
  ASSERT_TRUE(services::ReadStore(analytics.store()->path(), &rows, &error)) << error;
  std::vector<std::string> stored;
  // The status is the single character after the first comma of the parameters: [["status",1.0]]
  // gives "1", the form the trace uses. A status of two digits would be cut short here.
  for (size_t i = 4; i < rows.size(); ++i)  // after the facade's set-up
    stored.push_back(rows[i].kind == "progression"
                         ? rows[i].name + "/" + rows[i].params.substr(rows[i].params.find(',') + 1, 1)
                         : rows[i].name);
  // Two empty lists would also be equal, so this first makes sure that the treatment really logged
  // something.
  EXPECT_GT(traced.size(), 10u);
  EXPECT_EQ(stored, traced);
}

}  // namespace
