// What keeps steady frames off the heap and must still hold: a scheduled call's name is its owner's, an
// on-complete keeps its captures through copies, a sequence's kept frame goes back where it came from,
// and the analytics store hands its queued calls' nodes back for reuse.

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "engine/callback.h"
#include "engine/engine.h"
#include "engine/tween.h"
#include "services/analytics.h"
#include "shell/service_hooks.h"
#include "support.h"

using engine::Callback;
using engine::Sequence;
using engine::Wait;
using testing_support::Probe;
using testing_support::TempDir;
using testing_support::World;

namespace {

// ---------------------------------------------------------------- scheduled calls by name

TEST(ScheduledCallNames, ACallRunsItsOperationWhateverBecameOfTheTextItWasNamedWith) {
  World w;
  auto& probe = w.scene->Create("Controller").Add<Probe>();
  std::vector<std::string> ran;
  probe.Op("Tick", [&] { ran.push_back("Tick"); });
  {
    std::string name = "Tick";
    probe.Invoke(name, 0.5f);
    probe.InvokeRepeating(name, 0.25f, 1);
    name = "Gone";  // the caller's text changes and goes
  }
  for (int i = 0; i < 20; ++i) probe.Op("Later" + std::to_string(i), [] {});  // the table grows
  probe.Op("Tick", [&] { ran.push_back("Tick again"); });                     // and the op is replaced
  w.Run(1.5);
  EXPECT_EQ(ran, (std::vector<std::string>{"Tick again", "Tick again", "Tick again"}));
  EXPECT_TRUE(probe.IsInvoking(std::string("Tick")));
  probe.CancelInvoke(std::string("Tick"));
  EXPECT_FALSE(probe.IsInvoking("Tick"));
}

TEST(ScheduledCallNames, ACallGoesWithItsOwnerAndLeavesTheOthersOfItsName) {
  World w;
  auto& stays = w.scene->Create("Stays").Add<Probe>();
  auto& goes = w.scene->Create("Goes").Add<Probe>();
  int stays_ran = 0, goes_ran = 0;
  stays.Op("Tick", [&] { ++stays_ran; });
  goes.Op("Tick", [&] { ++goes_ran; });
  goes.InvokeRepeating("Tick", 0.1f, 0.1f);
  stays.InvokeRepeating("Tick", 0.1f, 0.1f);
  w.Run(0.25);
  w.scene->Destroy(goes.object());
  w.Run(1);
  EXPECT_EQ(goes_ran, 2);
  EXPECT_EQ(stays_ran, 12);
  EXPECT_TRUE(stays.IsInvoking("Tick"));
}

// ---------------------------------------------------------------- on-complete callbacks

// A callable of `Bytes` bytes of captures that counts its runs and holds a token while it lives.
template <size_t Bytes>
struct Counting {
  std::shared_ptr<int> token;
  std::array<char, Bytes> padding{};
  void operator()() { ++*token; }
};

template <class F>
void ExpectCopiesAndMovesKeepTheCaptures() {
  auto token = std::make_shared<int>(0);
  {
    Callback a = F{token};
    Callback b = a;  // a copy runs on its own captures
    a();
    b();
    EXPECT_EQ(*token, 2);
    Callback c = std::move(a);
    EXPECT_FALSE(a);
    c();
    EXPECT_EQ(*token, 3);
    c = b;  // copied over a live one: the old captures go
    EXPECT_EQ(token.use_count(), 3);
    c = nullptr;
    EXPECT_EQ(token.use_count(), 2);
    b();
    EXPECT_EQ(*token, 4);
  }
  EXPECT_EQ(token.use_count(), 1) << "every copy let go of its captures";
}

TEST(OnCompleteCallback, KeepsItsCapturesThroughCopiesAndMovesInsideOrOnTheHeap) {
  static_assert(Callback::kFits<Counting<32>>);
  static_assert(!Callback::kFits<Counting<200>>);
  ExpectCopiesAndMovesKeepTheCaptures<Counting<32>>();
  ExpectCopiesAndMovesKeepTheCaptures<Counting<200>>();
}

TEST(OnCompleteCallback, ATweenRunsOneThatCapturesAsMuchAsItKeepsInside) {
  World w;
  auto& owner = w.scene->Create("Controller").Add<Probe>();
  auto& o = w.scene->Create("Moved");
  std::array<float, 12> ys{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};  // 48 bytes and a reference: inside
  float sum = 0;
  auto fn = [ys, &sum] {
    for (float y : ys) sum += y;
  };
  static_assert(Callback::kFits<decltype(fn)>);
  w.scene->tweens().Start(o, engine::LocalX(1, 0.5f).Delay(0.25f).Then(owner, fn));
  w.Run(1);
  EXPECT_EQ(sum, 78);
}

// ---------------------------------------------------------------- sequence frames

struct Sizes : Probe {
  int ended = 0;
  Sequence Small(float wait) {
    co_await Wait(wait);
    ++ended;
  }
  Sequence Large(float wait) {
    std::array<double, 100> kept{};  // a frame of about 1 KB
    for (double& k : kept) k = scene().now();
    co_await Wait(wait);
    ended += kept[99] >= 0 ? 1 : 0;
  }
};

// A sequence whose size has no kept frame takes a larger one; that frame goes back to its own size, so
// the pool is whole again once every sequence has ended, and nothing is written past a frame's end.
TEST(SequenceFrames, AFrameTakenForASmallerSequenceGoesBackToItsOwnSize) {
  World w;
  auto& s = w.scene->Create("Sizes").Add<Sizes>();
  for (int i = 0; i < 4; ++i) s.StartSequence(s.Large(0.1f));
  w.Run(0.2);
  const size_t pooled = Sequence::pooled_frames();
  for (int round = 0; round < 3; ++round) {
    for (int i = 0; i < 12; ++i) s.StartSequence(s.Small(0.05f * float(i % 3)));
    for (int i = 0; i < 3; ++i) s.StartSequence(s.Large(0.1f));
    w.Run(0.3);
  }
  EXPECT_EQ(s.ended, 4 + 3 * 15);
  EXPECT_GE(Sequence::pooled_frames(), pooled);
  const size_t whole = Sequence::pooled_frames();
  for (int i = 0; i < 4; ++i) s.StartSequence(s.Large(0.1f));
  EXPECT_EQ(Sequence::pooled_frames(), whole - 4) << "the large frames are kept as large ones";
  w.Run(0.2);
  EXPECT_EQ(Sequence::pooled_frames(), whole);
}

// ---------------------------------------------------------------- the analytics store's nodes

TEST(AnalyticsStoreNodes, CallsTakeTheNodesWrittenCallsHandBackAndKeepTheirTextWhole) {
  TempDir dir{"steady_store"};
  engine::EngineConfig config;
  config.data_dir = dir.path.string();
  engine::Engine engine(config);
  services::Analytics& analytics = services::AnalyticsOf(engine);
  services::AnalyticsConfig ac;
  ac.store_path = services::StorePath(dir.path.string());
  analytics.Start(engine, ac);
  analytics.Poll(engine, /*wait=*/true);
  ASSERT_NE(analytics.store(), nullptr);
  const size_t made = analytics.store()->nodes_made();

  const std::string long_name(300, 'n');  // longer than a node's room
  const std::string patient(70, 'p');     // an event name put together past its own buffer
  for (int i = 0; i < 1000; ++i) {
    shell::DesignEvent(engine, "Design" + std::to_string(i));
    if (i % 100 == 99) analytics.store()->Flush();
  }
  shell::DesignEvent(engine, long_name);
  shell::LogEvent(engine, shell::EventName{"GamePlay_", patient, "_Start"});
  shell::AdEvent(engine, 2, 4, "admob", "home_screen");
  analytics.store()->Flush();
  EXPECT_EQ(analytics.store()->nodes_made(), made) << "no call needed a node of its own";

  std::vector<services::StoredEvent> rows;
  std::string error;
  ASSERT_TRUE(services::ReadStore(analytics.store()->path(), &rows, &error)) << error;
  std::vector<std::string> design;
  for (const auto& r : rows)
    if (r.kind == "design") design.push_back(r.name);
  ASSERT_EQ(design.size(), 1001u);
  EXPECT_EQ(design[0], "Design0");
  EXPECT_EQ(design[999], "Design999");
  EXPECT_EQ(design[1000], long_name);
  EXPECT_EQ(rows[rows.size() - 2].name, "GamePlay_" + patient + "_Start");
  EXPECT_EQ(rows.back().name, "home_screen");
  EXPECT_EQ(rows.back().params,
            "[[\"action\",2.0],[\"ad_type\",4.0],[\"network\",\"admob\"],[\"placement\",\"home_screen\"]]");
}

}  // namespace
