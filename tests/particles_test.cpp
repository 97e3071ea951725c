/*
 * Steps a particle emitter by hand and reads back its live particles, so each expectation follows
 * from rate, lifetime and time passed. The fixture begins with a rate of 0 and a lifetime of 5 s;
 * a test then sets the fields of def it needs, calls Play and advances. The tests share no state,
 * because the fixture is built anew for each. The last test uses a second scene to check that
 * Start and Advance of a scene drive its emitters too.
 */
#include "engine/particles.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/animator.h"
#include "engine/engine.h"
#include "engine/scene.h"

namespace engine {
namespace {

// A sparkle emitter on a child of a moved parent, so its world position differs from its local one.
class ParticleEmitterTest : public ::testing::Test {
 protected:
  ParticleEmitterTest()
      : scene(std::make_unique<Scene>(engine, "T")),
        chair(scene->Create("Chair")),
        sparkle(scene->Create("Sparkle", &chair)),
        emitter(sparkle.AddEmitter()) {
    // The parent is neither turned nor scaled, so the emitter's world position is the plain sum
    // (10 + 1, 5 + 0) = (11, 5).
    chair.local_position = {10, 5, 0};
    sparkle.local_position = {1, 0, 0};
    emitter.def.rate = 0;
    emitter.def.lifetime = 5;
    scene->Start();
  }

  // Rounds to the nearest whole number of steps: 0.5 s at 1/60 is 30 steps even if the division
  // gives 29.999.
  void Run(double seconds, double step = 1.0 / 60) {
    for (int i = 0; i < static_cast<int>(seconds / step + 0.5); ++i) emitter.Advance(step);
  }

