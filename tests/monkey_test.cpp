// A child pressing anywhere at any time: from each scene, taps at random places and now and then the
// back key, on game time, for a minute of play. Whatever scene the taps lead to, nothing may throw or
// break an engine invariant (and the sanitizer build watches memory meanwhile).

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <string>

#include "autoplay/autoplay.h"
#include "game_support.h"
#include "program.h"
#include "support.h"

namespace {

using testing_support::Game;

TEST(MonkeyTest, RandomTapsAndBackKeysNeverBreakAScene) {
  Game names;
  for (const std::string& start : names.engine.scene_names()) {
    SCOPED_TRACE(start);
    Game g;
    std::mt19937 rng(static_cast<uint32_t>(std::hash<std::string>{}(start)));
    std::uniform_real_distribution<float> x(0, 1920), y(0, 1080);
    std::uniform_int_distribution<int> roll(0, 19);
    g.Load(start);
    for (int step = 0; step < 200 && !g.engine.quit_requested(); ++step) {
      if (roll(rng) == 0) {
        g.Back();
      } else {
        engine::Vec2 p{x(rng), y(rng)};
        g.engine.input().PointerDown(p);
        g.engine.Step(Game::kDt);
        g.engine.input().PointerUp(p);
      }
      ASSERT_NO_THROW(g.Run(0.3));
    }
  }
}

}  // namespace

// The game as a child may leave it before the autoplay player takes over: a panel open over the
// treatment (the exit panel by the back key; the home panel by its button, with the exit panel over it).
// The player closes what is open and ends the treatment.
TEST(MonkeyTakeoverTest, TheAutoplayPlayerEndsATreatmentLeftWithPanelsOpen) {
  struct Case {
    const char* what;
    bool home;
    bool back;
    double at;  // s into the treatment: before the lamp, or with the first tool ready in its slot
  } cases[] = {{"the exit panel", false, true, 8},
               {"the home panel", true, false, 8},
               {"both", true, true, 8},
               {"the exit panel over a ready tool", false, true, 22}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Game g;
    g.Load("GamePlay Pinguin");
    g.Run(c.at);
    if (c.at > 10) {
      autoplay::Autoplay before(g.engine, {1, false});  // on to the first tool
      ASSERT_TRUE(g.RunUntil(
          [&] {
            before.Tick();
            return before.last_action().rfind("drag", 0) == 0;
          },
          60));
      g.Run(1.5);  // the tool is held: a release, then back in its slot
      g.engine.input().PointerUp(g.engine.input().pointer());
      g.Run(3);
    }
    if (c.home) g.Tap("Home_Button");
    if (c.back) g.Back();
    g.Run(2);
    ASSERT_TRUE(c.home ? g.Active("Home_Panel") : g.Active("Exit_Panel"));
    autoplay::Autoplay player(g.engine, {1, false});
    EXPECT_TRUE(g.RunUntil(
        [&] {
          player.Tick();
          return g.scene_name() != "GamePlay Pinguin";
        },
        300))
        << "last action: " << player.last_action();
    EXPECT_EQ(g.scene_name(), "Selection") << "the treatment ended, not left for home";
  }
}

// The monkey's replay script, played by --script from the scene it names, gives the monkey's own run
// again, byte for byte: a failure it finds can be replayed and watched.
TEST(MonkeyProgramTest, ItsReplayScriptPlaysTheSameRunAgain) {
  testing_support::TempDir dir("monkey_test");
  const std::string replay = (dir.path / "replay.txt").string();
  const std::string a = (dir.path / "monkey.jsonl").string(), b = (dir.path / "replay.jsonl").string();
  testing_support::Result run =
      testing_support::RunProgram({"--monkey", "1500", "--scene", "GamePlay Pinguin", "--seed", "5",
                                   "--monkey-replay", replay, "--trace", a});
  ASSERT_TRUE(run.exited && run.code == 0) << run.code << ": " << run.err;
  std::ifstream script(replay);
  std::string first;
  std::getline(script, first);
  EXPECT_NE(first.find("--seed 5"), std::string::npos) << first;
  testing_support::Result again = testing_support::RunProgram(
      {"--headless", "--scene", "GamePlay Pinguin", "--seed", "5", "--script", replay, "--trace", b});
  ASSERT_TRUE(again.exited && again.code == 0) << again.code << ": " << again.err;
  auto read = [](const std::string& f) {
    std::ifstream in(f, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  };
  const std::string traced = read(a);
  EXPECT_GT(std::count(traced.begin(), traced.end(), '\n'), 100);
  EXPECT_NE(traced.find("\"kind\":\"press\""), std::string::npos) << "the run pressed something";
  EXPECT_TRUE(traced == read(b)) << "the replay differs from the monkey's run";
}
