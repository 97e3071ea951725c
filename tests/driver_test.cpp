// The headless driver: options, scripts and their errors, and the demo scene driven end to end by a
// script, checked through its trace.

#include "driver.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>

#include "engine/engine.h"
#include "engine/scene.h"
#include "game.h"
#include "options.h"
#include "script.h"
#include "support.h"

namespace fs = std::filesystem;
using app::Options;
using app::ParseOptions;

namespace {

// A temporary folder that can hold a few files.
struct TempDir : testing_support::TempDir {
  TempDir() : testing_support::TempDir("driver_test") {}
  std::string Write(const std::string& name, const std::string& text) const {
    std::ofstream(path / name) << text;
    return (path / name).string();
  }
};

std::vector<nlohmann::json> ReadTrace(const std::string& file) {
  std::vector<nlohmann::json> out;
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line)) out.push_back(nlohmann::json::parse(line));
  return out;
}

TEST(OptionsTest, DefaultsAndValues) {
  std::string error;
  auto o = ParseOptions({"--headless", "--dt", "0.02", "--seed", "42", "--scene", "Demo", "--max-seconds",
                         "3", "--trace", "-", "--screen", "1080x2160"},
                        &error);
  ASSERT_TRUE(o) << error;
  EXPECT_TRUE(o->headless);
  EXPECT_DOUBLE_EQ(o->dt, 0.02);
  EXPECT_EQ(o->seed, 42u);
  EXPECT_EQ(*o->max_seconds, 3);
  EXPECT_EQ(o->trace, "-");
  EXPECT_EQ(o->screen_height, 2160);
  auto shots = ParseOptions({"--screenshot", "0.5:a.png", "--screenshot", "2:dir/b:c.png"}, &error);
  ASSERT_TRUE(shots) << error;
  ASSERT_EQ(shots->screenshots.size(), 2u);
  EXPECT_DOUBLE_EQ(shots->screenshots[0].t, 0.5);
  EXPECT_EQ(shots->screenshots[1].file, "dir/b:c.png");
  auto d = ParseOptions({}, &error);
  ASSERT_TRUE(d);
  EXPECT_DOUBLE_EQ(d->dt, 1.0 / 60);
  EXPECT_FALSE(d->max_seconds);
}

TEST(OptionsTest, BadOptionsAreNamed) {
  struct Case {
    std::vector<std::string> args;
    std::string expected;
  } cases[] = {
      {{"--headles"}, "unknown option \"--headles\""},
      {{"--dt", "0"}, "option --dt: expected seconds above 0"},
      {{"--dt", "fast"}, "option --dt: expected seconds above 0 and at most 1, got \"fast\""},
      {{"--seed", "-3"}, "option --seed: expected a whole number, got \"-3\""},
      {{"--max-seconds"}, "option --max-seconds needs a value"},
      {{"--trace", "--headless"}, "option --trace needs a value"},
      {{"--screen", "10x10"}, "option --screen: expected WIDTHxHEIGHT"},
      {{"--screenshot", "soon:a.png"}, "option --screenshot: expected T:FILE with T in seconds of 0 or more"},
      {{"--screenshot", "-1:a.png"}, "option --screenshot: expected T:FILE"},
      {{"--screenshot", "a.png"}, "option --screenshot: expected T:FILE"},
      {{"--screenshot", "2:"}, "option --screenshot: no file after the time in \"2:\""},
      {{"--autoplay-count", "0"},
       "option --autoplay-count: expected a whole number from 1 to 1000, got \"0\""},
  };
  for (auto& c : cases) {
    std::string error;
    EXPECT_FALSE(ParseOptions(c.args, &error));
    EXPECT_NE(error.find(c.expected), std::string::npos) << error;
  }
}

