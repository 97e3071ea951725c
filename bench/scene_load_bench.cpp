// Loading a scene file: reading, checking and building it with its prefabs (not started), for the
// game's largest scenes. The checks at load (depth, repeated keys, each number's range) are measured
// against this.

#include <benchmark/benchmark.h>

#include <string>

#include "engine/engine.h"
#include "engine/scene.h"
#include "engine/scene_file.h"
#include "game.h"

namespace {

void BM_LoadScene(benchmark::State& state, const std::string& file) {
  engine::Engine eng;
  game::RegisterGame(eng, DENTAL_SOURCE_DIR);
  const std::string path = std::string(DENTAL_SOURCE_DIR) + "/" + file;
  for (auto _ : state) {
    auto scene = engine::LoadSceneFile(eng, "Bench", path);
    benchmark::DoNotOptimize(scene.get());
  }
}

BENCHMARK_CAPTURE(BM_LoadScene, GamePlayPinguin, std::string("scenes/gameplay_pinguin.json"))
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_LoadScene, Selection, std::string("scenes/selection.json"))
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_LoadScene, MainMenu, std::string("scenes/main_menu.json"))
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
