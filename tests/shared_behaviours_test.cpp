// The small behaviours many scenes share, loaded from scene text and run on game time: the task bar's
// fades, the hint marker's tween, the pointing hand, the frame ping-pong, the eye blinking and the scale
// correction for wide screens.

#include "shell/shared_behaviours.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/scene.h"
#include "engine/scene_file.h"
#include "engine/tween.h"

using namespace engine;

namespace {

// Some expected moments fall between two steps: 1.125 lies between the frames at 1.12 and 1.13,
// yet it is checked to 1e-5. The expectations therefore rely on trace stamps that carry the moment
// a wait ran out, not the time of the frame that noticed it.
constexpr double kDt = 0.01;

// An engine with the shared behaviours registered, running one scene loaded from text.
struct Stage {
  Engine engine;
  // The behaviours have to be registered before Load, because the scene text refers to them by
  // type name. The config is moved into the engine here, so a test must fill it in before it
  // builds the Stage.
  explicit Stage(EngineConfig config = {}) : engine(std::move(config)) {
    shell::RegisterSharedBehaviours(engine.registry());
  }
  // Takes one or more JSON objects separated by commas, without the surrounding brackets, which
  // are added here.
  Scene& Load(const std::string& objects) {
    engine.RunScene(LoadSceneText(engine, "T", "{\"objects\": [" + objects + "]}", "scenes/t.json"));
    return *engine.scene();
  }
  Scene& scene() { return *engine.scene(); }
  GameObject& Obj(const std::string& path) {
    GameObject* o = scene().FindByPath(path);
    EXPECT_NE(o, nullptr) << path;
    return *o;
  }
  /// Steps frames until game time reaches `t`.
  void RunTo(double t) {
    while (scene().now() < t - 1e-9) engine.Step(kDt);
  }
  /// Steps frames for `seconds` of unscaled time, whatever the time scale.
  void RunFrames(double seconds) {
    // Counts frames instead of watching the clock: at time scale 0 game time stands still and
    // RunTo would loop for ever. Adding 0.5 rounds to the nearest count, so a quotient that falls
    // just below 300 still gives 300 steps.
    for (int i = 0, n = int(seconds / kDt + 0.5); i < n; ++i) engine.Step(kDt);
  }
  /// Game moments at which `name` was switched to `active`.
  std::vector<double> Switches(const std::string& name, bool active) {
    std::vector<double> out;
    // Matches on the object's name, not its path, so two objects with the same name in one scene
    // would have their switches mixed in one list.
    for (const TraceEvent* e : engine.trace().OfKind("active"))
      if (e->Text("name") == name && e->Text("active") == (active ? "true" : "false"))
        out.push_back(e->stamp.st);
    return out;
  }
  std::vector<std::string> Warnings() {
    std::vector<std::string> out;
    for (const TraceEvent* e : engine.trace().OfKind("warning")) out.push_back(e->Text("message"));
    return out;
  }
};

// `text` with the first `from` replaced by `to`.
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  // Changes the first match and leaves later ones alone, so `from` must be distinctive enough to
  // hit the intended spot. A missing `from` fails the test but returns the text unchanged, and the
  // test runs on.
  size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

// The size check comes first because the loop indexes both lists by the length of `want`. A failed
// ASSERT leaves this helper, not the test that called it. The tolerance is a thousandth of a
// frame, so a switch that is one frame late fails.
void ExpectMoments(const std::vector<double>& got, const std::vector<double>& want, const std::string& what) {
  ASSERT_EQ(got.size(), want.size()) << what;
  for (size_t i = 0; i < want.size(); ++i) EXPECT_NEAR(got[i], want[i], 1e-5) << what << " #" << i;
}

// ---------------------------------------------------------------- task bar fading

const char* kBar = R"json(
  {"name": "Canvas", "canvas": {}, "children": [
    {"name": "Bar", "image": {"color": [1, 1, 1, 0]},
     "behaviours": [{"type": "Fading_Script", "fields": {"Fading_Items_Array": ["Bar", "Canvas/Bar/Fill"]}}],
     "children": [{"name": "Fill", "image": {"color": [1, 1, 1, 0]}}]}]})json";

