// The three intros on their real scene files, on game time: the cut scene's moments and states per
// patient, its own end with the black cover, skip (also just before the end), home, the exit panel's
// pause, and a failing progression call.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/animator.h"
#include "engine/audio.h"
#include "engine/components.h"
#include "engine/object.h"
#include "engine/particles.h"
#include "game_support.h"
#include "intro/talking_scene.h"
#include "shell/service_hooks.h"

namespace {

using testing_support::Game;

// When each step of an intro happens, in game seconds from its start.
struct Moments {
  // Absolute times, not durations: lengthening an early step means moving each later value too.
  // The initialisers name the fields, so they have to keep this order. In the three tables `end`
  // is `cover` plus 0.85, as in 21.35 + 0.85 = 22.2 for the panda.
  double walk_start, arrived, landed, giraffe_called, giraffe_arrived, zoom_start, zoom_end, telling,
      bubble_opens, reply, closing, closed, undimmed, cover, end;
};

// What each intro does and when.
struct Intro {
  const char* scene;
  const char* treatment;
  const char* side_pose;  // object names in the scene
  const char* on_chair;
  const char* reply;
  // Idle and walking are read on the side pose, telling and closing on the seated patient, which
  // is a different object with its own animator.
  const char* idle_state;
  const char* walking_state;
  const char* telling_state;
  const char* closing_state;  // on the seated patient once the bubble starts closing or has closed
  // Local position of the side pose at the moment it lands, in its parent's space and not the
  // world's.
  engine::Vec3 jump_to;
  Moments at;
  // Whole lists in sending order, complete by the time the cover shows. They are compared for
  // equality, so an extra or repeated event fails as surely as one that is absent.
  std::vector<std::string> named, progression;
};

// The patient's objects are called Pinguin in this scene as well. They are lookup paths, so they
// follow the scene file and not the patient.
const Intro kPanda{.scene = "Talking Panda",
                   .treatment = "GamePlay Panda",
                   .side_pose = "Pinguin_SidePose",
                   .on_chair = "Pinguin_On_Chair",
                   .reply = "PinguinReply",
                   .idle_state = "Panda_Idle_Animation",
                   .walking_state = "Panda_Walking_Animation",
                   .telling_state = "Panda_Telling_Animation",
                   .closing_state = "Panda_Telling_Black_Animation",
                   .jump_to = {0.65f, -4.35f, 1},
                   .at = {.walk_start = 3.65,
                          .arrived = 4.65,
                          .landed = 5.4,
                          .giraffe_called = 6.75,
                          .giraffe_arrived = 8.25,
                          .zoom_start = 9.45,
                          .zoom_end = 10.45,
                          .telling = 10.95,
                          .bubble_opens = 12.2,
                          .reply = 12.2,
                          .closing = 19.2,
                          .closed = 19.6,
                          .undimmed = 20.35,
                          .cover = 21.35,
                          .end = 22.2},
                   .named = {"Talking_Panda_Start", "Talking_Panda_Complete"},
                   .progression = {"1:PandaCutScene", "2:PandaCutScene"}};
// The slowest of the three: the walk alone takes 2 s (4.3 to 6.3) where the others take 1 s. Its
// end at 30.55 sets the least time a run left alone has to be allowed.
const Intro kPiggy{.scene = "Talking Piggy",
                   .treatment = "GamePlay Piggy",
                   .side_pose = "Piggy_SidePose",
                   .on_chair = "Piggy_On_Chair",
                   .reply = "PiggyReply",
                   .idle_state = "Piggy_Idle_Animation",
                   .walking_state = "Piggy_Walking_Animation",
                   .telling_state = "Piggy Front Pose Seeing Upward",
                   .closing_state = "Piggy Front Pose Idle_00",
                   .jump_to = {0.65f, -4.35f, 1},
                   .at = {.walk_start = 4.3,
                          .arrived = 6.3,
                          .landed = 7.55,
                          .giraffe_called = 10.05,
                          .giraffe_arrived = 12.55,
                          .zoom_start = 15.05,
                          .zoom_end = 17.05,
                          .telling = 18.05,
                          .bubble_opens = 20.05,
                          .reply = 20.05,
                          .closing = 27.05,
                          .closed = 27.45,
                          .undimmed = 28.7,
                          .cover = 29.7,
                          .end = 30.55},
                   // This intro sends its skip event when the pig starts to walk in, and no start event.
                   .named = {"Talking_Piggy_Skip", "Talking_Piggy_Complete"},
                   .progression = {"1:PiggyCutScene", "2:PiggyCutScene"}};
// The only intro whose reply comes later than its bubble: 12.6 + 2 = 14.6. Closing follows the
// reply by 7 s in all three, so here the bubble stays open 9 s before it closes at 21.6.
const Intro kPinguin{.scene = "Talking Pinguin",
                     .treatment = "GamePlay Pinguin",
                     .side_pose = "Pinguin_SidePose",
                     .on_chair = "Pinguin_On_Chair",
                     .reply = "PinguinReply",
                     .idle_state = "Penguin_Idle_Animation",
                     .walking_state = "Penguin_Walking_Animation",
                     .telling_state = "Pinguin_OnSeat_Telling_Animation",
                     .closing_state = "Pinguin_OnSeat_Telling_Back_Animation",
                     .jump_to = {1.35f, -4.25f, 1},
                     // The mother and the baby grow for 2 s before the penguin answers.
                     .at = {.walk_start = 3.65,
                            .arrived = 4.65,
                            .landed = 5.4,
                            .giraffe_called = 7.15,
                            .giraffe_arrived = 8.65,
                            .zoom_start = 9.85,
                            .zoom_end = 10.85,
                            .telling = 11.35,
                            .bubble_opens = 12.6,
                            .reply = 14.6,
                            .closing = 21.6,
                            .closed = 22.0,
                            .undimmed = 22.75,
                            .cover = 23.75,
                            .end = 24.6},
                     .named = {"Talking_Pinguin_Start", "Talking_Pinguin_Complete"},
                     .progression = {"1:PinguinCutScene", "2:PinguinCutScene"}};
const Intro* const kIntros[] = {&kPanda, &kPiggy, &kPinguin};

// One game per intro and case. The tests compare complete lists of scene loads, sounds and
// analytics, so a game used twice would carry the first run's entries into the second.
struct IntroGame {
  Game g;
  explicit IntroGame(const Intro& intro) { g.Load(intro.scene); }

