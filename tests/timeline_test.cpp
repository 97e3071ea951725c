// Scheduled calls and timed sequences on game time: deadlines, repeats, cancel by name, the pause, the
// end of the scene, and timelines that do not drift with the frame rate.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/assert.h"
#include "engine/components.h"
#include "engine/tween.h"
#include "support.h"

using engine::Sequence;
using engine::Wait;
using testing_support::Probe;
using testing_support::World;

namespace {

struct Fixture : ::testing::Test {
  World w;
  Probe* probe = nullptr;
  std::vector<double> fired;  // scene time of each call
  void SetUp() override {
    probe = &w.scene->Create("Controller").Add<Probe>();
    probe->Op("Tick", [this] { fired.push_back(w.scene->now()); });
  }
};

using SchedulerTest = Fixture;

TEST_F(SchedulerTest, InvokeFiresAtItsDeadlineNotBefore) {
  probe->Invoke("Tick", 1.0f);
  w.Run(0.98);
  EXPECT_TRUE(fired.empty());
  EXPECT_TRUE(probe->IsInvoking("Tick"));
  w.Run(0.04);
  ASSERT_EQ(fired.size(), 1u);
  EXPECT_NEAR(fired[0], 1.0, 1e-9);  // at its own moment, not at the frame that noticed it
  EXPECT_FALSE(probe->IsInvoking("Tick"));
}

TEST_F(SchedulerTest, RepeatingKeepsItsPeriodWithoutDrift) {
  probe->InvokeRepeating("Tick", 1, 5);
  w.Run(21.5, 1.0 / 30);
  ASSERT_EQ(fired.size(), 5u);
  for (size_t i = 0; i < fired.size(); ++i) EXPECT_NEAR(fired[i], 1 + 5.0 * double(i), 1e-6);
}

TEST_F(SchedulerTest, CancelByNameStopsEveryPendingCallOfThatName) {
  probe->Op("Other", [this] { fired.push_back(-1); });
  probe->Invoke("Tick", 0.5f);
  probe->Invoke("Tick", 1.5f);
  probe->InvokeRepeating("Tick", 0.2f, 0.2f);
  probe->Invoke("Other", 1.0f);
  probe->CancelInvoke("Tick");
  EXPECT_FALSE(probe->IsInvoking("Tick"));
  w.Run(2);
  EXPECT_EQ(fired, std::vector<double>{-1});
}

TEST_F(SchedulerTest, TwoPendingCallsOfOneNameKeepTheirOwnTimes) {
  // A decoration pressed twice 0.5 s apart: the first swap-back still comes 1.5 s after the first press.
  probe->Invoke("Tick", 1.5f);
  w.Run(0.5);
  probe->Invoke("Tick", 1.5f);
  w.Run(2);
  ASSERT_EQ(fired.size(), 2u);
  EXPECT_NEAR(fired[0], 1.5, 1e-9);
  EXPECT_NEAR(fired[1], 2.0, 1e-2);
}

// A repeating call that cancels itself runs once, even in a frame long enough for several periods; the
// call it schedules as it goes (taking the slot it just left) keeps its own time.
TEST(SchedulerCancelTest, ARepeatingCallThatCancelsItselfRunsOnce) {
  for (double dt : {1.0 / 60, 0.25}) {
    World w;
    auto& probe = w.scene->Create("Controller").Add<Probe>();
    std::vector<double> once, after;
    probe.Op("After", [&] { after.push_back(w.scene->now()); });
    probe.Op("Once", [&] {
      once.push_back(w.scene->now());
      probe.CancelInvoke("Once");
      probe.Invoke("After", 0.3f);
    });
    probe.InvokeRepeating("Once", 0.1f, 0.05f);
    w.Run(1, dt);
    ASSERT_EQ(once.size(), 1u) << "frames of " << dt;
    EXPECT_NEAR(once[0], 0.1, 1e-6);
    ASSERT_EQ(after.size(), 1u) << "frames of " << dt;
    EXPECT_NEAR(after[0], 0.4, 1e-6) << "frames of " << dt;
  }
}

TEST_F(SchedulerTest, UnknownOperationNameIsRefused) {
  EXPECT_THROW(probe->Invoke("Tikc", 1), engine::InvariantError);
  EXPECT_THROW(probe->InvokeRepeating("Tick", 1, 0), engine::InvariantError);
}

TEST_F(SchedulerTest, ThePauseFreezesCallsAndUpdateStillRuns) {
  int updates = 0;
  double paused_delta = 0;
  probe->on_update = [&] {
    ++updates;
    if (w.engine.time_scale() == 0) paused_delta += w.scene->delta_time();
  };
  probe->Invoke("Tick", 1.0f);
  w.Run(0.5);
  w.engine.SetTimeScale(0);
  w.Run(3);
  EXPECT_TRUE(fired.empty());
  EXPECT_EQ(updates, 210);
  EXPECT_EQ(paused_delta, 0) << "Update sees its own frame's game time step";
  w.engine.SetTimeScale(1);
  w.Run(0.48);
  EXPECT_TRUE(fired.empty());
  w.Run(0.04);
  ASSERT_EQ(fired.size(), 1u);
  EXPECT_NEAR(fired[0], 1.0, 1e-9);  // game time stood still: the call keeps its place
}

TEST_F(SchedulerTest, CallsEndWithTheirScene) {
  probe->Invoke("Tick", 1);
  w.Run(0.5);
  w.engine.RunScene(std::make_unique<engine::Scene>(w.engine, "Next"));
  w.Run(2);  // the probe is gone with its scene; a call into it would be a use after free (ASan)
  EXPECT_TRUE(fired.empty());
}

// ---------------------------------------------------------------- the frame's time contract

// The time scale that a frame's behaviours leave (set in an Update, or by a button released in that frame)
// is the one the frame's game time advances at, and the step its Update sees; a call due inside the frame
// is stamped with its own unscaled moment at that scale. Frames of 0.1 s; the call is due 0.05 s of game
// time into the frame whose scale changes.
TEST(FrameTimeTest, TheTimeScaleSetDuringAFramesBehavioursHoldsForThatFrame) {
  struct Case {
    bool by_button;
    float scale;
    double advance;  // game time the frame advances by
    double call_at;  // unscaled seconds into the frame of the call's stamp; -1: not due within it
  } cases[] = {
      {false, 0, 0, -1}, {false, 0.5f, 0.05, 0.1}, {false, 2, 0.2, 0.025},
      {true, 0, 0, -1},  {true, 0.5f, 0.05, 0.1},  {true, 2, 0.2, 0.025},
  };
  for (const Case& c : cases) {
    const std::string name =
        std::string(c.by_button ? "a button" : "an Update") + " sets " + std::to_string(c.scale);
    World w;
    auto& probe = w.scene->Create("Controller").Add<Probe>();
    probe.Op("Due", [&] { w.engine.trace().Emit("due"); });
    probe.Op("SetScale", [&] { w.engine.SetTimeScale(c.scale); });
    auto& canvas = w.scene->Create("Canvas");
    canvas.AddCanvas();
    auto& pause = w.scene->Create("Pause_Button", &canvas);
    pause.AddImage().size = {200, 200};
    pause.AddButton().AddCall(&probe, "SetScale");
    bool change_now = false;
    double seen_delta = -1;
    probe.on_update = [&] {
      if (change_now && !c.by_button) w.engine.SetTimeScale(c.scale);
      seen_delta = w.scene->delta_time();
    };
    w.Run(1.0, 0.1);
    if (c.by_button) {
      w.engine.input().PointerDown({960, 540});
      w.engine.Step(0.1);
      w.engine.input().PointerUp({960, 540});  // released in the frame whose scale changes
    }
    const double start = w.scene->now();
    probe.Invoke("Due", 0.05f);
    change_now = true;
    w.engine.Step(0.1);
    EXPECT_NEAR(w.scene->now() - start, c.advance, 1e-6) << name;
    EXPECT_NEAR(seen_delta, c.advance, 1e-6) << name << ": Update sees the step its frame takes";
    auto due = w.engine.trace().OfKind("due");
    if (c.call_at < 0) {
      EXPECT_TRUE(due.empty()) << name;
    } else {
      ASSERT_EQ(due.size(), 1u) << name;
      EXPECT_NEAR(due[0]->stamp.t - start, c.call_at, 1e-6) << name;
    }
  }
}

// Setting the scale it already has changes nothing and writes nothing; a negative or NaN scale is a pause.
TEST(FrameTimeTest, TheTimeScaleIsReportedOnlyWhenItChanges) {
  World w;
  for (float s : {0.5f, 0.5f, 0.0f, -1.0f, std::nanf(""), 0.0f, 1.0f, 1.0f}) w.engine.SetTimeScale(s);
  std::vector<double> reported;
  for (const engine::TraceEvent* e : w.engine.trace().OfKind("time_scale"))
    reported.push_back(std::get<double>(*e->Get("value")));
  EXPECT_EQ(reported, (std::vector<double>{0.5, 0, 1}));
  EXPECT_EQ(w.engine.time_scale(), 1);
}

// A stall (the window's frame took two seconds) is cut to a quarter second of unscaled and game time, so
// nothing catches up without limit; what was due later waits for later frames.
TEST(FrameTimeTest, AStalledFrameIsCutToAQuarterSecond) {
  World w;  // the window's engine: the default clock
  auto& probe = w.scene->Create("Controller").Add<Probe>();
  std::vector<double> fired;
  probe.Op("Tick", [&] { fired.push_back(w.scene->now()); });
  probe.Invoke("Tick", 0.2f);
  probe.Invoke("Tick", 1.0f);
  w.engine.Step(2.0);
  EXPECT_DOUBLE_EQ(w.engine.unscaled_time(), 0.25);
  EXPECT_DOUBLE_EQ(w.engine.unscaled_delta(), 0.25);
  EXPECT_DOUBLE_EQ(w.scene->now(), 0.25);
  EXPECT_EQ(fired.size(), 1u);
}

// An exception thrown inside a timed sequence is not swallowed by the coroutine: it comes out of the call
// that ran the step (starting the sequence, or the frame that woke it), and the sequence is gone.
struct Thrower : Probe {
  Sequence ThrowAfter(float wait) {
    if (wait > 0) co_await Wait(wait);
    throw std::runtime_error("the shower has no water");
  }
};

TEST(FrameTimeTest, AnExceptionInsideASequenceSurfaces) {
  for (float wait : {0.0f, 0.5f}) {
    World w;
    auto& t = w.scene->Create("Controller").Add<Thrower>();
    if (wait == 0) {
      EXPECT_THROW(t.StartSequence(t.ThrowAfter(0)), std::runtime_error) << "in its first step";
    } else {
      t.StartSequence(t.ThrowAfter(wait));
      w.Run(0.45, 0.05);
      EXPECT_THROW(w.Run(0.1, 0.05), std::runtime_error) << "after a wait";
    }
    EXPECT_EQ(w.scene->sequences().running(), 0u);
    EXPECT_NO_THROW(w.Run(1)) << "the scene runs on";
  }
}

// ---------------------------------------------------------------- sequences

struct Steps : Probe {
  std::vector<double> marks;
  bool finished = false;
  Sequence Run(int steps, float wait) {
    for (int i = 0; i < steps; ++i) {
      marks.push_back(scene().now());
      co_await Wait(wait);
    }
    marks.push_back(scene().now());
    finished = true;
  }
};

TEST(SequenceTest, WaitsInGameSecondsAndSeveralRunAtOnce) {
  World w;
  auto& a = w.scene->Create("A").Add<Steps>();
  auto& b = w.scene->Create("B").Add<Steps>();
  a.StartSequence(a.Run(3, 0.75f));
  b.StartSequence(b.Run(2, 0.5f));
  EXPECT_EQ(a.marks.size(), 1u);  // runs at once up to its first wait
  w.Run(3);
  EXPECT_TRUE(a.finished && b.finished);
  ASSERT_EQ(a.marks.size(), 4u);
  EXPECT_NEAR(a.marks[3], 2.25, 1e-9);
  EXPECT_NEAR(b.marks[2], 1.0, 1e-9);
  EXPECT_EQ(w.scene->sequences().running(), 0u);
}

TEST(SequenceTest, StopsWithItsBehaviourWhereItStands) {
  World w;
  auto& obj = w.scene->Create("A");
  auto& a = obj.Add<Steps>();
  a.StartSequence(a.Run(10, 0.5f));
  w.Run(1.2);
  w.scene->Destroy(obj);
  w.Run(3);  // the frame of a destroyed behaviour must never be resumed (ASan)
  EXPECT_EQ(w.scene->sequences().running(), 0u);
}

TEST(SequenceTest, ThePauseHaltsWaits) {
  World w;
  auto& a = w.scene->Create("A").Add<Steps>();
  a.StartSequence(a.Run(1, 4.0f));  // the shower runs 4 s
  w.Run(1);
  w.engine.SetTimeScale(0);
  w.Run(10);
  EXPECT_FALSE(a.finished);
  w.engine.SetTimeScale(1);
  w.Run(2.9);
  EXPECT_FALSE(a.finished);
  w.Run(0.2);
  EXPECT_TRUE(a.finished);
}

// A sequence's frame goes back to the pool when it ends, whether at its end or stopped where it stands,
// and the next sequence of its size takes it again instead of the heap.
struct Big : Probe {
  double last = 0;
  Sequence Run(float wait) {
    std::array<double, 64> seen{};  // a frame of another size than Steps::Run's
    for (double& at : seen) {
      at = scene().now();
      co_await Wait(wait);
    }
    last = seen.back();
  }
};

TEST(SequenceTest, FramesGoBackToThePoolAndAreTakenAgain) {
  World w;
  auto& holder = w.scene->Create("A");
  auto& steps = holder.Add<Steps>();
  auto& big = w.scene->Create("B").Add<Big>();
  auto round = [&] {
    for (int i = 0; i < 3; ++i) steps.StartSequence(steps.Run(2, 0.5f));
    big.StartSequence(big.Run(0.01f));
  };
  round();
  w.Run(2);
  ASSERT_TRUE(steps.finished);
  EXPECT_NEAR(big.last, 0.63, 1e-6);
  const size_t pooled = Sequence::pooled_frames();
  EXPECT_GE(pooled, 4u) << "the four ended frames are kept";

  steps.finished = false;
  round();
  EXPECT_EQ(Sequence::pooled_frames(), pooled - 4) << "four new sequences take four kept frames";
  w.Run(2);
  EXPECT_TRUE(steps.finished);
  EXPECT_EQ(Sequence::pooled_frames(), pooled);

  steps.StartSequence(steps.Run(10, 0.5f));
  EXPECT_EQ(Sequence::pooled_frames(), pooled - 1);
  w.scene->Destroy(holder);
  w.Run(0.1);
  EXPECT_EQ(w.scene->sequences().running(), 0u);
  EXPECT_EQ(Sequence::pooled_frames(), pooled) << "a sequence stopped where it stands hands its frame back";
}

// ---------------------------------------------------------------- no drift

// A chain of twenty steps handed on through every kind of timer: scheduled call -> tween -> sequence wait.
struct Chain : Probe {
  int step = 0;
  double ended_at = -1;
  uint64_t ended_frame = 0;
  static constexpr float kStep = 0.13f;
  Chain() {
    Op("Next", [this] { Next(); });
  }
  Sequence WaitThenNext() {
    co_await Wait(kStep);
    Next();
  }
  void Next() {
    if (step == 20) {
      ended_at = scene().now();
      ended_frame = engine().frame();
      return;
    }
    switch (step++ % 3) {
      case 0:
        Invoke("Next", kStep);
        break;
      case 1:
        scene().tweens().Start(object(), engine::LocalX(float(step), kStep).Then(*this, [this] { Next(); }));
        break;
      default:
        StartSequence(WaitThenNext());
        break;
    }
  }
};

class NoDriftTest : public ::testing::TestWithParam<double> {};

TEST_P(NoDriftTest, TwentyChainedStepsEndOnTime) {
  const double dt = GetParam();
  World w;
  auto& chain = w.scene->Create("Chain").Add<Chain>();
  chain.Next();
  const double exact = 20 * double(Chain::kStep);
  while (chain.ended_at < 0 && w.engine.unscaled_time() < 10) w.engine.Step(dt);
  EXPECT_NEAR(chain.ended_at, exact, 1e-5);
  // ... and the frame that saw it is the one whose time span holds that moment.
  EXPECT_EQ(chain.ended_frame, uint64_t(std::ceil(exact / dt - 1e-6)));
}

INSTANTIATE_TEST_SUITE_P(FrameRates, NoDriftTest, ::testing::Values(1.0 / 30, 1.0 / 60, 1.0 / 240, 0.1));

}  // namespace