TEST(FadingScriptTest, FadesEveryImageOverOnePointTwoSeconds) {
  Stage s;
  s.Load(kBar);
  GameObject& bar = s.Obj("Canvas/Bar");
  auto* fading = bar.Get<shell::Fading_Script>();
  ASSERT_NE(fading, nullptr);
  // The two items are written differently in the scene, one as the bare name Bar and one as a full
  // path, and both must resolve to an image.
  ASSERT_EQ(fading->Fading_Items_Array.size(), 2u);
  fading->CallOp("Do_Fade_In");
  s.RunTo(1.1);
  for (UIImage* image : fading->Fading_Items_Array) {
    // An even fade over 1.2 s stands at 1.1 / 1.2, about 0.917, at this moment: above 0.9 but not
    // yet finished.
    EXPECT_GT(image->color.a, 0.9f);
    EXPECT_LT(image->color.a, 1);
  }
  s.RunTo(1.25);
  // Compared exactly, so the fade has to land on its end value and not merely come close to it.
  for (UIImage* image : fading->Fading_Items_Array) EXPECT_EQ(image->color.a, 1);
  fading->CallOp("Do_Fade_Out");
  // The fade-out began at 1.25 s and so ends at 2.45 s, just before this check.
  s.RunTo(2.5);
  for (UIImage* image : fading->Fading_Items_Array) EXPECT_EQ(image->color.a, 0);
  EXPECT_TRUE(bar.active_self()) << "switching the bar off is the caller's business";
}

TEST(FadingScriptTest, FadeInRightAfterFadeOutEndsFullyVisible) {
  // Once at the same moment, once half-way through the fade-out.
  for (double gap : {0.0, 0.6}) {
    Stage s;
    s.Load(kBar);
    auto* fading = s.Obj("Canvas/Bar").Get<shell::Fading_Script>();
    // The scene text starts both images at alpha 0, so they are made opaque first to give the
    // fade-out something to fade.
    for (UIImage* image : fading->Fading_Items_Array) image->color.a = 1;
    fading->Do_Fade_Out();
    // With a gap of 0 no frame is stepped here, so both calls fall on the same moment.
    s.RunTo(gap);
    fading->Do_Fade_In();
    // Two seconds is past the end of both fades. A fade-out still running beside the fade-in, or
    // finishing after it, would show as an alpha below 1.
    s.RunTo(gap + 2);
    for (UIImage* image : fading->Fading_Items_Array) EXPECT_EQ(image->color.a, 1) << "gap " << gap;
  }
}

// ---------------------------------------------------------------- hint marker

const char* kTooth = R"json(
  {"name": "Tooth", "sprite": {}, "behaviours": [{"type": "Hint_Script", "fields": {"Hint_Object": "Tooth/Hint"}}],
   "children": [
     {"name": "Hint", "active": false, "sprite": {},
      "tweens": [{"id": "hint_pulse", "property": "scale", "to": [2, 2], "duration": 1, "ease": "Ease_Linear",
                  "loops": -1, "loop_type": "yoyo"}]}]},
  {"name": "Tooth_2", "sprite": {}, "behaviours": [{"type": "Hint_Script", "fields": {
     "Hint_Object": "Tooth_2", "Mini_Task_Completion_Particles": "Tooth_2/Sparkle"}}],
   "children": [{"name": "Sparkle", "emitter": {}}]})json";