TEST(ScriptTest, BadLinesAreNamedByFileAndLine) {
  struct Case {
    std::string text;
    std::string expected;
  } cases[] = {
      {"wait 1\ntapp Start_Button\n", "s.txt:2: unknown action \"tapp\""},
      {"wait soon\n", "s.txt:1: usage: wait SECONDS"},
      {"wait -1\n", "s.txt:1: usage: wait SECONDS"},
      {"tap\n", "s.txt:1: usage: tap OBJECT | tap X Y"},
      {"drag Tool seconds=x\n", "s.txt:1: \"seconds\" needs seconds from 0 to 86400, got \"x\""},
      {"wait_until\n", "s.txt:1: usage: wait_until KIND"},
      {"tap A speed=2\n", "s.txt:1: unknown option \"speed\" for tap"},
      {"back now\n", "s.txt:1: back takes nothing more"},
      {"# fine\n\nrelease\nwait 1 seconds=2\n", "s.txt:4: wait takes no seconds="},
      {"wait_until scene_load name=\"Talking Pinguin\n", "s.txt:1: a quote is not closed"},
  };
  for (auto& c : cases) {
    std::string error;
    EXPECT_FALSE(app::ParseScript(c.text, "s.txt", &error));
    EXPECT_NE(error.find(c.expected), std::string::npos) << error;
  }
  std::string error;
  auto ok = app::ParseScript("wait 0.5 # comment\ntap 960 540\nwait_until scene_load name=Demo timeout=3\n",
                             "s", &error);
  ASSERT_TRUE(ok) << error;
  ASSERT_EQ(ok->size(), 3u);
  EXPECT_EQ((*ok)[2].match, (std::vector<std::pair<std::string, std::string>>{{"name", "Demo"}}));
  auto quoted =
      app::ParseScript("wait_until scene_load name=\"Talking Pinguin\"\ntap \"Main Camera\"\n", "s", &error);
  ASSERT_TRUE(quoted) << error;
  EXPECT_EQ((*quoted)[0].match,
            (std::vector<std::pair<std::string, std::string>>{{"name", "Talking Pinguin"}}));
  EXPECT_EQ((*quoted)[1].target, "Main Camera");
}

// A script played on an empty scene without a camera (a screen point is the world point), frame by
// frame: where the pointer is and whether it is down after each frame.
struct ScriptRun {
  testing_support::World w;
  std::vector<engine::Vec2> pointer;
  std::vector<bool> down;
  ScriptRun(const std::string& text, double dt, const std::function<void(engine::Scene&)>& build = {}) {
    if (build) build(*w.scene);
    std::string error;
    auto actions = app::ParseScript(text, "s.txt", &error);
    if (!actions) throw std::runtime_error(error);
    app::ScriptPlayer player(w.engine, std::move(*actions), "s.txt", dt);
    for (int frame = 0; frame < 10000 && player.Tick(&error); ++frame) {
      w.engine.Step(dt);
      pointer.push_back(w.engine.input().pointer());
      down.push_back(w.engine.input().pointer_down());
    }
    if (!error.empty()) throw std::runtime_error(error);
  }
  /// The frame (counted from 1) in which the pointer first went down; 0 if never.
  size_t FirstDown() const {
    for (size_t i = 0; i < down.size(); ++i)
      if (down[i]) return i + 1;
    return 0;
  }
};

// A day's wait at a step so small that its frames pass 2^31 still waits: the count never wraps to an
// end at once.
TEST(ScriptPlayerTest, ALongWaitAtATinyStepDoesNotEndAtOnce) {
  testing_support::World w;
  std::string error;
  auto actions = app::ParseScript("wait 86400\nquit\n", "s.txt", &error);
  ASSERT_TRUE(actions) << error;
  const double dt = 86400.0 / 3e9;  // three billion frames
  app::ScriptPlayer player(w.engine, std::move(*actions), "s.txt", dt);
  for (int frame = 0; frame < 100; ++frame) {
    ASSERT_TRUE(player.Tick(&error)) << "frame " << frame << " " << error;
    w.engine.Step(dt);
  }
  EXPECT_FALSE(w.engine.quit_requested());
}

// A wait lasts exactly its frames at any time step: the action after it acts in the next frame.
TEST(ScriptPlayerTest, AWaitLastsExactlyItsFrames) {
  for (double dt : {1.0 / 60, 1.0 / 30, 0.1, 1.0 / 240}) {
    for (double seconds : {0.0, 0.5, 1.2, 3.0}) {
      ScriptRun run("wait " + std::to_string(seconds) + "\npress 5 5\n", dt);
      const size_t frames = size_t(std::lround(seconds / dt));
      EXPECT_EQ(run.FirstDown(), frames + 1) << "wait " << seconds << " in frames of " << dt;
    }
  }
}