  // Looked up afresh at each call and dereferenced at once, so it may be called only while an
  // intro scene is loaded.
  intro::TalkingScene& controller() { return *g.Find("Intro_Controller").Get<intro::TalkingScene>(); }
  /// Runs to just after game time `t`, so whatever falls due at `t` has happened.
  void At(double t) { g.RunToGameTime(t + 1e-3); }
  const std::string& State(const std::string& path) { return g.Find(path).animator()->current_state(); }
  engine::GameObject& Camera() { return g.Find("Main Camera"); }
  // Gives -1 for a sound that has not played. Every expected moment is positive, so the comparison
  // then fails with a readable number instead of reading the front of an empty list.
  double FirstPlay(const std::string& sound) {
    auto at = g.Plays(sound);
    return at.empty() ? -1 : at.front();
  }
};

// Compares each axis by itself, so a failure names the axis by its line and the check by `what`.
// The test goes on afterwards.
void ExpectVec(const engine::Vec3& v, engine::Vec3 expected, const char* what) {
  EXPECT_NEAR(v.x, expected.x, 1e-3) << what;
  EXPECT_NEAR(v.y, expected.y, 1e-3) << what;
  EXPECT_NEAR(v.z, expected.z, 1e-3) << what;
}

// ---- the cut scene left alone ----

TEST(IntroTest, EachIntroRunsItsMomentsAndStatesInOrder) {
  // The checks below go forward through one run, so a new one belongs at its place in time: states
  // and positions are read live and cannot be looked up once the game has moved on.
  for (const Intro* intro : kIntros) {
    SCOPED_TRACE(intro->scene);
    IntroGame t(*intro);
    const std::string side = std::string("Patient_Path/") + intro->side_pose;
    const std::string giraffe = "Giraffe_Path/Jirrafe";
    EXPECT_EQ(t.g.Find("Bg_Sound").sound()->volume(), 0) << "the music fades in";

    // The walk-in: the camera has gone to the door and the patient walks to the chair.
    t.At(intro->at.walk_start);
    EXPECT_EQ(t.State(side), intro->walking_state);
    // The tolerance is ten times finer than the millisecond At() adds. The sound must therefore be
    // stamped with the moment it fell due, not with the later time at which the test looks.
    EXPECT_NEAR(t.FirstPlay("Walking_Sound"), intro->at.walk_start, 1e-4);
    EXPECT_NEAR(t.g.Find("Bg_Sound").sound()->volume(), 0.5f, 1e-4) << "the music has faded in over 2 s";
    t.At(intro->at.arrived);
    EXPECT_EQ(t.State(side), intro->idle_state);
    EXPECT_NEAR(t.FirstPlay("JumpToSeat_Sound"), intro->at.arrived, 1e-4);
    EXPECT_NEAR(t.Camera().local_position.x, 0, 1e-3);

    // The jump ends on the chair: the seated patient and the giraffe take over.
    t.g.RunToGameTime(intro->at.landed - 0.02);
    // Together with the check after landing this pins the handover to a narrow window: the side
    // pose is still there 0.02 s before the moment and gone 0.001 s after it.
    EXPECT_TRUE(t.g.Active(side));
    t.At(intro->at.landed);
    // The side pose is already inactive here, as the next check shows, but it is still found by
    // path and keeps the position the jump left it at.
    ExpectVec(t.g.Find(side).local_position, intro->jump_to, "the jump lands on its target");
    EXPECT_FALSE(t.g.Active(side));
    EXPECT_TRUE(t.g.Active(intro->on_chair));
    EXPECT_TRUE(t.g.Active(giraffe));
    EXPECT_EQ(t.State(giraffe), "Zarafa_Talking_Anim");

    // The camera has looked at the giraffe by the door; it walks up and asks.
    t.At(intro->at.giraffe_called);
    // The tolerance is wide because the camera is moving again: a millisecond after the moment it
    // has already left -7.
    EXPECT_NEAR(t.Camera().local_position.x, -7, 0.1) << "and now pans back with the giraffe";
    EXPECT_EQ(t.State(giraffe), "Zarafa_Walking_Anim_03");
    t.At(intro->at.giraffe_arrived);
    ExpectVec(t.g.Find(giraffe).local_position, {-2, -5.9f, 0}, "the giraffe stops by the chair");
    EXPECT_EQ(t.State(giraffe), "sampleanimation");
    EXPECT_NEAR(t.FirstPlay("WhatHappenedToYou"), intro->at.giraffe_arrived, 1e-4);

    // The zoom, then the patient tells.
    t.At(intro->at.zoom_start);
    EXPECT_EQ(t.State(giraffe), "Zarafa_Talking_Anim");
    t.At(intro->at.zoom_end);
    EXPECT_NEAR(t.Camera().camera()->field_of_view, 35, 1e-3);
    ExpectVec(t.Camera().local_position, {1, -0.5f, -10}, "zoomed in");
    t.At(intro->at.telling);
    EXPECT_FALSE(t.g.Active(giraffe));
    EXPECT_EQ(t.State(intro->on_chair), intro->telling_state);
    // The bubble's parent object is switched on within the next half second, well before the
    // bubble itself opens: for the panda telling starts at 10.95 and the bubble opens at 12.2.
    EXPECT_FALSE(t.g.Active("Think_Pop_Obj"));
    t.At(intro->at.telling + 0.5);
    EXPECT_TRUE(t.g.Active("Think_Pop_Obj"));

    // The thought bubble.
    t.At(intro->at.bubble_opens);
    EXPECT_NEAR(t.g.Find("Think_Pop_Obj/Think_Pop_BlackScreen").sprite()->color.a, 0.6f, 1e-4);
    EXPECT_NEAR(t.FirstPlay("PopUp_Open_Sound"), intro->at.bubble_opens, 1e-4);
    t.At(intro->at.bubble_opens + 1);
    // All three axes are 0.6 here, while the closed bubble further down ends at {0, 0, 1}. The
    // opening and the closing treat z differently.
    ExpectVec(t.g.Find("Think_Pop_Obj/Think_Bubble_03").local_scale, {0.6f, 0.6f, 0.6f},
              "the later tween wins");
    // For the panda and the piggy this moment is already a second in the past, as the reply comes
    // with the bubble. That does no harm, since FirstPlay reads the recorded time. Only the
    // penguin's reply is still ahead, by one more second.
    t.At(intro->at.reply);
    EXPECT_NEAR(t.FirstPlay(intro->reply), intro->at.reply, 1e-4);

    // Closing: the bubble shrinks, the dimming goes, the camera zooms out, the cover comes.
    t.At(intro->at.closing);
    EXPECT_NEAR(t.FirstPlay("PopUp_Close_Sound"), intro->at.closing, 1e-4);
    t.At(intro->at.closed);
    ExpectVec(t.g.Find("Think_Pop_Obj/Think_Bubble_03").local_scale, {0, 0, 1}, "the bubble has closed");
    EXPECT_EQ(t.State(intro->on_chair), intro->closing_state);
    t.At(intro->at.undimmed);
    EXPECT_NEAR(t.g.Find("Think_Pop_Obj/Think_Pop_BlackScreen").sprite()->color.a, 0, 1e-4);
    t.g.RunToGameTime(intro->at.cover - 0.02);
    // Checked 0.02 s early so that a cover coming too soon is caught. Looking only at the moment
    // itself would pass with a cover that had been up for a while.
    EXPECT_FALSE(t.g.Active("BlackImage_FadeIn"));
    t.At(intro->at.cover);
    EXPECT_NEAR(t.Camera().camera()->field_of_view, 60, 1e-3);
    EXPECT_TRUE(t.g.Active("BlackImage_FadeIn"));
    // Read while the cover has only just come up, 0.85 s before the scene ends: the complete
    // events are sent by then and do not wait for the switch.
    EXPECT_EQ(t.g.Analytics("named"), intro->named);
    EXPECT_EQ(t.g.Analytics("progression"), intro->progression);
  }
}

// Left alone, each intro switches to its treatment once, at its own moment, 0.85 s after the black cover.
TEST(IntroTest, LeftAloneEachIntroSwitchesToItsTreatmentOnceAtItsMoment) {
  for (const Intro* intro : kIntros) {
    SCOPED_TRACE(intro->scene);
    IntroGame t(*intro);
    // The limit of 40 s leaves room beyond the longest intro, which ends at 30.55.
    EXPECT_TRUE(t.g.RunUntil([&] { return t.g.scene_name() != intro->scene; }, 40));
    EXPECT_EQ(t.g.scene_name(), intro->treatment);
    // The trace keeps the time the cover became active, so it can still be asked for after the
    // intro's scene has been replaced.
    const double cover = t.g.FirstAt("active", "name", "BlackImage_FadeIn");
    EXPECT_NEAR(cover, intro->at.end - 0.85, 1e-4);
    // The load takes effect at the end of the frame in which the switch fell due.
    const double loaded = t.g.engine.trace().OfKind("scene_load").back()->stamp.t;
    EXPECT_GE(loaded, intro->at.end - 1e-6);
    EXPECT_LT(loaded, intro->at.end + Game::kDt + 1e-6);
    EXPECT_EQ(t.g.SceneLoads(), (std::vector<std::string>{intro->scene, intro->treatment}));
    // Two more seconds in the treatment: a second switch left pending by the intro would show up
    // as a third load.
    t.g.Run(2);
    EXPECT_EQ(t.g.SceneLoads().size(), 2u);
  }
}

TEST(IntroTest, TheBurgerPictureAlternatesEveryHalfSecondAndEndsOnTheBittenBurger) {
  IntroGame t(kPanda);
  const std::string cloud = "Think_Pop_Obj/Think_Bubble_03/";
  // Besides telling which picture is up, this checks that all five objects agree: the second hand
  // with burgers 2 and 3, or the first hand with burger 1, never a mixture.
  auto bitten_shown = [&] {
    bool two = t.g.Active(cloud + "Hand_02");
    EXPECT_EQ(t.g.Active(cloud + "Burger_02"), two);
    EXPECT_EQ(t.g.Active(cloud + "Burger_03"), two);
    EXPECT_NE(t.g.Active(cloud + "Hand_01"), two);
    EXPECT_NE(t.g.Active(cloud + "Burger_01"), two);
    return two;
  };
  t.At(kPanda.at.bubble_opens);
  EXPECT_FALSE(bitten_shown()) << "the whole burger first";
  // From the opening at 12.2 the whole burger is still up at 12.7 (i = 1), the bitten one at 13.2
  // (i = 2), the whole one again at 13.7. The last look, i = 12, is at 18.2, a second before
  // closing.
  for (int i = 1; i <= 12; ++i) {
    SCOPED_TRACE(i);
    t.At(kPanda.at.bubble_opens + 0.5 * i);
    EXPECT_EQ(bitten_shown(), i % 2 == 0);
    EXPECT_EQ(t.g.Find(cloud + "Burger_Particles").emitter()->IsPlaying(), i % 2 == 0)
        << "crumbs with each bite";
  }
  t.At(kPanda.at.closing);
  EXPECT_TRUE(bitten_shown());
}

TEST(IntroTest, ThePenguinsMotherAndMirroredBabyGrowAfterASecondAndThenTalkAndListen) {
  IntroGame t(kPinguin);
  const std::string cloud = "Think_Pop_Obj/Think_Bubble_03/";
  // 13.5 s, just short of the second the two wait. The full size is checked at 14.6, which is also
  // when the penguin replies.
  t.At(kPinguin.at.bubble_opens + 0.9);
  ExpectVec(t.g.Find(cloud + "Pinguin_Baby").local_scale, {0, 0, 1}, "not yet");
  t.At(kPinguin.at.bubble_opens + 2);
  // The negative x does the mirroring, so whatever sets this scale has to keep the sign. A plain
  // 0.65 would turn the baby round.
  ExpectVec(t.g.Find(cloud + "Pinguin_Baby").local_scale, {-0.65f, 0.65f, 1}, "the baby is drawn mirrored");
  ExpectVec(t.g.Find(cloud + "Pinguin_Mommy").local_scale, {0.85f, 0.85f, 1}, "the mother");
  EXPECT_EQ(t.State(cloud + "Pinguin_Baby"), "Pinguin_Baby_Listening_Animation");
  EXPECT_EQ(t.State(cloud + "Pinguin_Mommy"), "Pinguin_Mommy_Talking_Animation");
  // 21.8 s, halfway through the 0.4 s in which the bubble shrinks. The shrinking is the parent's,
  // so the baby's local scale must not change, nor may its listening animation overwrite it.
  t.g.RunToGameTime(kPinguin.at.closing + 0.2);
  ExpectVec(t.g.Find(cloud + "Pinguin_Baby").local_scale, {-0.65f, 0.65f, 1},
            "the animation left the scale alone");
}

// ---- skip and home ----

TEST(IntroTest, SkipCoversTheScreenSilencesTheMusicAndSwitchesOnce) {
  // `at` is the game time at which the tap begins. The late cases leave two switches pending: the
  // panda tapped at 21.25 is due to switch a little after 22.1, and the cut scene's own switch is
  // due at 22.2.
  struct Case {
    const Intro* intro;
    double at;
    const char* event;
  } cases[] = {
      {&kPanda, 1, "Talking_Panda_Skip"},
      {&kPinguin, 13, "Talking_Pinguin_Skip"},
      // Just before the cover of its own end: two switches are pending, the scene still ends in the
      // treatment.
      {&kPanda, kPanda.at.cover - 0.1, "Talking_Panda_Skip"},
      {&kPinguin, kPinguin.at.cover - 0.05, "Talking_Pinguin_Skip"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.intro->scene) + " at " + std::to_string(c.at));
    IntroGame t(*c.intro);
    t.g.RunToGameTime(c.at);
    t.g.Tap("Skip_Button");
    // Taken after the tap, which itself uses up frames, because the fade and the switch are
    // counted from the press taking effect.
    const double pressed = t.g.scene().now();
    EXPECT_TRUE(t.g.Active("BlackImage_FadeIn"));
    std::vector<std::string> named = t.g.Analytics("named");
    ASSERT_FALSE(named.empty());
    EXPECT_EQ(named.back(), c.event);
    t.g.RunToGameTime(pressed + 0.5);
    // Near the end the cut scene's own cover starts the same fade again a moment later.
    EXPECT_LT(t.g.Find("Bg_Sound").sound()->volume(), 0.01f);
    // 0.8 s is still inside the 0.85 s before the switch. Any later and the intro's scene, with
    // the music object looked up below, could be gone.
    t.g.RunToGameTime(pressed + 0.8);
    EXPECT_NEAR(t.g.Find("Bg_Sound").sound()->volume(), 0, 1e-4)
        << "and stays silent, even during the fade-in";
    t.g.RunUntil([&] { return t.g.scene_name() != c.intro->scene; }, 2);
    EXPECT_EQ(t.g.scene_name(), c.intro->treatment);
    // The earlier of the two pending switches decides, so even the late cases are measured from
    // the press. The allowance of one frame covers the load waiting for the end of its frame.
    EXPECT_NEAR(t.g.engine.trace().OfKind("scene_load").back()->stamp.t, pressed + 0.85, Game::kDt + 1e-6);
    t.g.Run(2);
    // The switch that lost must not fire in the treatment and load it a second time.
    EXPECT_EQ(t.g.SceneLoads(), (std::vector<std::string>{c.intro->scene, c.intro->treatment}));
  }
}

