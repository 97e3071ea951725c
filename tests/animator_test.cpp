/*
 * Drives an Animator by hand and checks what it writes to a small tree of objects: position,
 * rotation, scale, colour, alpha, sprite name and active flag. Short helpers build keys, tracks
 * and states, and the fixture supplies the penguin, arm and hand they act on. A test adds its
 * states, in most cases starts the scene, plays one state, advances time by chosen amounts and
 * then reads the objects and the animator's clock. The order matters around the start of the
 * scene: the pose that a reset brings back is captured there, and a default state begins to play
 * there.
 */
#include "engine/animator.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/scene.h"

namespace engine {
namespace {

// Channels left out of the braces become 0, so a scalar track such as alpha or active passes one
// number and a position passes three.
Keyframe Key(float t, std::array<float, 4> v) {
  return Keyframe{t, v, ""};
}
// For sprite tracks: the name carries the value and the four numbers stay 0.
Keyframe SpriteKey(float t, std::string sprite) {
  return Keyframe{t, {}, std::move(sprite)};
}

// With the default length of 0 the state ends at its last key, so a state holding only Slide()
// finishes at 1 s. A longer length keeps it running past that key, as the case held after the last
// key does with a length of 3.
AnimState State(std::string name, std::vector<AnimTrack> tracks, bool loop = false, float length = 0) {
  return AnimState{std::move(name), std::move(tracks), loop, length};
}

// A penguin with a sprite and a UI image, an arm with a hand, and an animator on the penguin.
class AnimatorTest : public ::testing::Test {
 protected:
  // The scene is not started here, so a test can still change the pose or set a default state
  // before its own call to Start.
  AnimatorTest()
      : scene(std::make_unique<Scene>(engine, "T")),
        penguin(scene->Create("Penguin")),
        arm(scene->Create("Arm", &penguin)),
        hand(scene->Create("Hand", &arm)),
        animator(penguin.AddAnimator()) {
    penguin.AddSprite().image = "penguin.png";
    penguin.AddImage().image = "penguin_ui.png";
    hand.AddSprite().image = "hand.png";
  }