// A drag ends exactly on its point (not a rounding step beside it) after its frames, a one-frame drag too;
// over a tag it passes exactly through each tagged object in turn. The pointer starts at x 128.9, from
// where a plain step towards 1001.3 lands a rounding step beside it.
TEST(ScriptPlayerTest, ADragEndsExactlyOnItsPointAfterItsFrames) {
  struct Case {
    const char* drag;
    double dt;
    std::vector<size_t> frames;       // the drag frame (from 1) that reaches each stop
    std::vector<engine::Vec2> stops;  // where it must be then
  } cases[] = {
      {"drag 1001.3 700.9 seconds=0.5", 1.0 / 60, {30}, {{1001.3f, 700.9f}}},
      {"drag 1001.3 700.9 seconds=0.3", 0.1, {3}, {{1001.3f, 700.9f}}},
      {"drag 1001.3 700.9 seconds=0", 1.0 / 60, {1}, {{1001.3f, 700.9f}}},
      {"drag 1001.3 700.9 seconds=0.004", 1.0 / 240, {1}, {{1001.3f, 700.9f}}},
      {"drag_over_tag Spot seconds=1", 1.0 / 60, {30, 60}, {{1001.3f, 700.9f}, {1005.2f, 95.1f}}},
  };
  for (const Case& c : cases) {
    ScriptRun run(std::string("move 128.9 300\n") + c.drag + "\npress 1 1\n", c.dt, [](engine::Scene& scene) {
      for (engine::Vec2 at : {engine::Vec2{1001.3f, 700.9f}, engine::Vec2{1005.2f, 95.1f}}) {
        auto& spot = scene.Create("Spot_" + std::to_string(scene.objects().size()));
        spot.set_tag("Spot");
        spot.local_position = {at.x, at.y, 0};
      }
    });
    const auto& pointer = run.pointer;
    const auto& down = run.down;
    // Frame 1 moves to the start; drag frame k is frame k + 1.
    for (size_t i = 0; i < c.stops.size(); ++i) {
      ASSERT_LT(c.frames[i], pointer.size()) << c.drag;
      EXPECT_EQ(pointer[c.frames[i]].x, c.stops[i].x) << c.drag << ", stop " << i;
      EXPECT_EQ(pointer[c.frames[i]].y, c.stops[i].y) << c.drag << ", stop " << i;
    }
    const size_t last = c.frames.back();
    ASSERT_LT(last + 1, down.size()) << c.drag;
    EXPECT_FALSE(down[last]) << c.drag << ": still dragging in its last frame";
    EXPECT_TRUE(down[last + 1]) << c.drag << ": the next action comes in the frame after the drag";
  }
}

struct DriverTest : ::testing::Test {
  TempDir dir;
  std::ostringstream err;
  int Run(std::vector<std::string> args) {
    std::string error;
    auto o = ParseOptions(args, &error);
    EXPECT_TRUE(o) << error;
    return app::RunHeadless(*o, err);
  }
};

// The demo's own script (the run command plays it too): the show, then all three teeth brushed clean.
const std::string kDemoScript = std::string(DENTAL_SOURCE_DIR) + "/scripts/demo.txt";

TEST_F(DriverTest, TheDemoScriptPlaysTheShowAndCleansTheTeeth) {
  const std::string& script = kDemoScript;
  std::string trace = (dir.path / "trace.jsonl").string();
  ASSERT_EQ(Run({"--headless", "--scene", "Demo", "--script", script, "--trace", trace}), 0) << err.str();
  auto lines = ReadTrace(trace);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0]["kind"], "scene_load");
  EXPECT_EQ(lines[0]["name"], "Demo");
  for (auto& l : lines) {
    for (const char* key : {"t", "st", "frame", "scene", "kind"}) ASSERT_TRUE(l.contains(key)) << l.dump();
  }
  auto find = [&](const std::string& kind, const std::string& name, size_t from = 0) -> size_t {
    for (size_t i = from; i < lines.size(); ++i)
      if (lines[i]["kind"] == kind && lines[i].value("name", "") == name) return i;
    return lines.size();
  };
  size_t press = find("press", "Start_Button");
  ASSERT_LT(press, lines.size());
  EXPECT_NEAR(lines[press]["t"].get<double>(), 0.5, 0.02);
  size_t off = find("button", "Start_Button");
  ASSERT_LT(off, lines.size());
  EXPECT_EQ(lines[off]["pressable"], false);
  size_t on = find("button", "Start_Button", off + 1);
  ASSERT_LT(on, lines.size());
  // The show: 1 + 0.75 + 2.25 s of waits, then a 1.2 s hop; the button comes back when it lands.
  EXPECT_NEAR(lines[on]["st"].get<double>() - lines[press]["st"].get<double>(), 5.2, 1e-4);
  size_t cheer = find("sound", "Cheer_Sound");
  ASSERT_LT(cheer, lines.size()) << "all three stains must be cleaned";
}

TEST_F(DriverTest, TheSameSeedAndScriptGiveTheSameTrace) {
  const std::string& script = kDemoScript;
  std::string a = (dir.path / "a.jsonl").string(), b = (dir.path / "b.jsonl").string();
  ASSERT_EQ(Run({"--headless", "--scene", "Demo", "--script", script, "--trace", a, "--seed", "7"}), 0)
      << err.str();
  ASSERT_EQ(Run({"--headless", "--scene", "Demo", "--script", script, "--trace", b, "--seed", "7"}), 0)
      << err.str();
  EXPECT_EQ(ReadTrace(a), ReadTrace(b));
}