TEST(HintScriptTest, ShowsAndPulsesTheMarkerThenHoldsItHidden) {
  Stage s;
  s.Load(kTooth);
  GameObject& hint = s.Obj("Tooth/Hint");
  auto* script = s.Obj("Tooth").Get<shell::Hint_Script>();
  ASSERT_NE(script, nullptr);
  EXPECT_EQ(script->Hint_Object, hint.sprite());
  EXPECT_EQ(script->Mini_Task_Completion_Particles, nullptr) << "the particles may be left out";
  EXPECT_EQ(s.Obj("Tooth_2").Get<shell::Hint_Script>()->Mini_Task_Completion_Particles,
            s.Obj("Tooth_2/Sparkle").emitter());

  s.RunTo(0.5);
  EXPECT_EQ(hint.local_scale.x, 1) << "the pulse waits for DoStart_Tweening";
  script->CallOp("DoStart_Tweening");
  EXPECT_TRUE(hint.active_self());
  // Half a second into the one-second pulse from scale 1 to 2, hence 1.5.
  s.RunTo(1.0);
  EXPECT_NEAR(hint.local_scale.x, 1.5f, 1e-3);
  // The pulse has now run 1.5 s: one second up to 2, then half a second back down to 1.5.
  s.RunTo(2.0);
  EXPECT_NEAR(hint.local_scale.x, 1.5f, 1e-3) << "on its way back (yoyo, for ever)";

  script->CallOp("DoStop_Tweening");
  EXPECT_FALSE(hint.active_self());
  const float held = hint.local_scale.x;
  s.RunTo(3.0);
  EXPECT_EQ(hint.local_scale.x, held);

  script->DoStart_Tweening();  // resumes where it stood
  s.RunTo(3.25);
  // The scale was held at 1.5 on the way down, so another 0.25 s brings it to 1.25.
  EXPECT_NEAR(hint.local_scale.x, held - 0.25f, 1e-3);
}

// ---------------------------------------------------------------- pointing hand

const char* kHand = R"json(
  {"name": "Indication", "active": ACTIVE,
   "behaviours": [{"type": "IndicationScript", "fields": {
     "Hand_01": "Indication/Hand_01", "Hand_02": "Indication/Hand_02", "duration": 0.5}}],
   "children": [{"name": "Hand_01", "sprite": {}}, {"name": "Hand_02", "active": false, "sprite": {}}]})json";

// kHand is not valid JSON until the ACTIVE placeholder is filled in. The match is case-sensitive,
// so the lower-case "active" keys are left alone.
std::string HandScene(bool active) {
  return Replaced(kHand, "ACTIVE", active ? "true" : "false");
}

TEST(IndicationScriptTest, HandsAlternateEveryDurationAndStandStillInThePause) {
  Stage s;
  s.Load(HandScene(true));
  // Stops between the switch at 2.0 s and the one due at 2.5 s, so the lists below hold complete
  // swaps and the pause starts 0.2 s into a period.
  s.RunTo(2.2);
  ExpectMoments(s.Switches("Hand_01", false), {0.5, 1.5}, "Hand_01 hidden");
  ExpectMoments(s.Switches("Hand_02", true), {0.5, 1.5}, "Hand_02 shown");
  ExpectMoments(s.Switches("Hand_01", true), {1.0, 2.0}, "Hand_01 shown");

  s.engine.SetTimeScale(0);
  // Three seconds would hold six periods if the wait ran on unscaled time.
  s.RunFrames(3);
  EXPECT_EQ(s.Switches("Hand_01", false).size(), 2u) << "nothing switches while paused";
  s.engine.SetTimeScale(1);
  // The 0.2 s waited before the pause still counts: the next switch comes at 2.5 s, 0.3 s after
  // time resumes.
  s.RunTo(2.6);
  ExpectMoments(s.Switches("Hand_01", false), {0.5, 1.5, 2.5}, "after the pause");
}