TEST(IntroTest, ThePiggyIntroHasNoSkip) {
  IntroGame t(kPiggy);
  EXPECT_EQ(t.g.scene().FindByPath("Canvas/Skip_Button"), nullptr);
  // Neither the button nor the operation behind it exists. The skip event in this intro's expected
  // list comes from the walk-in, not from a press.
  EXPECT_FALSE(t.controller().HasOp("Skip_Button_Func"));
}

TEST(IntroTest, HomeLeavesForTheClinicAtOnceWithoutTheCover) {
  struct Case {
    const Intro* intro;
    std::vector<std::string> design, named;
  } cases[] = {
      {&kPanda, {"PandaCutSceneBackButton"}, {"Talking_Panda_Start", "Talking_Panda_Back"}},
      {&kPiggy, {"PiggyCutSceneBackButton"}, {"Talking_Piggy_Skip", "Talking_Piggy_Back"}},
      {&kPinguin, {"PinguinCutSceneBackButton"}, {"Talking_Pinguin_Start", "Talking_Pinguin_Back"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.intro->scene);
    IntroGame t(*c.intro);
    // A second after the bubble opens, in the middle of the cut scene, with its later steps and
    // its own end still outstanding.
    t.g.RunToGameTime(c.intro->at.bubble_opens + 1);
    t.g.Tap("Home_Button");
    // Nothing is run between the tap and this check: the clinic has to be loaded by the time the
    // tap returns.
    EXPECT_EQ(t.g.scene_name(), "Selection");
    // FirstAt gives a negative time when there is no such entry, so this says that the cover never
    // showed.
    EXPECT_LT(t.g.FirstAt("active", "name", "BlackImage_FadeIn"), 0);
    EXPECT_EQ(t.g.Analytics("design"), c.design);
    EXPECT_EQ(t.g.Analytics("named"), c.named);
  }
}

// The cover fades the cut scene out but takes nothing from the child: home goes home under it, after a
// skip as after the cut scene's own end, and a skip under the end's cover changes nothing.
TEST(IntroTest, HomeAndSkipActUnderTheBlackCoverToItsLastMoment) {
  // `then` stays below 0.85, after which the switch would have replaced the scene and there would
  // be no button left to press. The 0.8 cases press in the last twentieth of a second.
  struct Case {
    const Intro* intro;
    bool skip_first;  // else the cut scene runs to its own cover
    double then;      // seconds after the cover showed
    const char* press;
    const char* scene;       // where the intro goes
    const char* last_named;  // the last named event the intro sends
  } cases[] = {
      {&kPanda, true, 0.5, "Home_Button", "Selection", "Talking_Panda_Back"},
      {&kPinguin, true, 0.8, "Home_Button", "Selection", "Talking_Pinguin_Back"},
      {&kPanda, false, 0.8, "Home_Button", "Selection", "Talking_Panda_Back"},
      {&kPiggy, false, 0.5, "Home_Button", "Selection", "Talking_Piggy_Back"},
      {&kPinguin, false, 0.5, "Home_Button", "Selection", "Talking_Pinguin_Back"},
      {&kPinguin, false, 0.3, "Skip_Button", "GamePlay Pinguin", "Talking_Pinguin_Complete"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.intro->scene) + " " + c.press +
                 (c.skip_first ? " after skip" : " at the end"));
    IntroGame t(*c.intro);
    if (c.skip_first) {
      t.At(5);
      t.g.Tap("Skip_Button");
    } else {
      t.At(c.intro->at.cover);
    }
    // Has to hold before going on: without the cover the time read next would be negative and the
    // tap would come at a meaningless moment.
    ASSERT_TRUE(t.g.Active("BlackImage_FadeIn"));
    const double covered = t.g.FirstAt("active", "name", "BlackImage_FadeIn");
    t.g.RunToGameTime(covered + c.then - 2 * Game::kDt);  // the tap takes a frame to press, one to release
    t.g.Tap(c.press);
    t.g.RunUntil([&] { return t.g.scene_name() != c.intro->scene; }, 2);
    // Exactly one switch after the intro. When home is pressed, the switch to the treatment that
    // the cover had pending must not follow it.
    EXPECT_EQ(t.g.SceneLoads(), (std::vector<std::string>{c.intro->scene, c.scene}));
    EXPECT_EQ(t.g.Analytics("named").back(), c.last_named);
    // A skip that restarted the wait would show here: pressed 0.3 s after the penguin's cover at
    // 23.75, it would switch at 24.9 instead of 24.6.
    if (!c.skip_first && std::string(c.press) == "Skip_Button") {
      EXPECT_NEAR(t.g.engine.trace().OfKind("scene_load").back()->stamp.t, c.intro->at.end, Game::kDt + 1e-6)
          << "at the cut scene's own end";
    }
  }
}