// The road from the splash to the penguin's first tool, through real taps on the real scene files.
TEST_F(DriverTest, TheRoadScriptWalksFromTheSplashToThePenguinsFirstTool) {
  std::string trace = (dir.path / "road.jsonl").string();
  ASSERT_EQ(
      Run({"--headless", "--script", std::string(DENTAL_SOURCE_DIR) + "/scripts/road.txt", "--trace", trace}),
      0)
      << err.str();
  std::vector<std::string> loads;
  for (auto& l : ReadTrace(trace))
    if (l["kind"] == "scene_load") loads.push_back(l["name"]);
  EXPECT_EQ(loads, (std::vector<std::string>{"Splash", "MainMenu", "Selection", "Talking Pinguin",
                                             "GamePlay Pinguin"}));
}

// The autoplay player's run ends with success once its treatment is over and the next scene runs.
TEST_F(DriverTest, AnAutoplayRunEndsWhenItsTreatmentIsDone) {
  std::string trace = (dir.path / "autoplay.jsonl").string();
  ASSERT_EQ(Run({"--headless", "--scene", "GamePlay Panda", "--autoplay", "--trace", trace}), 0) << err.str();
  std::vector<std::string> loads;
  for (auto& l : ReadTrace(trace))
    if (l["kind"] == "scene_load") loads.push_back(l["name"]);
  EXPECT_EQ(loads, (std::vector<std::string>{"GamePlay Panda", "Selection"}));
}

// The flow variant is switched on only when asked for: by the option, or by the settings file found in
// the data directory.
TEST_F(DriverTest, TheFlowVariantIsOnOnlyWhenAskedFor) {
  auto switched_on = [&](const std::vector<std::string>& extra) {
    std::string trace = (dir.path / "f.jsonl").string();
    std::vector<std::string> args = {"--headless", "--max-seconds", "0.1", "--trace", trace};
    args.insert(args.end(), extra.begin(), extra.end());
    EXPECT_EQ(Run(args), 0) << err.str();
    for (auto& l : ReadTrace(trace))
      if (l["kind"] == "pref" && l["key"] == "Tavik_Flow") return true;
    return false;
  };
  EXPECT_FALSE(switched_on({}));
  EXPECT_TRUE(switched_on({"--flow-variant"}));
  fs::create_directories(dir.path / "data");
  dir.Write("data/settings.json", R"({"flow_variant": true})");
  EXPECT_TRUE(switched_on({"--data-dir", (dir.path / "data").string()}));
}

TEST_F(DriverTest, TimeLimitEndsTheRunWithSuccess) {
  std::string trace = (dir.path / "t.jsonl").string();
  ASSERT_EQ(Run({"--headless", "--max-seconds", "2", "--dt", "0.05", "--trace", trace}), 0) << err.str();
  auto lines = ReadTrace(trace);
  ASSERT_FALSE(lines.empty());
}

// Headless, a frame is as long as --dt says, however long: half-second frames are never cut to the
// window's quarter second, so the demo's show (5.2 s after the press) ends in the twelfth frame.
TEST_F(DriverTest, HeadlessFramesAreNeverCut) {
  std::string script = dir.Write("s.txt", "tap Start_Button\nwait 10\n");
  std::string trace = (dir.path / "t.jsonl").string();
  ASSERT_EQ(Run({"--headless", "--scene", "Demo", "--dt", "0.5", "--max-seconds", "6", "--script", script,
                 "--trace", trace}),
            0)
      << err.str();
  const nlohmann::json* press = nullptr;
  const nlohmann::json* back = nullptr;
  auto lines = ReadTrace(trace);
  for (auto& l : lines) {
    if (l["kind"] == "press" && !press) press = &l;
    if (l["kind"] == "button" && l.value("name", "") == "Start_Button" && l["pressable"] == true) back = &l;
  }
  ASSERT_TRUE(press && back);
  EXPECT_EQ((*press)["frame"], 2);
  EXPECT_NEAR((*press)["t"].get<double>(), 0.5, 1e-9);
  EXPECT_NEAR((*back)["t"].get<double>(), 5.7, 1e-4);
  EXPECT_EQ((*back)["frame"], 12);
}