TEST(IndicationScriptTest, ShownAgainKeepsOneChainStartingFromTheFrameShown) {
  Stage s;
  s.Load(HandScene(false));
  GameObject& indication = s.Obj("Indication");
  s.RunTo(1.0);
  EXPECT_TRUE(s.Switches("Hand_01", false).empty()) << "nothing runs before the indication is shown";

  indication.SetActive(true);  // between frames, as a controller's step would
  s.RunTo(2.2);
  ExpectMoments(s.Switches("Hand_01", false), {1.5}, "first showing");
  ExpectMoments(s.Switches("Hand_01", true), {2.0}, "first showing");

  // Hidden while Hand_01 shows, shown again 0.2 s later: Hand_01 stays a full period, then the hands
  // alternate at the same rate as before (the old chain does not run beside the new one).
  indication.SetActive(false);
  // Hand_01 was shown at 2.0 s, so the chain that was hidden at 2.2 s had its next switch due at
  // 2.5 s. Showing again at 2.4 s must replace that with 2.9 s.
  s.RunTo(2.4);
  indication.SetActive(true);
  const double shown_at = s.scene().now();
  s.RunTo(shown_at + 2.2);
  // The trace keeps the whole run, so the hide at 1.5 s from the first showing is filtered out.
  // What remains should be about 2.9 and 3.9 s; a surviving old chain would add moments of its
  // own, starting with 2.5 s.
  std::vector<double> hides;
  for (double t : s.Switches("Hand_01", false))
    if (t > shown_at) hides.push_back(t);
  ExpectMoments(hides, {shown_at + 0.5, shown_at + 1.5}, "after showing again");
}

// ---------------------------------------------------------------- frame loop

// Which frame is shown: the index of the one frame switched on, -1 for none, -2 for more than one.
int ShownFrame(const std::vector<GameObject*>& frames) {
  int shown = -1;
  for (size_t i = 0; i < frames.size(); ++i) {
    GameObject& f = *frames[i];
    // The loop shows a frame through the component's enabled flag, not by switching the object on.
    // The image is looked at first, so frame 1's sprite, which stays enabled, is not mistaken for
    // a shown frame.
    bool on = f.image() ? f.image()->enabled : f.sprite()->enabled;
    // Once the result is -2 it stays -2, however many more frames are on.
    if (on) shown = shown == -1 ? int(i) : -2;
  }
  return shown;
}

std::string LoopScene(int frames, bool on) {
  // Frame 1 is a UI image with a sprite beside it: the image is the frame, the sprite is left alone.
  std::string list, children;
  // Builds two lists in step: the paths that go into OnOff_Array and the child objects they point
  // to. The array order is the order in which the frames play.
  for (int i = 0; i < frames; ++i) {
    std::string name = "F" + std::to_string(i);
    list += std::string(i ? ", " : "") + "\"Loop/" + name + "\"";
    children += std::string(i ? ", " : "") + "{\"name\": \"" + name + "\", " +
                (i == 1 ? "\"image\": {}, \"sprite\": {}" : "\"sprite\": {}") + "}";
  }
  return R"({"name": "Loop", "behaviours": [{"type": "OnOff_Script", "fields": {"OnOff_Array": [)" + list +
         R"(], "OnOff_DelayTime": 0.2, "Is_OnOff": )" + (on ? "true" : "false") + R"(}}], "children": [)" +
         children + "]}";
}

TEST(OnOffScriptTest, PingPongsThroughTheFramesAndRests) {
  struct Sample {
    double t;
    int frame;
  };
  // With a period of 0.2 s, three frames show 0 from 0 s, 1 from 0.2 s, 2 from 0.4 s, 1 from 0.8 s
  // and nothing from 1.0 to 2.2 s, where the cycle repeats. A single frame repeats every 1.4 s.
  // Most samples sit 0.02 s to either side of a change, which pins it down without depending on
  // the exact frame.
  struct Case {
    int frames;
    std::vector<Sample> samples;
  } cases[] = {
      // Forward 0, 1, 2; the last frame twice; back to 1; frame 0 is not seen on the way back; a rest of
      // one period plus 1 s; then forward again.
      {3,
       {{0, 0},
        {0.18, 0},
        {0.22, 1},
        {0.38, 1},
        {0.42, 2},
        {0.78, 2},
        {0.82, 1},
        {0.98, 1},
        {1.02, -1},
        {2.18, -1},
        {2.22, 0},
        {2.42, 1},
        {2.62, 2},
        {3.02, 1}}},
      // One frame: shown for one period, then nothing for one period plus 1 s.
      {1, {{0, 0}, {0.18, 0}, {0.22, -1}, {1.38, -1}, {1.42, 0}, {1.62, -1}}},
  };
  for (const Case& c : cases) {
    Stage s;
    s.Load(LoopScene(c.frames, true));
    auto* loop = s.Obj("Loop").Get<shell::OnOff_Script>();
    ASSERT_NE(loop, nullptr);
    // The samples must be in rising order of time, since RunTo can only move forward.
    for (const Sample& at : c.samples) {
      s.RunTo(at.t);
      EXPECT_EQ(ShownFrame(loop->OnOff_Array), at.frame) << c.frames << " frames at " << at.t;
    }
    // The frame that has both an image and a sprite is F1, which a one-frame scene does not
    // contain.
    if (c.frames > 1) {
      EXPECT_TRUE(s.Obj("Loop/F1").sprite()->enabled) << "an image frame's sprite is left alone";
    }
  }
}

