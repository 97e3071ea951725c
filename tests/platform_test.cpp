/*
 * Checks the random number source and the recording platform by what callers can observe. The
 * random tests seed their generators with fixed numbers, so a run can be repeated exactly, and
 * look at bounds, spread and replay. The recording tests make calls and then compare two records
 * of them: the events in a Trace handed over by pointer, and the values the platform keeps itself.
 * Debug lines are checked in the platform's own list and on stderr.
 */
#include "engine/platform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <climits>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "engine/trace.h"

namespace engine {
namespace {

// The field `key` of `e`, or nothing when it is absent.
std::optional<TraceValue> Field(const TraceEvent& e, const std::string& key) {
  const TraceValue* v = e.Get(key);
  // Copying into an optional lets a missing key fail an EXPECT_EQ against a TraceValue instead of
  // dereferencing null.
  return v ? std::optional<TraceValue>(*v) : std::nullopt;
}

TEST(RandomTest, RangeCoversExactlyLoToBelowHi) {
  struct Bounds {
    int lo, hi;
  };
  // The last two ranges touch the ends of int, where careless arithmetic on the bounds would
  // overflow.
  for (Bounds b : {Bounds{0, 3}, Bounds{-2, 2}, Bounds{5, 6}, Bounds{INT_MAX - 3, INT_MAX},
                   Bounds{INT_MIN, INT_MIN + 3}}) {
    SCOPED_TRACE(std::to_string(b.lo) + ".." + std::to_string(b.hi));
    Random r(7);
    std::set<int> seen;
    // With at most four values to hit, 2000 draws make a missed one practically impossible.
    for (int i = 0; i < 2000; ++i) seen.insert(r.Range(b.lo, b.hi));
    std::set<int> expected;
    for (int v = b.lo; v < b.hi; ++v) expected.insert(v);
    EXPECT_EQ(seen, expected);  // every value below hi turns up, and hi itself never does
  }
}

TEST(RandomTest, EmptyOrReversedRangeGivesLo) {
  Random r(3);
  EXPECT_EQ(r.Range(4, 4), 4);
  EXPECT_EQ(r.Range(9, 2), 9);
  EXPECT_EQ(r.RangeF(2.5f, 2.5f), 2.5f);
}

TEST(RandomTest, SameSeedGivesTheSameSequence) {
  // Alternating the two kinds of draw checks that both replay from one seed. The generator is
  // taken by reference so that it advances.
  auto draw = [](Random& r) {
    std::vector<double> out;
    for (int i = 0; i < 50; ++i) {
      out.push_back(r.Range(0, 1000));
      out.push_back(r.RangeF(-1.f, 1.f));
    }
    return out;
  };
  Random a(42), b(42), c(43);
  auto first = draw(a);
  EXPECT_EQ(first, draw(b));
  EXPECT_NE(first, draw(c));
  c.Seed(42);  // reseeding replays the run
  EXPECT_EQ(first, draw(c));
}

TEST(RandomTest, RangeFStaysWithinBothEnds) {
  Random r(11);
  // Each starts at the opposite end, so the draws have to pull it across.
  float least = 1, most = 0;
  for (int i = 0; i < 5000; ++i) {
    float v = r.RangeF(0.f, 1.f);
    ASSERT_GE(v, 0.f);
    ASSERT_LE(v, 1.f);
    least = std::min(least, v);
    most = std::max(most, v);
  }
  EXPECT_LT(least, 0.01f);  // spread over the whole span, not bunched at one end
  EXPECT_GT(most, 0.99f);
  // The width of this span overflows a float to infinity, so computing lo + t * (hi - lo) directly
  // would leave the range or give NaN, which fails these comparisons too.
  for (int i = 0; i < 100; ++i) {
    float v = r.RangeF(-FLT_MAX, FLT_MAX);
    ASSERT_GE(v, -FLT_MAX);
    ASSERT_LE(v, FLT_MAX);
  }
}

TEST(RecordingPlatformTest, WritesEachCallToTheTrace) {
  Trace trace;
  RecordingPlatform p(&trace);
  p.Vibrate(40);
  p.VibratePattern({0, 100, 50, 100}, -1);
  p.CancelVibration();
  p.OpenUrl("https://example.invalid/app");
  p.Quit();
  p.Quit();  // only the first one ends the game
  p.SetSleepTimeout(-1);
  p.SetTargetFrameRate(60);
  p.SetMultiTouch(false);
  p.SetCursorVisible(false);

  std::vector<std::string> kinds;
  for (auto& e : trace.events()) kinds.push_back(e.kind);
  // Ten calls leave nine events. The checks below index by this order: 0 to 2 vibration, 3 the
  // URL, 4 the quit, 5 to 8 the settings.
  EXPECT_EQ(kinds, (std::vector<std::string>{"vibrate", "vibrate", "vibrate", "open_url", "quit", "setting",
                                             "setting", "setting", "setting"}));
  auto& ev = trace.events();
  EXPECT_EQ(Field(ev[0], "ms"), TraceValue{int64_t{40}});
  // RawJson goes into the output unquoted, so the pattern appears there as an array and not as a
  // string.
  EXPECT_EQ(Field(ev[1], "pattern"), TraceValue{RawJson{"[0,100,50,100]"}});
  EXPECT_EQ(Field(ev[1], "repeat"), TraceValue{int64_t{-1}});
  EXPECT_NE(ev[1].ToJson().find("\"pattern\":[0,100,50,100]"), std::string::npos) << ev[1].ToJson();
  EXPECT_EQ(Field(ev[2], "cancel"), TraceValue{true});
  EXPECT_EQ(Field(ev[3], "url"), TraceValue{std::string("https://example.invalid/app")});
  EXPECT_TRUE(ev[4].fields.empty());
  struct Setting {
    const char* name;
    TraceValue value;
  };
  const Setting settings[] = {{"sleep_timeout", int64_t{-1}},
                              {"target_frame_rate", int64_t{60}},
                              {"multi_touch", false},
                              {"cursor_visible", false}};
  for (size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(settings[i].name);
    EXPECT_EQ(ev[5 + i].Text("name"), settings[i].name);
    EXPECT_EQ(Field(ev[5 + i], "value"), settings[i].value);
  }

  // The three vibration calls share one event kind but are kept apart here, so 40 is the only
  // entry.
  EXPECT_EQ(p.vibrations, std::vector<int64_t>{40});
  ASSERT_EQ(p.patterns.size(), 1u);
  EXPECT_EQ(p.patterns[0].first, (std::vector<int64_t>{0, 100, 50, 100}));
  EXPECT_EQ(p.patterns[0].second, -1);
  EXPECT_EQ(p.cancels, 1);
  EXPECT_EQ(p.urls, std::vector<std::string>{"https://example.invalid/app"});
  EXPECT_TRUE(p.quit_requested());
  EXPECT_EQ(p.sleep_timeout, -1);
  EXPECT_EQ(p.target_frame_rate, 60);
  EXPECT_FALSE(p.multi_touch);
  EXPECT_FALSE(p.cursor_visible());
}

TEST(RecordingPlatformTest, NegativeDurationsAreIgnored) {
  Trace trace;
  RecordingPlatform p(&trace);
  p.Vibrate(-5);
  // One negative entry drops the whole pattern, not just that step.
  p.VibratePattern({0, -100, 50}, 0);
  EXPECT_TRUE(p.vibrations.empty());
  EXPECT_TRUE(p.patterns.empty());
  EXPECT_TRUE(trace.events().empty());
}

TEST(RecordingPlatformTest, RecordsWithoutATrace) {
  RecordingPlatform p;
  p.Vibrate(10);
  p.OpenUrl("https://example.invalid/");
  p.Quit();
  EXPECT_EQ(p.vibrations, std::vector<int64_t>{10});
  EXPECT_EQ(p.urls.size(), 1u);
  EXPECT_TRUE(p.quit_requested());
}

TEST(PlatformDebugLogTest, OffAtLaunchOnAfterTheSwitch) {
  RecordingPlatform p;
  EXPECT_FALSE(p.debug_log());
  // Capturing starts before the first line, so the exact match below also proves that "before"
  // never reached stderr.
  testing::internal::CaptureStderr();
  p.DebugLog("before");
  p.SetDebugLog(true);
  p.DebugLog("after");
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(p.debug_lines(), std::vector<std::string>{"after"});
  EXPECT_EQ(err, "debug: after\n");
}

}  // namespace
}  // namespace engine