// ---- the exit panel ----

TEST(IntroTest, WithTheExitPanelOpenTheCutSceneStandsStillAndResumesWhereItStopped) {
  IntroGame t(kPanda);
  // 0.3 s after the bubble opened at 12.2, so its sound is already counted and the scene has
  // plenty left to hold still.
  t.g.RunToGameTime(12.5);
  t.g.Back();
  t.g.Run(0.2);
  t.g.Back();  // while open: nothing
  EXPECT_EQ(t.g.Plays("PopUp_Open_Sound").size(), 2u) << "the bubble's, and the panel's once";
  // Time is not expected to stop the instant the panel opens. The stop is asserted only after
  // these 0.7 s in all, and the game time to hold is read after that.
  t.g.Run(0.5);
  ASSERT_EQ(t.g.engine.time_scale(), 0);
  EXPECT_EQ(t.g.engine.listener_volume(), 0);
  const double stopped = t.g.scene().now();
  const engine::Vec3 bubble = t.g.Find("Think_Pop_Obj/Think_Bubble_03").local_scale;
  // Long enough to matter: 10 s on from 12.5 would be past the intro's end at 22.2, so a cut scene
  // that kept running would have left by now.
  t.g.Run(10);
  EXPECT_EQ(t.g.scene().now(), stopped);
  ExpectVec(t.g.Find("Think_Pop_Obj/Think_Bubble_03").local_scale, bubble, "the bubble holds");
  EXPECT_EQ(t.g.scene_name(), kPanda.scene) << "its own end is held too";
  // The panel's button has to work at time scale 0, or the game could not be resumed.
  t.g.Tap("Exit_No_Button");
  EXPECT_EQ(t.g.engine.time_scale(), 1);
  EXPECT_EQ(t.g.engine.listener_volume(), 1);
  t.g.RunUntil([&] { return t.g.scene_name() != kPanda.scene; }, 30);
  EXPECT_EQ(t.g.scene_name(), kPanda.treatment);
  // The pause adds nothing to game time, so the cover still comes at 21.35 although more than ten
  // further seconds have been stepped through.
  EXPECT_NEAR(t.g.FirstAt("active", "name", "BlackImage_FadeIn"), kPanda.at.cover, 1e-4) << "on game time";
  EXPECT_EQ(t.g.SceneLoads().size(), 2u);
}