TEST(OnOffScriptTest, SwitchedOffNeverChangesWhatTheSceneShows) {
  Stage s;
  s.Load(LoopScene(3, false));
  // One frame off and two on is a mix the loop would disturb as soon as it touched any of them.
  s.Obj("Loop/F0").sprite()->enabled = false;
  // Longer than a full cycle of 2.2 s, so a loop running by mistake would have started.
  s.RunTo(4);
  EXPECT_FALSE(s.Obj("Loop/F0").sprite()->enabled);
  EXPECT_TRUE(s.Obj("Loop/F1").image()->enabled);
  EXPECT_TRUE(s.Obj("Loop/F2").sprite()->enabled);
  // A counter of -1 means that the loop has not shown a frame yet.
  EXPECT_EQ(s.Obj("Loop").Get<shell::OnOff_Script>()->counter, -1);
}

TEST(OnOffScriptTest, StartsWhenItsObjectIsFirstShown) {
  Stage s;
  // The first "behaviours" key belongs to Loop itself, so the inserted flag hides the parent and
  // not one of its frames.
  s.Load(Replaced(LoopScene(3, true), "\"behaviours\"", "\"active\": false, \"behaviours\""));
  auto* loop = s.Obj("Loop").Get<shell::OnOff_Script>();
  s.RunTo(1.5);
  EXPECT_EQ(loop->counter, -1) << "nothing runs while hidden";
  s.Obj("Loop").SetActive(true);
  s.RunTo(1.55);
  EXPECT_EQ(ShownFrame(loop->OnOff_Array), 0);
  // 0.3 s after the showing falls in frame 1's turn, which lasts from 0.2 to 0.4 s counted from
  // that showing.
  s.RunTo(1.8);
  EXPECT_EQ(ShownFrame(loop->OnOff_Array), 1);
}

// ---------------------------------------------------------------- eye blinking

const char* kEyes = R"json(
  {"name": "Pinguin", "behaviours": [{"type": "Pinguin_Eye_Blinking", "fields": {
     "Eye_01": "Eye_01", "Eye_02": "Eye_02", "Eye_03": "Eye_03", "Eye_04": "Eye_04",
     "If_Lower_Layer_Use": true, "Lower_Eye": "Lower_Eye"}}],
   "children": [{"name": "Eye_01", "active": false}, {"name": "Eye_02", "active": false},
                {"name": "Eye_03", "active": false}, {"name": "Eye_04", "active": false},
                {"name": "Lower_Eye", "active": false}]})json";

