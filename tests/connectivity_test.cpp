// The connectivity check: the asynchronous check's threshold, its time-out on accumulated frame time and
// its one caller at a time; the blocking check and its no-internet panel; and the ping itself on the
// loopback interface (a listener that answers, one that never does).

#include "services/connectivity.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>

#include "engine/engine.h"
#include "engine/scene.h"
#include "game_support.h"
#include "shell/settings.h"
#include "support.h"

namespace {

using services::InternetConnectionChecker;
using services::InternetConnectivity;
using services::PingRequest;
using services::PingResult;
using testing_support::TempDir;

// A scene that carries the connectivity prefab, with pings answered by the test on game time.
struct Net : testing_support::Game {
  TempDir dir{"net"};
  std::shared_ptr<PingRequest> pending;  ///< the ping the check is waiting for
  int pings = 0;
  std::vector<services::PingTarget> targets;
  bool reachable = true;

  Net() {
    std::filesystem::create_directories(dir.path / "scenes/prefabs");
    std::filesystem::copy_file(std::string(DENTAL_SOURCE_DIR) + "/scenes/prefabs/no_internet_panel.json",
                               dir.path / "scenes/prefabs/no_internet_panel.json");
    std::ofstream(dir.path / "scenes/net.json") << R"({
      "controller": "Canvas/Connectivity",
      "objects": [
        {"name": "Main Camera", "tag": "MainCamera", "position": [0, 0, -10],
         "camera": {"orthographic": true, "size": 5.4, "background": "#D8F3EC"}},
        {"name": "Canvas", "canvas": {"reference": [1920, 1080], "match": 1},
         "children": [{"prefab": "prefabs/no_internet_panel.json"}]}
      ]})";
    engine.AddSceneFile("Net", (dir.path / "scenes/net.json").string());
    auto& service = services::PingServiceOf(engine);
    service.start = [this](const services::PingTarget& t) {
      ++pings;
      targets.push_back(t);
      pending = std::make_shared<PingRequest>();
      return pending;
    };
    service.reachable = [this](const services::PingTarget&) { return reachable; };
    Load("Net");
  }
  InternetConnectivity& connectivity() { return *InternetConnectivity::instance; }
  void Answer(double ms) { pending->Finish(PingResult{true, ms, "icmp", ""}); }
};

struct Answer {
  std::optional<bool> available;
  double at = -1;  ///< game time of the answer
};

TEST(Connectivity, AnAnswerCountsWhenItIsFasterThanTheThresholdLessTwentyMs) {
  struct Case {
    int threshold;
    double ms;
    bool available;
  };
  for (const Case& c : {Case{130, 100, true}, Case{130, 109.9, true}, Case{130, 110, false},
                        Case{120, 99, true}, Case{120, 100, false}, Case{130, 0.2, true}}) {
    Net net;
    net.connectivity().ping = c.threshold;
    Answer got;
    net.connectivity().CheckInternetConnection([&](bool ok, const PingResult&) {
      got.available = ok;
      got.at = net.scene().now();
    });
    EXPECT_TRUE(net.connectivity().busy);
    net.Run(0.02);
    net.Answer(c.ms);
    net.Run(0.2);
    ASSERT_TRUE(got.available) << c.ms;
    EXPECT_EQ(*got.available, c.available) << c.threshold << " " << c.ms;
    EXPECT_NEAR(got.at, 0.05, 1e-6) << "the answer is seen at the first poll after it";
    EXPECT_FALSE(net.connectivity().busy);
    EXPECT_EQ(net.connectivity().tempTime, 0.0f);
  }
}

TEST(Connectivity, NoAnswerIsUnavailableOnceOneSecondOfFrameTimeHasAccumulated) {
  // One frame's time per 0.05 s poll: the time-out stretches with the frame rate.
  struct Case {
    double dt;
    double answered_at;  ///< game time: the poll after the time-out was reached
  };
  for (const Case& c : {Case{1.0 / 60, 3.05}, Case{1.0 / 30, 1.55}, Case{0.1, 0.55}}) {
    Net net;
    Answer got;
    net.connectivity().CheckInternetConnection([&](bool ok, const PingResult& r) {
      got.available = ok;
      got.at = net.scene().now();
      EXPECT_FALSE(r.answered);
    });
    while (!got.available && net.scene().now() < 10) net.engine.Step(c.dt);
    ASSERT_TRUE(got.available) << c.dt;
    EXPECT_FALSE(*got.available);
    EXPECT_NEAR(got.at, c.answered_at, 1e-3) << c.dt << ": the poll after the time-out is reached";
    // A late answer changes nothing, and the next check pings again.
    net.Answer(10);
    net.Run(0.5);
    EXPECT_EQ(net.pings, 1);
  }
}

TEST(Connectivity, TwoChecksInOneFrameAnswerOnlyTheFirstCaller) {
  Net net;
  int first = 0, second = 0, third = 0;
  net.connectivity().CheckInternetConnection([&](bool, const PingResult&) { ++first; });
  net.connectivity().CheckInternetConnection([&](bool, const PingResult&) { ++second; });
  EXPECT_EQ(net.pings, 1);
  net.Answer(20);
  net.Run(1);
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 0);
  // Once the first is over, a new check runs.
  net.connectivity().CheckInternetConnection([&](bool ok, const PingResult&) { third += ok; });
  net.Answer(20);
  net.Run(1);
  EXPECT_EQ(third, 1);
  EXPECT_EQ(net.pings, 2);
}