  // Declaration order is also construction order: the scene is built from the engine, and the
  // objects and the animator come from the scene. Moving a member up would use something not yet
  // built; on the way out the scene goes before the engine.
  Engine engine;
  std::unique_ptr<Scene> scene;
  GameObject& penguin;
  GameObject& arm;
  GameObject& hand;
  Animator& animator;
};

// A mover that slides the penguin from x 0 to x 10 over 1 s.
AnimTrack Slide() {
  // The empty path means the animator's own object. The motion is linear, so x is ten times the
  // state's time, which the tests below use to read the clock from the position.
  return {"", AnimProperty::kLocalPosition, {Key(0, {0, 0, 0}), Key(1, {10, 0, 0})}};
}

TEST_F(AnimatorTest, KeyframeCases) {
  using Read = std::function<std::vector<float>()>;
  // One row: play the state from 0, advance once by time, then compare what read returns with
  // want, value by value.
  struct Case {
    const char* what;
    AnimState state;
    double time;
    Read read;
    std::vector<float> want;
  };
  const Read position = [this] {
    Vec3 p = penguin.local_position;
    return std::vector<float>{p.x, p.y, p.z};
  };
  const Read alphas = [this] {
    return std::vector<float>{penguin.sprite()->color.a, penguin.image()->color.a};
  };
  // The flag is turned into 1 or 0 so that it fits the same float comparison as the other rows.
  const Read arm_active = [this] { return std::vector<float>{arm.active_self() ? 1.f : 0.f}; };
  // In the first row, 0.5 s is a quarter of the way from the key at 0 to the key at 2, so {10, -4,
  // 2} gives {2.5, -1, 0.5}. Active tracks do not blend: at 0.99 the key at 0.5 still rules,
  // although the next one is only 0.01 s away.
  const std::vector<Case> cases = {
      {"position between keys",
       State("s", {{"", AnimProperty::kLocalPosition, {Key(0, {0, 0, 0}), Key(2, {10, -4, 2})}}}),
       0.5,
       position,
       {2.5f, -1, 0.5f}},
      {"position held before the first key",
       State("s", {{"", AnimProperty::kLocalPosition, {Key(0.5f, {3, 3, 3}), Key(1, {6, 6, 6})}}}),
       0.25,
       position,
       {3, 3, 3}},
      {"position held after the last key",
       State("s", {{"", AnimProperty::kLocalPosition, {Key(0, {0, 0, 0}), Key(1, {4, 5, 6})}}}, false, 3),
       2,
       position,
       {4, 5, 6}},
      {"a jump of two keys at one time takes the later",
       State("s", {{"",
                    AnimProperty::kLocalPosition,
                    {Key(0, {0, 0, 0}), Key(1, {1, 0, 0}), Key(1, {9, 0, 0}), Key(2, {9, 0, 0})}}}),
       1,
       position,
       {9, 0, 0}},
      {"rotation",
       State("s", {{"", AnimProperty::kLocalRotation, {Key(0, {0, 0, 0}), Key(1, {0, 0, 90})}}}),
       0.5,
       [this] { return std::vector<float>{penguin.local_rotation.z}; },
       {45}},
      {"scale",
       State("s", {{"", AnimProperty::kLocalScale, {Key(0, {1, 1, 1}), Key(1, {2, 3, 1})}}}),
       0.5,
       [this] {
         return std::vector<float>{penguin.local_scale.x, penguin.local_scale.y};
       },
       {1.5f, 2}},
      {"alpha on the sprite and the image",
       State("s", {{"", AnimProperty::kAlpha, {Key(0, {1}), Key(1, {0})}}}),
       0.25,
       alphas,
       {0.75f, 0.75f}},
      {"colour on the sprite and the image",
       State("s", {{"", AnimProperty::kColor, {Key(0, {1, 1, 1, 1}), Key(1, {0, 0.5f, 1, 0})}}}),
       0.5,
       [this] {
         // Both targets are read, sprite first, so a colour that reached only one of them fails
         // the row. Halfway, green goes from 1 to 0.5 and gives 0.75, while blue is 1 in both keys
         // and stays 1.
         Color s = penguin.sprite()->color, i = penguin.image()->color;
         return std::vector<float>{s.r, s.g, s.b, s.a, i.r, i.g, i.b, i.a};
       },
       {0.5f, 0.75f, 1, 0.5f, 0.5f, 0.75f, 1, 0.5f}},
      {"active steps: the key at or before the time rules",
       State("s", {{"Arm", AnimProperty::kActive, {Key(0, {1}), Key(0.5f, {0}), Key(1, {1})}}}),
       0.99,
       arm_active,
       {0}},
      {"active steps on the key itself",
       State("s", {{"Arm", AnimProperty::kActive, {Key(0, {0}), Key(0.5f, {1}), Key(1, {0})}}}),
       0.5,
       arm_active,
       {1}},
      {"active before the first key takes the first",
       State("s", {{"Arm", AnimProperty::kActive, {Key(0.5f, {0}), Key(1, {1})}}}),
       0.25,
       arm_active,
       {0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Position and the arm's flag are put back because several rows share them, and a value left
    // by an earlier row could hide a track that wrote nothing. Rotation, scale and colour are left
    // as they are.
    penguin.local_position = {};
    arm.SetActive(true);
    // Every row names its state "s", so each gets an animator of its own that knows no other
    // state.
    Animator fresh(penguin);
    fresh.AddState(c.state);
    fresh.Play("s");
    fresh.Advance(c.time);
    std::vector<float> got = c.read();
    // Stops the test on a size mismatch, since the loop below indexes both vectors by the size of
    // got.
    ASSERT_EQ(got.size(), c.want.size());
    for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], c.want[i], 1e-5f) << "value " << i;
  }
}

TEST_F(AnimatorTest, SpriteSwapStepsOnTheSpriteElseTheImage) {
  // The badge has an image and no sprite, so its swap has to land on the image.
  GameObject& badge = scene->Create("Badge", &penguin);
  badge.AddImage().image = "badge_off.png";
  animator.AddState(
      State("swap", {{"", AnimProperty::kSprite, {SpriteKey(0, "a.png"), SpriteKey(0.5f, "b.png")}},
                     {"Badge", AnimProperty::kSprite, {SpriteKey(0.5f, "badge_on.png")}}}));
  scene->Start();
  animator.Play("swap");
  EXPECT_EQ(penguin.sprite()->image, "a.png");
  EXPECT_EQ(penguin.image()->image, "penguin_ui.png");  // the sprite takes the swap when there is one
  EXPECT_EQ(badge.image()->image, "badge_on.png");      // before its only key: that key
  animator.Advance(0.49);
  EXPECT_EQ(penguin.sprite()->image, "a.png");
  // 0.49 + 0.01 brings the clock to the key at 0.5, and a key counts from its own time on.
  animator.Advance(0.01);
  EXPECT_EQ(penguin.sprite()->image, "b.png");
}

TEST_F(AnimatorTest, LoopWrapsAndOnceClampsAndFinishes) {
  animator.AddState(State("loop", {Slide()}, true));
  animator.AddState(State("once", {Slide()}));
  scene->Start();

  animator.Play("loop");
  // The state is 1 s long, so 1.25 s wraps to 0.25 and x is 2.5. The tolerances leave room for the
  // rounding of 75 small steps.
  for (int i = 0; i < 75; ++i) animator.Advance(1.0 / 60);  // 1.25 s
  EXPECT_NEAR(penguin.local_position.x, 2.5f, 1e-3f);
  EXPECT_NEAR(animator.state_time(), 0.25f, 1e-4f);
  EXPECT_FALSE(animator.finished());

  animator.Play("once");
  EXPECT_EQ(penguin.local_position.x, 0);  // the first frame shows at once
  animator.Advance(0.9);
  EXPECT_FALSE(animator.finished());
  // 0.9 + 0.5 would be 1.4 s; the clock is clamped to the length, which is why the time and x can
  // be compared exactly.
  animator.Advance(0.5);
  EXPECT_TRUE(animator.finished());
  EXPECT_EQ(animator.state_time(), 1.0f);
  EXPECT_EQ(penguin.local_position.x, 10);
  EXPECT_EQ(animator.current_state(), "once");

  // Once done, the last frame is left alone: the game may move the penguin on.
  penguin.local_position.x = 42;
  animator.Advance(0.1);
  EXPECT_EQ(penguin.local_position.x, 42);
}

// The only key is at 0, so the loop has no length to wrap by. The clock must stay at 0 instead of
// gathering the 1 s advanced here, and a looping state does not finish.
TEST_F(AnimatorTest, LoopOfLengthZeroHoldsItsFirstFrame) {
  animator.AddState(State("pose", {{"", AnimProperty::kLocalPosition, {Key(0, {5, 6, 0})}}}, true));
  scene->Start();
  animator.Play("pose");
  for (int i = 0; i < 10; ++i) animator.Advance(0.1);
  EXPECT_EQ(penguin.local_position, (Vec3{5, 6, 0}));
  EXPECT_EQ(animator.state_time(), 0);
  EXPECT_FALSE(animator.finished());
}

TEST_F(AnimatorTest, SpeedScalesTimeAndZeroHolds) {
  animator.AddState(State("once", {Slide()}));
  scene->Start();
  animator.speed = 2;
  animator.Play("once");
  // At speed 2, 29 frames make about 0.97 s of state time, just short of the end; the 30th reaches
  // 1 s.
  for (int i = 0; i < 29; ++i) animator.Advance(1.0 / 60);
  EXPECT_FALSE(animator.finished());
  animator.Advance(1.0 / 60);  // 0.5 s of game time
  EXPECT_TRUE(animator.finished());
  EXPECT_EQ(penguin.local_position.x, 10);

  animator.speed = 0;
  // Playing still applies the first frame at speed 0, which brings x back from 10 to 0; after that
  // the clock does not move.
  animator.Play("once");
  animator.Advance(1);
  EXPECT_EQ(animator.state_time(), 0);
  EXPECT_EQ(penguin.local_position.x, 0);
}

TEST_F(AnimatorTest, ResetRestoresThePoseCapturedAtStart) {
  penguin.local_position = {1, 2, 3};
  // Sprite and image get different alphas, 0.8 and 0.5, because the alpha track writes one value
  // to both and the reset must give each its own back.
  penguin.sprite()->color = {0.2f, 0.4f, 0.6f, 0.8f};
  penguin.image()->color = {0.9f, 0.9f, 0.9f, 0.5f};
  arm.SetActive(false);
  // The tracks cover the owner, a child and a grandchild, and each writes a value unlike the
  // starting pose, so anything the reset misses shows up.
  animator.AddState(State("wave", {Slide(),
                                   {"", AnimProperty::kAlpha, {Key(0, {0})}},
                                   {"", AnimProperty::kSprite, {SpriteKey(0, "wave.png")}},
                                   {"Arm", AnimProperty::kActive, {Key(0, {1})}},
                                   {"Arm/Hand", AnimProperty::kLocalScale, {Key(0, {2, 2, 2})}}}));
  animator.default_state = "wave";
  scene->Start();  // captures the pose above, then plays "wave"
  EXPECT_EQ(animator.current_state(), "wave");
  EXPECT_TRUE(arm.active_self());
  EXPECT_EQ(penguin.sprite()->image, "wave.png");
  scene->Advance(0.5);
  EXPECT_NEAR(penguin.local_position.x, 5, 1e-5f);

  animator.ResetToDefaultPose();
  // The reset also stops playback and leaves no current state; otherwise the next advance would
  // write over the restored pose.
  EXPECT_EQ(animator.current_state(), "");
  EXPECT_EQ(penguin.local_position, (Vec3{1, 2, 3}));
  EXPECT_EQ(penguin.sprite()->color, (Color{0.2f, 0.4f, 0.6f, 0.8f}));
  EXPECT_EQ(penguin.image()->color, (Color{0.9f, 0.9f, 0.9f, 0.5f}));  // each keeps its own alpha
  EXPECT_EQ(penguin.sprite()->image, "penguin.png");
  EXPECT_FALSE(arm.active_self());
  EXPECT_EQ(hand.local_scale, (Vec3{1, 1, 1}));

  // Stopped: advancing changes nothing.
  scene->Advance(0.5);
  EXPECT_EQ(penguin.local_position, (Vec3{1, 2, 3}));
}

TEST_F(AnimatorTest, EnableResetPlayWakesADisabledAnimatorFromTheStart) {
  animator.AddState(State("slide", {Slide()}));
  animator.AddState(State("hide", {{"Arm", AnimProperty::kActive, {Key(0, {0})}}}));
  scene->Start();
  animator.Play("hide");
  EXPECT_FALSE(arm.active_self());
  animator.SetEnabled(false);
  // A disabled animator accepts the call, but the advance that follows moves neither the clock nor
  // the penguin.
  animator.Play("slide");
  animator.Advance(0.5);
  EXPECT_EQ(animator.state_time(), 0);  // disabled: holds
  EXPECT_EQ(penguin.local_position.x, 0);

  animator.EnableResetPlay("slide");
  EXPECT_TRUE(animator.enabled());
  // "slide" has no track for the arm, so only the reset can have made it active again.
  EXPECT_TRUE(arm.active_self());  // the reset undid "hide"
  EXPECT_EQ(animator.current_state(), "slide");
  EXPECT_EQ(animator.state_time(), 0);
  animator.Advance(0.5);
  EXPECT_NEAR(penguin.local_position.x, 5, 1e-5f);
}

TEST_F(AnimatorTest, UnknownStateIsIgnoredWithOneLine) {
  animator.AddState(State("slide", {Slide()}));
  scene->Start();
  animator.Play("slide");
  animator.Advance(0.5);
  ::testing::internal::CaptureStderr();
  // The refused call must leave the running state alone: same name, same 0.5 s and the penguin
  // still at x 5.
  animator.Play("dance");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "animator: Penguin: no state \"dance\"\n");
  EXPECT_EQ(animator.current_state(), "slide");
  EXPECT_EQ(animator.state_time(), 0.5f);
  EXPECT_NEAR(penguin.local_position.x, 5, 1e-5f);
}

TEST_F(AnimatorTest, ChildPathsDriveDescendantsAndMissingOnesAreSkipped) {
  // "Arm/Leg" names no object. Its track is skipped while the tracks before and after it still
  // run.
  animator.AddState(
      State("reach", {{"Arm/Hand", AnimProperty::kLocalPosition, {Key(0, {0, 0, 0}), Key(1, {0, 4, 0})}},
                      {"Arm/Leg", AnimProperty::kLocalPosition, {Key(0, {7, 7, 7})}},
                      {"Arm", AnimProperty::kLocalRotation, {Key(0, {0, 0, 30})}}}));
  scene->Start();
  animator.Play("reach");
  animator.Advance(0.5);
  EXPECT_NEAR(hand.local_position.y, 2, 1e-5f);
  EXPECT_EQ(arm.local_rotation.z, 30);
  EXPECT_EQ(penguin.local_position, (Vec3{}));  // nothing strays onto the owner

  // A destroyed child stops being driven; a new one of that name is found.
  scene->Destroy(hand);
  scene->FlushDestroyed();
  // The clock goes on while the hand is gone, so the path is simply without a target for this
  // step.
  animator.Advance(0.1);
  GameObject& hand2 = scene->Create("Hand", &arm);
  animator.Advance(0.1);
  // 0.5 + 0.1 + 0.1 is 0.7 s, and 0.7 of the way to 4 is 2.8: the new hand joins at the state's
  // current time, not at its start.
  EXPECT_NEAR(hand2.local_position.y, 2.8f, 1e-5f);
}

TEST_F(AnimatorTest, SceneAdvancesOnlyAnimatorsOfActiveObjects) {
  animator.AddState(State("slide", {Slide()}));
  animator.default_state = "slide";
  scene->Start();
  scene->Advance(0.25);
  EXPECT_NEAR(penguin.local_position.x, 2.5f, 1e-5f);
  penguin.SetActive(false);
  scene->Advance(0.25);
  // 0.5 s has passed in the scene, but the clock still reads 0.25 because the penguin was inactive
  // for the second half.
  EXPECT_NEAR(animator.state_time(), 0.25f, 1e-6f);
  penguin.SetActive(true);
  scene->Advance(0);  // the pause
  // Turning the object back on does not restart its state, and a step of 0 adds nothing.
  EXPECT_NEAR(animator.state_time(), 0.25f, 1e-6f);
}

}  // namespace
}  // namespace engine