  // Members are built in this order and destroyed in reverse: the scene needs the engine, and the
  // three references point to things the scene made.
  Engine engine;
  std::unique_ptr<Scene> scene;
  GameObject& chair;
  GameObject& sparkle;
  ParticleEmitter& emitter;
};

TEST_F(ParticleEmitterTest, BurstComesOutAtOnceAtTheWorldPosition) {
  emitter.def.burst = 12;
  emitter.Play();
  ASSERT_EQ(emitter.particles().size(), 12u);
  for (const Particle& p : emitter.particles()) EXPECT_EQ(p.position, (Vec2{11, 5}));
  EXPECT_TRUE(emitter.IsPlaying());
}

TEST_F(ParticleEmitterTest, RateIsExactOverTime) {
  struct Case {
    float rate;
    double seconds, step;
    size_t want;
  };
  // The lifetime of 5 s outlasts the longest case, so nothing expires and the count is rate times
  // seconds, as in 7.5 * 2 = 15. At 144 steps a second a rate of 3 owes about 0.02 particles a
  // step, so fractions must carry over; at 100 with 0.1 s steps, ten are due in one step.
  for (Case c : {Case{20, 1, 1.0 / 60, 20}, Case{7.5f, 2, 1.0 / 60, 15}, Case{3, 1, 1.0 / 144, 3},
                 Case{100, 0.5, 0.1, 50}}) {
    SCOPED_TRACE(testing::Message() << "rate " << c.rate << " step " << c.step);
    emitter.Clear();
    emitter.def.rate = c.rate;
    emitter.Play();
    Run(c.seconds, c.step);
    EXPECT_EQ(emitter.particles().size(), c.want);
  }
}

TEST_F(ParticleEmitterTest, OnceEmitterStopsAfterItsDuration) {
  emitter.def.looping = false;
  emitter.def.duration = 0.5f;
  emitter.def.rate = 10;
  emitter.Play();
  // Runs 29 of the 30 steps that make up 0.5 s, so the next single step is the one that reaches
  // the duration.
  Run(0.5 - 1.0 / 60);
  EXPECT_TRUE(emitter.IsPlaying());
  Run(1.0 / 60);
  EXPECT_FALSE(emitter.IsPlaying());
  EXPECT_EQ(emitter.particles().size(), 5u);
  Run(1);
  EXPECT_EQ(emitter.particles().size(), 5u);

  emitter.Play();  // a replay restarts the duration
  Run(0.5);
  // Five old particles, about 2 s old at most and so still alive, plus five new ones.
  EXPECT_EQ(emitter.particles().size(), 10u);
}

TEST_F(ParticleEmitterTest, ParticlesFlyFallAndFade) {
  emitter.def.burst = 1;
  emitter.def.spread = 0;
  emitter.def.direction = 0;
  emitter.def.speed = 2;
  emitter.def.gravity = {0, -4};
  emitter.def.lifetime = 1;
  emitter.def.size = 0.2f;
  emitter.def.end_size = 1;
  emitter.def.color = {1, 0, 0, 1};
  emitter.def.end_color = {0, 0, 1, 0};
  emitter.Play();
  // One step to half the lifetime. The velocity changes first, to -4 * 0.5 = -2, and then moves
  // the particle: y = 5 - 2 * 0.5 = 4. Colour and size are halfway, the size at 0.2 + 0.8 * 0.5 =
  // 0.6.
  emitter.Advance(0.5);
  const Particle& p = emitter.particles().at(0);
  EXPECT_NEAR(p.velocity.x, 2, 1e-5f);
  EXPECT_NEAR(p.velocity.y, -2, 1e-5f);
  EXPECT_NEAR(p.position.x, 12, 1e-5f);
  EXPECT_NEAR(p.position.y, 4, 1e-5f);
  const Color c = emitter.ColorOf(p);
  EXPECT_NEAR(c.r, 0.5f, 1e-5f);
  EXPECT_NEAR(c.b, 0.5f, 1e-5f);
  EXPECT_NEAR(c.a, 0.5f, 1e-5f);
  EXPECT_NEAR(emitter.SizeOf(p), 0.6f, 1e-5f);
}

TEST_F(ParticleEmitterTest, StopEndsEmissionButParticlesLiveOut) {
  emitter.def.burst = 5;
  emitter.def.rate = 30;
  emitter.def.lifetime = 1;
  emitter.Play();
  emitter.Stop();
  EXPECT_FALSE(emitter.IsPlaying());
  const Vec2 start = emitter.particles().at(0).position;
  Run(0.5);
  ASSERT_EQ(emitter.particles().size(), 5u);
  EXPECT_NE(emitter.particles()[0].position, start);  // still moving
  Run(0.5);
  EXPECT_TRUE(emitter.particles().empty());
}

TEST_F(ParticleEmitterTest, NeverMoreThanTheCap) {
  emitter.def.max_particles = 10;
  emitter.def.burst = 50;
  emitter.def.rate = 100;
  emitter.Play();
  EXPECT_EQ(emitter.particles().size(), 10u);
  Run(1);
  EXPECT_EQ(emitter.particles().size(), 10u);

  emitter.Clear();
  emitter.def.rate = 1e9f;  // a silly rate is cut to the room left, not looped over
  emitter.def.lifetime = 0.05f;
  // Clear left the emitter playing, so it refills without another Play.
  Run(0.5);
  EXPECT_EQ(emitter.particles().size(), 10u);
}

TEST_F(ParticleEmitterTest, InactiveObjectNeitherEmitsNorMoves) {
  emitter.def.burst = 3;
  emitter.Play();
  const std::vector<Particle> before = emitter.particles();
  chair.SetActive(false);
  emitter.def.rate = 60;
  Run(1);
  ASSERT_EQ(emitter.particles().size(), 3u);
  EXPECT_EQ(emitter.particles()[1].position, before[1].position);
  EXPECT_EQ(emitter.particles()[1].age, 0);
  EXPECT_TRUE(emitter.IsPlaying());
  emitter.Stop();
  EXPECT_FALSE(emitter.IsPlaying());

  // Played while hidden: the burst waits for the object to show.
  emitter.Clear();
  emitter.def.rate = 0;
  emitter.Play();
  EXPECT_TRUE(emitter.IsPlaying());
  EXPECT_TRUE(emitter.particles().empty());
  chair.SetActive(true);
  emitter.Advance(1.0 / 60);
  EXPECT_EQ(emitter.particles().size(), 3u);
}

TEST_F(ParticleEmitterTest, PauseChangesNothing) {
  emitter.def.burst = 4;
  emitter.def.rate = 30;
  emitter.def.looping = false;
  emitter.def.duration = 0.1f;
  emitter.Play();
  Run(0.05);
  const std::vector<Particle> before = emitter.particles();
  for (int i = 0; i < 100; ++i) emitter.Advance(0);
  ASSERT_EQ(emitter.particles().size(), before.size());
  for (size_t i = 0; i < before.size(); ++i) {
    EXPECT_EQ(emitter.particles()[i].position, before[i].position);
    EXPECT_EQ(emitter.particles()[i].age, before[i].age);
  }
  EXPECT_TRUE(emitter.IsPlaying());  // the duration does not run out during the pause
}

TEST_F(ParticleEmitterTest, SameSeedSameParticles) {
  auto run = [&](uint64_t seed) {
    ParticleEmitter e(sparkle, seed);
    e.def.burst = 20;
    e.def.rate = 40;
    e.Play();
    for (int i = 0; i < 30; ++i) e.Advance(1.0 / 60);
    std::vector<float> out;
    for (const Particle& p : e.particles()) out.insert(out.end(), {p.position.x, p.position.y, p.velocity.x});
    return out;
  };
  const auto first = run(7);
  EXPECT_EQ(first, run(7));
  EXPECT_NE(first, run(8));
}

TEST_F(ParticleEmitterTest, SceneDrivesEmittersAndPlaysOnAwake) {
  // The fixture's scene has already started, and play_on_awake must be set before Start to take
  // effect.
  Engine e2;
  auto s2 = std::make_unique<Scene>(e2, "T2");
  auto& o = s2->Create("Confetti");
  auto& em = o.AddEmitter();
  em.def.play_on_awake = true;
  em.def.burst = 2;
  em.def.rate = 10;
  em.def.lifetime = 5;
  s2->Start();
  EXPECT_TRUE(em.IsPlaying());
  EXPECT_EQ(em.particles().size(), 2u);
  // The burst of 2 plus 10 * 0.5 = 5 from the rate makes 7.
  s2->Advance(0.5);
  EXPECT_EQ(em.particles().size(), 7u);
}

}  // namespace
}  // namespace engine