TEST(EyeBlinkingTest, BlinksThroughTheFourFramesWithTheLowerLayerOnlyWhenClosed) {
  Stage s;
  s.Load(kEyes);
  s.RunTo(3.3);
  // Open from 1 s, blink 1.125 .. 1.75 s, open for 1.125 s, the next blink from 2.875 s.
  ExpectMoments(s.Switches("Eye_01", true), {1.0, 1.75}, "Eye_01 shown");
  // Eye_02 and Eye_03 appear twice in a blink, once closing and once opening. A whole cycle takes
  // 1.75 s, 0.625 s of blink and 1.125 s open, so each moment of the second blink is the first one
  // plus 1.75: 1.125 becomes 2.875.
  ExpectMoments(s.Switches("Eye_02", true), {1.125, 1.625, 2.875}, "Eye_02 shown");
  ExpectMoments(s.Switches("Eye_03", true), {1.25, 1.5, 3.0, 3.25}, "Eye_03 shown");
  ExpectMoments(s.Switches("Eye_04", true), {1.375, 3.125}, "Eye_04 shown");
  ExpectMoments(s.Switches("Eye_04", false), {1.5, 3.25}, "Eye_04 hidden");
  ExpectMoments(s.Switches("Lower_Eye", true), {1.375, 3.125}, "Lower_Eye shown");
  ExpectMoments(s.Switches("Lower_Eye", false), {1.5, 3.25}, "Lower_Eye hidden");
}

TEST(EyeBlinkingTest, ThePauseHoldsTheClosedEye) {
  Stage s;
  s.Load(kEyes);
  // Inside the closed frame, which lasts from 1.375 to 1.5 s.
  s.RunTo(1.4);
  s.engine.SetTimeScale(0);
  s.RunFrames(5);
  EXPECT_TRUE(s.Obj("Pinguin/Eye_04").active_self());
  EXPECT_TRUE(s.Obj("Pinguin/Lower_Eye").active_self());
  s.engine.SetTimeScale(1);
  // The remaining 0.1 s of the closed frame has run out at 1.5 s, so the eye is opening again
  // through Eye_03.
  s.RunTo(1.52);
  EXPECT_TRUE(s.Obj("Pinguin/Eye_03").active_self());
  EXPECT_FALSE(s.Obj("Pinguin/Lower_Eye").active_self());
}

TEST(EyeBlinkingTest, StartingTheLoopAgainDoesNotRunItTwice) {
  Stage s;
  s.Load(kEyes);
  s.RunTo(0.5);
  s.Obj("Pinguin").Get<shell::Pinguin_Eye_Blinking>()->CallOp("Blinking_Start");
  s.RunTo(2);
  // The restart at 0.5 s moves the closed frame to 0.5 + 1.375 = 1.875 s. If the first loop were
  // still running, its own closed frame at 1.375 s would be listed too.
  ExpectMoments(s.Switches("Eye_04", true), {1.875}, "one blink, counted from the new start");
}

// Hidden mid-blink, the loop stops with the eyes open; shown again, it starts over from its beginning.
TEST(EyeBlinkingTest, HiddenTheLoopStopsWithTheEyesOpenAndStartsOverWhenShown) {
  Stage s;
  s.Load(kEyes);
  s.RunTo(1.3);  // frame 3, closing
  s.Obj("Pinguin").SetActive(false);
  s.RunTo(5);
  // active_self reads the eye's own flag, so it can be true while the parent is hidden.
  EXPECT_TRUE(s.Obj("Pinguin/Eye_01").active_self());
  EXPECT_FALSE(s.Obj("Pinguin/Eye_03").active_self());
  // The object was hidden at 1.3 s, before Eye_04's turn at 1.375 s, so the list must be empty
  // even though the run covers the time before the hiding.
  ExpectMoments(s.Switches("Eye_04", true), {}, "no blink while hidden");
  s.Obj("Pinguin").SetActive(true);
  s.RunTo(7.5);
  ExpectMoments(s.Switches("Eye_04", true), {5 + 1.375}, "the next blink, counted from the new showing");
}

// ---------------------------------------------------------------- scale correction

