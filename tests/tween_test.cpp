// Tweens: eases, every property reaching its target, delays, on-complete at its moment, kill, two tweens
// on one property, jumps, loops, configured tweens, targets that vanish, and scale shakes.

#include "engine/tween.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/assert.h"
#include "engine/audio.h"
#include "engine/engine.h"
#include "support.h"

using namespace engine;
using testing_support::Probe;
using testing_support::World;

namespace {

TEST(EaseTest, KnownValues) {
  struct Case {
    Ease ease;
    float t, expected;
  } cases[] = {
      {Ease::kLinear, 0.25f, 0.25f},
      {Ease::kOutQuad, 0.5f, 0.75f},
      {Ease::kDefault, 0.5f, 0.75f},
      {Ease::kOutQuad, 1, 1},
      {Ease::kOutBack, 0, 0},
      {Ease::kOutBack, 1, 1},
      {Ease::kOutBack, 0.5f, 1.0876975f},  // past the target on the way
  };
  for (auto& c : cases) EXPECT_NEAR(EaseValue(c.ease, c.t), c.expected, 1e-5) << int(c.ease) << " at " << c.t;
  EXPECT_EQ(EaseFromName("Ease_OutBack"), Ease::kOutBack);
  EXPECT_EQ(EaseFromName("Ease_Bounce"), std::nullopt);
}

struct TweenTest : ::testing::Test {
  World w;
  GameObject* o = nullptr;
  Probe* owner = nullptr;  ///< the behaviour the on-completes belong to, on an object of its own
  TweenSystem& tweens() { return w.scene->tweens(); }
  void SetUp() override {
    owner = &w.scene->Create("Controller").Add<Probe>();
    o = &w.scene->Create("Table");
    o->AddSprite();
    o->AddImage();
    o->AddSound();
    o->AddCamera();
  }
};

TEST_F(TweenTest, EveryPropertyReachesItsTargetExactly) {
  struct Case {
    const char* name;
    TweenDef def;
    std::function<std::vector<float>()> read;
    std::vector<float> expected;
  };
  std::vector<Case> cases = {
      {"local x", LocalX(-4.661f, 0.5f), [&] { return std::vector{o->local_position.x}; }, {-4.661f}},
      {"local y", LocalY(-627, 1.25f), [&] { return std::vector{o->local_position.y}; }, {-627}},
      {"local position",
       LocalMoveTo({0.55f, 0, 0}, 1),
       [&] {
         return std::vector{o->local_position.x, o->local_position.y};
       },
       {0.55f, 0}},
      {"scale",
       ScaleTo({-100, 100, 1}, 1.5f),
       [&] {
         return std::vector{o->local_scale.x, o->local_scale.y, o->local_scale.z};
       },
       {-100, 100, 1}},
      {"rotation", LocalRotate({0, 0, -25}, 0.75f), [&] { return std::vector{o->local_rotation.z}; }, {-25}},
      {"sprite alpha", SpriteFade(0.75f, 1), [&] { return std::vector{o->sprite()->color.a}; }, {0.75f}},
      {"image alpha", ImageFade(0, 1), [&] { return std::vector{o->image()->color.a}; }, {0}},
      {"sprite colour",
       SpriteColorTo({0.7f, 0.7f, 0.7f, 1}, 1),
       [&] {
         auto c = o->sprite()->color;
         return std::vector{c.r, c.g, c.b, c.a};
       },
       {0.7f, 0.7f, 0.7f, 1}},
      {"fill", FillTo(0.2f, 0.2f), [&] { return std::vector{o->image()->fill_amount}; }, {0.2f}},
      {"volume", VolumeTo(0.5f, 2), [&] { return std::vector{o->sound()->volume()}; }, {0.5f}},
      {"field of view", FovTo(35, 1), [&] { return std::vector{o->camera()->field_of_view}; }, {35}},
      {"world position",
       MoveTo({3, 2, 0}, 1),
       [&] {
         auto p = o->position();
         return std::vector{p.x, p.y};
       },
       {3, 2}},
  };
  for (auto& c : cases) {
    tweens().Start(*o, c.def);
    w.Run(c.def.duration + 0.1);
    EXPECT_EQ(c.read(), c.expected) << c.name;
  }
}

TEST_F(TweenTest, ValuesFollowTheEaseOnTheWay) {
  tweens().Start(*o, LocalX(10, 1).Ease(Ease::kLinear));
  w.Run(0.5);
  EXPECT_NEAR(o->local_position.x, 5, 1e-4);
  o->local_position.x = 0;
  tweens().KillAll(o->id());
  tweens().Start(*o, LocalX(10, 1));  // default ease: out-quad
  w.Run(0.5);
  EXPECT_NEAR(o->local_position.x, 7.5, 1e-4);
}

TEST_F(TweenTest, OnCompleteRunsAtItsOwnMomentAndWhatItStartsCountsFromThere) {
  double done_at = -1;
  tweens().Start(*o, LocalX(1, 0.33f).Then(*owner, [&] {
    done_at = w.scene->now();
    tweens().Start(*o, LocalY(1, 0.5f).Ease(Ease::kLinear));
  }));
  w.Run(0.4, 0.1);  // frames end at 0.1, 0.2, 0.3, 0.4
  EXPECT_NEAR(done_at, 0.33, 1e-6);
  EXPECT_NEAR(o->local_position.y, (0.4 - 0.33) / 0.5, 1e-4);
}

TEST_F(TweenTest, DelayedTweenReadsItsStartValueWhenItStarts) {
  tweens().Start(*o, LocalX(10, 1).Delay(0.8f).Ease(Ease::kLinear));
  w.Run(0.5);
  EXPECT_EQ(o->local_position.x, 0);
  o->local_position.x = 4;  // moved by someone else during the delay
  w.Run(0.8);
  EXPECT_NEAR(o->local_position.x, 4 + 6 * 0.5, 1e-3);
}

TEST_F(TweenTest, KillAllStopsWhereItStandsWithoutOnComplete) {
  bool completed = false;
  tweens().Start(*o, LocalX(10, 1).Then(*owner, [&] { completed = true; }));
  tweens().Start(*o, SpriteFade(0, 1));
  w.Run(0.5);
  float x = o->local_position.x;
  EXPECT_EQ(tweens().KillAll(o->id()), 2);
  w.Run(1);
  EXPECT_FALSE(completed);
  EXPECT_EQ(o->local_position.x, x);
}

TEST_F(TweenTest, TheTweenStartedLaterWinsEachFrame) {
  tweens().Start(*o, LocalX(-10, 2));
  w.Run(0.5);
  float from = o->local_position.x;  // -10 x out-quad(0.25)
  EXPECT_NEAR(from, -4.375f, 1e-4);
  tweens().Start(*o, LocalX(10, 1));
  w.Run(0.5);
  EXPECT_NEAR(o->local_position.x, from + (10 - from) * 0.75f, 1e-4);
  w.Run(0.6);
  // The later one has ended; the earlier one, still running, writes alone again.
  EXPECT_NEAR(o->local_position.x, -10 * EaseOutQuad(1.6f / 2), 1e-3);
}

TEST_F(TweenTest, JumpArcsAndLandsExactlyOnTheTarget) {
  o->local_position = {0, 0, 0};
  tweens().Start(*o, LocalJump({0, -5.85f, 0}, 2, 1, 0.75f).Ease(Ease::kLinear));
  w.Run(0.375, 0.375 / 10);
  EXPECT_NEAR(o->local_position.y, -5.85f / 2 + 2, 1e-3);  // the top of the hop
  w.Run(0.5);
  EXPECT_EQ(o->local_position, (Vec3{0, -5.85f, 0}));
}

TEST_F(TweenTest, LoopsRestartAndPingPong) {
  tweens().Start(*o, LocalX(1, 1).Ease(Ease::kLinear).Loops(-1, LoopType::kYoyo));
  w.Run(1.5);
  EXPECT_NEAR(o->local_position.x, 0.5, 1e-3);  // on the way back
  w.Run(1.0);
  EXPECT_NEAR(o->local_position.x, 0.5, 1e-3);  // on the way out again
  EXPECT_EQ(tweens().running(), 1u);
  int ends = 0;
  o->local_position.y = 0;
  tweens().Start(*o, LocalY(2, 0.5f).Loops(3).Then(*owner, [&] { ++ends; }));
  w.Run(1.6);
  EXPECT_EQ(ends, 1);
  EXPECT_EQ(o->local_position.y, 2);
}

TEST_F(TweenTest, AChainOfTweensReusingTheirSlotsKeepsEachListedOnce) {
  // Each link starts the next from its on-complete, taking the slot the finished one just left.
  int links = 0;
  std::function<void()> next = [&] {
    if (++links < 50) tweens().Start(*o, LocalX(float(links), 0.01f).Then(*owner, next));
  };
  next();
  w.Run(1);
  EXPECT_EQ(links, 50);
  tweens().Start(*o, LocalX(1, 0.1f).Then(*owner, [&] { tweens().Start(*o, LocalY(1, 1)); }));
  w.Run(0.2);
  EXPECT_EQ(tweens().running(), 1u);
  EXPECT_EQ(tweens().listed(), 1u) << "a slot listed twice is sampled twice, and the list grows for ever";
  EXPECT_EQ(tweens().KillAll(o->id()), 1);
  EXPECT_EQ(tweens().running(), 0u);
  GameObject& other = w.scene->Create("Other");
  tweens().Start(*o, LocalX(5, 1));
  tweens().Start(other, LocalX(7, 1));
  w.Run(1.1);
  EXPECT_EQ(o->local_position.x, 5);
  EXPECT_EQ(other.local_position.x, 7);
}

TEST_F(TweenTest, ATargetThatIsGoneEndsItsTweenQuietly) {
  bool completed = false;
  tweens().Start(*o, LocalX(1, 1).Then(*owner, [&] { completed = true; }));
  w.scene->Destroy(*o);
  w.Run(2);
  EXPECT_FALSE(completed);
  EXPECT_EQ(tweens().running(), 0u);
}

// An on-complete belongs to a behaviour: once that behaviour is gone (a tool locked for good, its scene
// ended), the tween still runs to its end but calls nothing. The tween runs 0.45 s in frames of 0.1 s, so
// its end falls inside the frame from 0.4 to 0.5.
TEST(TweenOwnerTest, AnOnCompleteRunsOnlyWhileItsOwnerLives) {
  enum class End {
    kLives,
    kBehaviourFreed,
    kObjectFreed,
    kMarkedInItsUpdate,
    kMarkedEarlierInTheFrame,
    kSceneEnds
  };
  struct Case {
    const char* name;
    End end;
  } cases[] = {
      {"owner alive", End::kLives},
      {"owner destroyed before the end", End::kBehaviourFreed},
      {"owner's object destroyed before the end", End::kObjectFreed},
      {"owner marked in its Update of the end's frame", End::kMarkedInItsUpdate},
      {"owner marked by a call at 0.42 s, in the end's frame", End::kMarkedEarlierInTheFrame},
      {"the scene ends before the end", End::kSceneEnds},
  };
  for (const Case& c : cases) {
    World w;
    GameObject& table = w.scene->Create("Table");
    GameObject& tool = w.scene->Create("Tool");
    auto& owner = tool.Add<Probe>();
    auto& controller = w.scene->Create("Controller").Add<Probe>();
    controller.Op("Lock", [&] { w.scene->Destroy(owner); });
    int calls = 0;
    double called_at = -1;
    w.scene->tweens().Start(table, LocalX(1, 0.45f).Ease(Ease::kLinear).Then(owner, [&] {
      ++calls;
      called_at = w.scene->now();
    }));
    switch (c.end) {
      case End::kLives:
        break;
      case End::kBehaviourFreed:
        w.Run(0.2, 0.1);
        w.scene->Destroy(owner);
        break;
      case End::kObjectFreed:
        w.Run(0.2, 0.1);
        w.scene->Destroy(tool);
        break;
      case End::kMarkedInItsUpdate:
        owner.on_update = [&] {
          if (w.scene->now() > 0.39) w.scene->Destroy(owner);
        };
        break;
      case End::kMarkedEarlierInTheFrame:
        controller.Invoke("Lock", 0.42f);
        break;
      case End::kSceneEnds:
        w.Run(0.2, 0.1);
        w.engine.RunScene(std::make_unique<Scene>(w.engine, "Next"));
        break;
    }
    const bool scene_ended = c.end == End::kSceneEnds;
    w.Run(1 - w.engine.unscaled_time(), 0.1);
    if (c.end == End::kLives) {
      EXPECT_EQ(calls, 1) << c.name;
      EXPECT_NEAR(called_at, 0.45, 1e-6) << c.name << ": at the tween's own end, not at the frame's";
    } else {
      EXPECT_EQ(calls, 0) << c.name;
    }
    if (!scene_ended) {
      EXPECT_EQ(table.local_position.x, 1) << c.name << ": the tween itself runs to its end";
    }
  }
}

// No on-complete goes without an owner of the tween's own scene.
TEST_F(TweenTest, AnOnCompleteWithoutAnOwnerOfThisSceneIsRefused) {
  TweenDef bare = LocalX(1, 1);
  bare.on_complete = [] {};
  EXPECT_THROW(tweens().Start(*o, bare), InvariantError);
  World other;
  auto& stranger = other.scene->Create("Controller").Add<Probe>();
  EXPECT_THROW(tweens().Start(*o, LocalX(1, 1).Then(stranger, [] {})), InvariantError);
  EXPECT_EQ(tweens().running(), 0u);
}

TEST_F(TweenTest, ThePauseFreezesTweens) {
  tweens().Start(*o, LocalX(1, 1).Ease(Ease::kLinear));
  w.Run(0.5);
  w.engine.SetTimeScale(0);
  w.Run(5);
  EXPECT_NEAR(o->local_position.x, 0.5, 1e-3);
  w.engine.SetTimeScale(1);
  w.Run(0.25);
  EXPECT_NEAR(o->local_position.x, 0.75, 1e-3);
}

TEST_F(TweenTest, ConfiguredTweensPlayPauseAndRestartByIdOrObject) {
  o->local_rotation.z = 0;
  tweens().Configure(*o, "light", LocalRotate({0, 0, 90}, 1).Ease(Ease::kLinear), /*autoplay=*/false);
  w.Run(0.5);
  EXPECT_EQ(o->local_rotation.z, 0);  // not played yet
  tweens().PlayConfigured("light");
  w.Run(0.5);
  EXPECT_NEAR(o->local_rotation.z, 45, 0.1);
  tweens().PauseConfigured(o->id());
  w.Run(0.5);
  EXPECT_NEAR(o->local_rotation.z, 45, 0.1);
  tweens().PlayConfigured(o->id());  // resumes where it stood
  w.Run(0.25);
  EXPECT_NEAR(o->local_rotation.z, 67.5, 0.1);
  tweens().RestartConfigured("light");  // back to the start value, from the beginning
  EXPECT_EQ(o->local_rotation.z, 0);
  w.Run(0.5);
  EXPECT_NEAR(o->local_rotation.z, 45, 0.1);
}

// A tween configured without an id is reached by its object alone: the empty id names none of them.
TEST_F(TweenTest, ATweenWithoutAnIdIsReachedByItsObjectOnly) {
  tweens().Configure(*o, "", LocalX(1, 1).Ease(Ease::kLinear), /*autoplay=*/false);
  EXPECT_FALSE(tweens().HasConfigured(""));
  tweens().PlayConfigured("");
  tweens().RestartConfigured("");
  w.Run(0.5);
  EXPECT_EQ(o->local_position.x, 0);
  tweens().PlayConfigured(o->id());
  w.Run(0.5);
  EXPECT_NEAR(o->local_position.x, 0.5, 1e-3);
  tweens().PauseConfigured("");
  w.Run(0.25);
  EXPECT_NEAR(o->local_position.x, 0.75, 1e-3);
}

// ---- scale shakes ----

// The scale an object has after each frame of a shake, the frames falling on the shake's pushes: a
// shake of `pushes` pushes has pushes + 1 legs.
std::vector<Vec3> ShakeAtPushes(uint64_t seed, int vibrato, float randomness, bool fade_out) {
  EngineConfig config;
  config.seed = seed;
  World w(config);
  GameObject& o = w.scene->Create("Printer");
  o.local_scale = {1, 2, 1};
  Probe& owner = w.scene->Create("Controller").Add<Probe>();
  bool done = false;
  w.scene->tweens().Start(
      o, ShakeScale(1, 0.1f, vibrato, randomness, fade_out).Then(owner, [&] { done = true; }));
  const int legs = vibrato + 1;
  std::vector<Vec3> at;
  for (int i = 0; i < legs; ++i) {
    EXPECT_FALSE(done) << "leg " << i;
    w.engine.Step(1.0 / legs);
    at.push_back(o.local_scale);
  }
  EXPECT_TRUE(done);
  return at;
}

float PushLength(Vec3 scale) {
  return std::hypot(scale.x - 1, scale.y - 2);
}

// Without fade-out every push reaches the full strength in the flat plane (z stays), each a new
// direction; the shake ends exactly on the scale it started from, its on-complete at its end.
TEST(ScaleShakeTest, EveryPushHasTheStrengthAndTheShakeEndsOnTheStartScale) {
  const std::vector<Vec3> at = ShakeAtPushes(1, 10, 90, /*fade_out=*/false);
  ASSERT_EQ(at.size(), 11u);
  for (size_t i = 0; i + 1 < at.size(); ++i) {
    EXPECT_NEAR(PushLength(at[i]), 0.1f, 1e-4) << "push " << i;
    EXPECT_EQ(at[i].z, 1) << "push " << i;
  }
  EXPECT_NE(at[0].x, at[1].x);
  EXPECT_EQ(at.back().x, 1);
  EXPECT_EQ(at.back().y, 2);
  EXPECT_EQ(at.back().z, 1);
}

// Fade-out shrinks the pushes evenly towards the end; with no randomness each push is straight against
// the one before.
TEST(ScaleShakeTest, FadeOutShrinksThePushesAndNoRandomnessAlternatesThem) {
  const std::vector<Vec3> faded = ShakeAtPushes(1, 4, 90, /*fade_out=*/true);
  ASSERT_EQ(faded.size(), 5u);
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(PushLength(faded[size_t(i)]), 0.1f * (1 - i / 4.0f), 1e-4) << i;
  const std::vector<Vec3> straight = ShakeAtPushes(3, 6, 0, /*fade_out=*/false);
  for (size_t i = 0; i + 2 < straight.size(); ++i) {
    EXPECT_NEAR(straight[i].x - 1, -(straight[i + 1].x - 1), 1e-4) << i;
    EXPECT_NEAR(straight[i].y - 2, -(straight[i + 1].y - 2), 1e-4) << i;
  }
}

// A short shake with few pushes a second still shakes once and comes back; the directions come from
// the seeded generator, so a run repeats itself and another seed shakes otherwise.
TEST(ScaleShakeTest, AShortShakePushesAtLeastOnceAndTheSeedDecidesTheDirections) {
  World w;
  GameObject& o = w.scene->Create("Printer");
  w.scene->tweens().Start(o, ShakeScale(0.2f, 0.1f, 2, 3, false));
  w.engine.Step(0.1);  // the middle of the two legs: the one push
  EXPECT_NEAR(std::hypot(o.local_scale.x - 1, o.local_scale.y - 1), 0.1f, 1e-4);
  w.engine.Step(0.1);
  EXPECT_EQ(o.local_scale.x, 1);
  EXPECT_EQ(o.local_scale.y, 1);

  const std::vector<Vec3> a = ShakeAtPushes(7, 10, 90, false), b = ShakeAtPushes(7, 10, 90, false),
                          c = ShakeAtPushes(8, 10, 90, false);
  for (size_t i = 0; i < a.size(); ++i) {
    EXPECT_EQ(a[i].x, b[i].x) << i;
    EXPECT_EQ(a[i].y, b[i].y) << i;
  }
  EXPECT_NE(a[0].x, c[0].x);
}

}  // namespace