TEST(Connectivity, APingThatCameBackWithoutAnAnswerIsNoConnectionHoweverFast) {
  Net net;
  std::optional<bool> got;
  net.connectivity().CheckInternetConnection([&](bool ok, const PingResult&) { got = ok; });
  net.pending->Finish(PingResult{false, 3, "tcp", "No route to host"});
  net.Run(0.2);
  ASSERT_TRUE(got);
  EXPECT_FALSE(*got);
  // The trace says what was pinged and how; the TCP fallback says what it cannot carry.
  auto records = net.engine.trace().OfKind("connectivity");
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0]->Text("method"), "tcp");
  EXPECT_EQ(records[0]->Text("host"), "127.0.0.1");
  EXPECT_NE(records[0]->Text("note").find("no time-to-live"), std::string::npos);
  EXPECT_EQ(records[0]->Text("error"), "No route to host");
}

TEST(Connectivity, ThePingGoesToThePingHostOfTheSettingsElseThisMachine) {
  Net net;
  net.connectivity().CheckInternetConnection(nullptr);
  shell::Settings(net.engine).ping_host = "ads.example:8443";
  net.Answer(5);
  net.Run(0.2);
  net.connectivity().CheckInternetConnection(nullptr);
  ASSERT_EQ(net.targets.size(), 2u);
  EXPECT_EQ(net.targets[0].host, "127.0.0.1");
  EXPECT_EQ(net.targets[0].timeout_ms, 1000);
  EXPECT_EQ(net.targets[1].host, "ads.example");
  EXPECT_EQ(net.targets[1].port, 8443);
  EXPECT_EQ(services::TargetOf("[::1]:80").host, "::1");
  EXPECT_EQ(services::TargetOf("[::1]:80").port, 80);
}

// The blocking check, through a ping that has its answer at once.
TEST(ConnectionChecker, ShowsThePanelWhenThereIsNoNetworkOrNoAnswer) {
  struct Case {
    bool reachable;
    bool answered;
    bool available;
    const char* log;  ///< "" : none
  };
  for (const Case& c : {Case{true, true, true, "Ping successful"}, Case{true, false, false, "Ping failed"},
                        Case{false, true, false, ""}}) {
    Net net;
    net.reachable = c.reachable;
    services::PingServiceOf(net.engine).start = [&](const services::PingTarget&) {
      auto r = std::make_shared<PingRequest>();
      r->Finish(PingResult{c.answered, c.answered ? 30.0 : -1.0, "tcp", c.answered ? "" : "no answer"});
      return r;
    };
    auto* checker = InternetConnectionChecker::instance;
    ASSERT_NE(checker, nullptr);
    EXPECT_FALSE(net.Active("Canvas/Connectivity/No_Internet_Panel"));
    EXPECT_EQ(checker->IsInternetAvailable(), c.available);
    EXPECT_EQ(net.Active("Canvas/Connectivity/No_Internet_Panel"), !c.available);
    std::string logged;
    for (auto* r : net.engine.trace().OfKind("log")) logged = r->Text("text");
    EXPECT_EQ(logged, c.log);
  }
}

TEST(ConnectionChecker, TheWifiButtonHidesThePanelAndOpensTheNetworkSettings) {
  Net net;
  net.reachable = false;
  InternetConnectionChecker::instance->IsInternetAvailable();
  net.Run(0.1);
  ASSERT_TRUE(net.Active("Canvas/Connectivity/No_Internet_Panel"));
  net.Tap("Canvas/Connectivity/No_Internet_Panel/Wifi_Settings_Button");
  net.Run(0.1);
  EXPECT_FALSE(net.Active("Canvas/Connectivity/No_Internet_Panel"));
  auto records = net.engine.trace().OfKind("network_settings");
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0]->Text("via"), "");  // headless: nothing is opened, and the trace says so
  // The red button only hides it.
  InternetConnectionChecker::instance->IsInternetAvailable();
  net.Run(0.1);
  net.Tap("Canvas/Connectivity/No_Internet_Panel/No_Internet_Close_Button");
  net.Run(0.1);
  EXPECT_FALSE(net.Active("Canvas/Connectivity/No_Internet_Panel"));
  EXPECT_EQ(net.engine.trace().OfKind("network_settings").size(), 1u);
}

// ---- the real ping, on the loopback interface only ----

struct Listener {
  int fd = -1;
  int port = 0;
  explicit Listener(int backlog) {
    fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    listen(fd, backlog);
    socklen_t len = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    port = ntohs(a.sin_port);
  }
  ~Listener() { close(fd); }
};

TEST(Ping, ThisMachineAnswers) {
  Listener listener(8);
  services::PingTarget t;
  t.port = listener.port;
  const PingResult r = services::PingNow(t);
  EXPECT_TRUE(r.answered) << r.error;
  EXPECT_TRUE(r.method == "icmp" || r.method == "tcp") << r.method;
  EXPECT_GE(r.ms, 0);
  EXPECT_LT(r.ms, 1000);
  // A port nobody listens on still answers (refused): the host is there.
  t.port = 1;
  EXPECT_TRUE(services::PingNow(t).answered);
  // The asynchronous form answers on its own thread.
  EXPECT_TRUE(services::StartPing(t)->Wait().answered);
}

TEST(Ping, AListenerThatNeverAnswersTimesOut) {
  services::PingTarget t;
  t.timeout_ms = 200;
  // Fill the listener's queue, so that the next connect is never answered.
  Listener listener(0);
  t.port = listener.port;
  std::vector<int> fill;
  for (int i = 0; i < 4; ++i) {
    int s = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<uint16_t>(listener.port));
    connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    fill.push_back(s);
  }
  const PingResult r = services::PingNow(t);
  for (int s : fill) close(s);
  if (r.method == "icmp")
    GTEST_SKIP() << "this machine answers ICMP echoes on loopback; no listener is asked";
  EXPECT_FALSE(r.answered);
  EXPECT_NE(r.error.find("no answer within 200 ms"), std::string::npos) << r.error;
}

}  // namespace