TEST(MultiResolutionTest, WideScreensGetTheCorrectedScaleAndTheAspectIsLogged) {
  // The logged aspect is height divided by width: 1080 / 1920 = 0.5625. The rows at 1.8 and 2
  // enclose the limit: 1.8 still gets the scale of 110, while 2 leaves the objects as they were.
  // In this table a scale of 1 stands for unchanged.
  struct Case {
    int width, height;
    const char* logged;
    float scale;
  } cases[] = {
      {1920, 1080, "Aspect Ratio is = 0.5625", 110},
      {1080, 1920, "Aspect Ratio is = 1.7777778", 110},
      {1080, 1944, "Aspect Ratio is = 1.8", 110},
      {1080, 2160, "Aspect Ratio is = 2", 1},
      {0, 0, "Aspect Ratio is = nan", 1},  // no screen: no aspect, nothing changes
  };
  for (const Case& c : cases) {
    EngineConfig config;
    config.screen_width = c.width;
    config.screen_height = c.height;
    Stage s(config);
    s.Load(R"({"name": "Fixer", "behaviours": [{"type": "MultiResolution_Quorvel", "fields": {
                 "Objects_To_ReScale_Array": ["Table", "Chair"]}}]},
              {"name": "Table", "scale": [2, 3]}, {"name": "Chair"})");
    std::string what = std::to_string(c.width) + "x" + std::to_string(c.height);
    // Read straight after loading, with no frame stepped, so the behaviour must already have done
    // its work by then.
    auto logs = s.engine.trace().OfKind("log");
    ASSERT_EQ(logs.size(), 1u) << what;
    EXPECT_EQ(logs[0]->Text("text"), c.logged) << what;
    EXPECT_EQ(s.Obj("Chair").local_scale.x, c.scale) << what;
    EXPECT_EQ(s.Obj("Chair").local_scale.y, c.scale) << what;
    EXPECT_EQ(s.Obj("Chair").local_scale.z, 1) << what;
    // Table starts at a height scale of 3. The correction replaces the scale and does not multiply
    // it, so the result is 110 and not 330; without a correction the 3 remains.
    EXPECT_EQ(s.Obj("Table").local_scale.y, c.scale == 1 ? 3 : c.scale) << what;
    s.RunTo(1);
    EXPECT_EQ(s.engine.trace().OfKind("log").size(), 1u) << what << ": it acts once";
  }
}

// ---------------------------------------------------------------- bad scene values

TEST(SharedBehavioursTest, BadSceneValuesAreNamedAndNothingBreaks) {
  // Each case takes a working scene and spoils one field, so exactly one warning is expected and
  // it must name the behaviour, the object and the field.
  struct Case {
    std::string objects;
    std::string warning;
  } cases[] = {
      {Replaced(HandScene(true), "0.5", "0"),
       "IndicationScript on \"Indication\": field \"duration\": must be above 0 seconds, got 0"},
      {Replaced(LoopScene(2, true), "0.2", "-1.5"),
       "OnOff_Script on \"Loop\": field \"OnOff_DelayTime\": cannot be negative, got -1.5"},
      {Replaced(LoopScene(2, true), "\"Is_OnOff\"", "\"counter\": 7, \"Is_OnOff\""),
       "OnOff_Script on \"Loop\": field \"counter\": expected -1 to 1, got 7"},
      {Replaced(kEyes, ", \"Lower_Eye\": \"Lower_Eye\"", ""),
       "Pinguin_Eye_Blinking on \"Pinguin\": field \"Lower_Eye\": needed with If_Lower_Layer_Use"},
  };
  for (const Case& c : cases) {
    Stage s;
    s.Load(c.objects);
    ASSERT_NO_THROW(s.RunTo(4)) << c.warning;
    auto warnings = s.Warnings();
    // One warning after four seconds also shows that the complaint is not repeated with each
    // period or frame.
    ASSERT_EQ(warnings.size(), 1u) << c.warning;
    // A match found at position 0 makes this a prefix test, so the message may carry on after the
    // expected text.
    EXPECT_EQ(warnings[0].rfind(c.warning, 0), 0u) << warnings[0];
  }
}

TEST(SharedBehavioursTest, BadValuesLeaveTheSceneAsItShows) {
  Stage s;
  s.Load(Replaced(HandScene(true), "0.5", "-2"));
  s.RunTo(3);
  // With the duration refused, the hands do not alternate at all: no switch is traced and Hand_01
  // stays up as the scene set it.
  EXPECT_TRUE(s.Switches("Hand_01", false).empty());
  EXPECT_TRUE(s.Obj("Indication/Hand_01").active_self());
}

}  // namespace