TEST_F(DriverTest, RunProblemsAreOneLineAndNonZero) {
  struct Case {
    std::vector<std::string> args;
    int code;
    std::string expected;
  } cases[] = {
      {{"--headless", "--scene", "Nowhere"}, app::kExitBadInput, "unknown scene \"Nowhere\""},
      {{"--headless", "--script", "/nonexistent/s.txt"},
       app::kExitBadInput,
       "cannot read script /nonexistent/s.txt"},
      {{"--headless", "--script", dir.Write("bad.txt", "wait 1\nfly away\n")},
       app::kExitBadInput,
       "bad.txt:2: unknown action \"fly\""},
      {{"--headless", "--scene", "Demo", "--script", dir.Write("missing.txt", "tap Lamp_Buton\n")},
       app::kExitRunFailed,
       "missing.txt:1: tap Lamp_Buton: no object \"Lamp_Buton\" in scene \"Demo\""},
      {{"--headless", "--script", dir.Write("never.txt", "wait_until quit timeout=0.5\n")},
       app::kExitRunFailed,
       "never.txt:1: wait_until quit timeout=0.5: not seen within"},
      {{"--headless", "--root", dir.path.string()}, app::kExitBadInput, "cannot read the scene file"},
      {{"--headless", "--settings", "/nonexistent/settings.json"},
       app::kExitBadInput,
       "cannot read settings /nonexistent/settings.json"},
      {{"--headless", "--settings", dir.Write("s.json", R"({"flow_variant": "yes"})")},
       app::kExitBadInput,
       "s.json: setting \"flow_variant\": expected true or false"},
      {{"--headless", "--autoplay", "--script", dir.Write("w.txt", "wait 1\n")},
       app::kExitBadInput,
       "--autoplay and --script cannot play at once"},
      // Not done by the time limit: a failure that says how far it came, never a success.
      {{"--headless", "--autoplay", "--max-seconds", "5"},
       app::kExitRunFailed,
       "autoplay finished 0 of 1 treatments in 5 s; its last action: "},
  };
  for (auto& c : cases) {
    err.str("");
    EXPECT_EQ(Run(c.args), c.code) << err.str();
    std::string text = err.str();
    EXPECT_NE(text.find(c.expected), std::string::npos) << text;
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
  }
}

TEST_F(DriverTest, ABrokenSceneFileStopsTheStartWithItsError) {
  fs::create_directories(dir.path / "scenes");
  dir.Write("scenes/demo.json", R"({"objects": [{"name": "Tooth", "tag": "StainInsideTeth"}]})");
  EXPECT_EQ(Run({"--headless", "--scene", "Demo", "--root", dir.path.string()}), app::kExitBadInput);
  EXPECT_NE(err.str().find("demo.json: object \"Tooth\": field \"tag\": unknown tag \"StainInsideTeth\""),
            std::string::npos)
      << err.str();
}

TEST_F(DriverTest, ADamagedPreferencesFileIsSetAsideAndTheGameRuns) {
  dir.Write("prefs.json", "{\"Sound_OnOff\": 1,");
  std::string trace = (dir.path / "t.jsonl").string();
  EXPECT_EQ(Run({"--headless", "--data-dir", dir.path.string(), "--max-seconds", "0.1", "--trace", trace}),
            0);
  EXPECT_NE(err.str().find("warning"), std::string::npos) << err.str();
  EXPECT_TRUE(fs::exists(dir.path / "prefs.json.damaged"));
  auto lines = ReadTrace(trace);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0]["kind"], "warning");
}

TEST(GameScenesTest, EveryRegisteredSceneFileLoadsAndStarts) {
  engine::Engine engine;
  game::RegisterGame(engine, DENTAL_SOURCE_DIR);
  ASSERT_FALSE(engine.scene_names().empty());
  EXPECT_TRUE(engine.has_scene_file(game::kFirstScene));
  for (const std::string& name : engine.scene_names()) {
    EXPECT_NO_THROW(engine.LoadScene(name)) << engine.scene_file(name);
    ASSERT_NE(engine.scene(), nullptr);
    EXPECT_EQ(engine.scene()->name(), name);
    for (int i = 0; i < 60; ++i) engine.Step(1.0 / 60);  // and runs a second untouched
  }
}

TEST(ProgramTest, AnUnknownOptionExitsNonZeroWithOneLine) {
  std::string cmd = std::string(DENTAL_CLINIC_BIN) + " --bogus 2>&1";
  FILE* p = popen(cmd.c_str(), "r");
  ASSERT_NE(p, nullptr);
  char buf[512] = {};
  std::string out;
  while (fgets(buf, sizeof buf, p)) out += buf;
  int status = pclose(p);
  EXPECT_EQ(WEXITSTATUS(status), app::kExitBadInput);
  EXPECT_EQ(out, "dental-clinic: unknown option \"--bogus\" (see --help)\n");
}

}  // namespace
