// A child pressing anywhere at any time: from each scene, taps at random places and now and then the
// back key, on game time, for a minute of play. Whatever scene the taps lead to, nothing may throw or
// break an engine invariant (and the sanitizer build watches memory meanwhile).

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>

#include "game_support.h"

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