TEST(IntroTest, TheExitPanelsConfirmSendsTheIntrosExitEventAndQuits) {
  const std::pair<const Intro*, const char*> cases[] = {
      {&kPanda, "Talking_Panda_Exit"}, {&kPiggy, "Talking_Piggy_Exit"}, {&kPinguin, "Talking_Pinguin_Exit"}};
  for (auto& [intro, event] : cases) {
    SCOPED_TRACE(intro->scene);
    IntroGame t(*intro);
    // Pressed at the very start, before any intro has sent a named event, so the exit event is
    // expected alone in the list.
    t.g.Back();
    t.g.Tap("Exit_Yes_Button");
    EXPECT_TRUE(t.g.engine.quit_requested());
    EXPECT_EQ(t.g.Analytics("named"), std::vector<std::string>{event});
  }
}

TEST(IntroTest, AFailingProgressionCallIsLoggedAndTheIntroStillEndsInTheTreatment) {
  Game g;
  // Set before the scene is loaded, so that the failure is in force for the start call as well as
  // for the complete call.
  shell::StandIns(g.engine).progression_failure = "analytics service not ready";
  g.Load(kPiggy.scene);
  g.RunUntil([&] { return g.scene_name() != kPiggy.scene; }, 40);
  EXPECT_EQ(g.scene_name(), kPiggy.treatment);
  int logged = 0;
  // Counts by scene and exact text, so other log lines do not matter. Two entries also show that
  // the first failure did not stop the second call from being made.
  for (auto* e : g.engine.trace().OfKind("log"))
    if (e->stamp.scene == kPiggy.scene && e->Text("text") == "analytics service not ready") ++logged;
  EXPECT_EQ(logged, 2) << "the start and the complete call";
  // The named events arrive unchanged, so a failing progression call may not cut short the step
  // that makes it.
  EXPECT_EQ(g.Analytics("named"), kPiggy.named);
}

}  // namespace
