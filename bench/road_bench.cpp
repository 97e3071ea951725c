// The road of four patients from the splash with their intros, as `dental-clinic --headless
// --autoplay-count 4` plays it, in this process (start-up not counted), RUNS times.
//
//   road_bench [RUNS=5]
// prints per run the game seconds played, the wall time of the frames and the player's turns, the speed-up
// over real time, the heaviest frame (scene loads included) and the heaviest outside frames that load a
// scene; then min, median and max, and the figures road_speedup (median) and road_heaviest_frame_ms (the
// worst run).
// Under callgrind (`valgrind --tool=callgrind road_bench 1`), each frame that loads a scene is dumped on its
// own (named by the scene it leaves), so that a first load and a repeated one can be compared.
// BENCH_FAULTS=1 also counts the page faults of the heaviest frame (two system calls a frame, which
// slow the play: not for the figures). BENCH_LOADS=1 prints the time of every frame that loads a scene,
// and when the scene documents made ahead of their loads are all made.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/scene_file.h"
#include "road_run.h"

namespace {
using Clock = std::chrono::steady_clock;

struct Run {
  double game_s = 0, wall_s = 0, heaviest_ms = 0, heaviest_play_ms = 0;
  std::string heaviest_at, heaviest_play_at;
  long heaviest_faults = 0;  // the page faults of the heaviest frame (memory the process touched first)
};

using bench::MinorFaults;

Run PlayOnce() {
  static const bool show_loads = std::getenv("BENCH_LOADS") != nullptr;
  bench::Road road(4);
  Run r;
  const auto start = Clock::now();
  bool made_ahead = false;
  while (road.Tick()) {
    const std::string scene = road.engine().scene()->name();
    CALLGRIND_ZERO_STATS;
    const long faults = MinorFaults();
    const auto t0 = Clock::now();
    const bool loaded = road.Step();
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    if (ms > r.heaviest_ms) r.heaviest_faults = MinorFaults() - faults;
    if (loaded) CALLGRIND_DUMP_STATS_AT(scene.c_str());
    if (loaded && show_loads)
      std::printf("  load after %s: %.3f ms (%ld page faults)\n", scene.c_str(), ms, MinorFaults() - faults);
    if (ms > r.heaviest_ms) r.heaviest_ms = ms, r.heaviest_at = scene + (loaded ? " (its end loads)" : "");
    if (!loaded && ms > r.heaviest_play_ms) r.heaviest_play_ms = ms, r.heaviest_play_at = scene;
    if (show_loads && !made_ahead && !road.engine().scene_documents().reading_ahead()) {
      made_ahead = true;
      std::printf("  scene documents made ahead by %.3f s of play (in %s)\n", road.played(), scene.c_str());
    }
  }
  r.wall_s = std::chrono::duration<double>(Clock::now() - start).count();
  r.game_s = road.played();
  return r;
}

void Spread(const char* what, std::vector<double> v, const char* unit) {
  std::sort(v.begin(), v.end());
  std::printf("%s: min %.3f median %.3f max %.3f %s\n", what, v.front(), v[v.size() / 2], v.back(), unit);
}
}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::atoi(argv[1]) : 5;
  if (runs < 1) {
    std::fprintf(stderr, "usage: road_bench [RUNS>=1]\n");
    return 2;
  }
  std::vector<double> speedups, heaviest, heaviest_play;
  for (int i = 0; i < runs; ++i) {
    const Run r = PlayOnce();
    std::printf(
        "run %d: %.1f s of play in %.1f ms: %.0fx real time; heaviest frame %.3f ms (%s; %ld page faults), "
        "outside loads %.3f ms (%s)\n",
        i + 1, r.game_s, r.wall_s * 1000, r.game_s / r.wall_s, r.heaviest_ms, r.heaviest_at.c_str(),
        r.heaviest_faults, r.heaviest_play_ms, r.heaviest_play_at.c_str());
    speedups.push_back(r.game_s / r.wall_s);
    heaviest.push_back(r.heaviest_ms);
    heaviest_play.push_back(r.heaviest_play_ms);
  }
  Spread("speed-up over real time", speedups, "x");
  Spread("heaviest frame", heaviest, "ms");
  Spread("heaviest frame outside loads", heaviest_play, "ms");
  std::sort(speedups.begin(), speedups.end());
  std::printf("FIGURE road_speedup %.0f x\n", speedups[speedups.size() / 2]);
  std::printf("FIGURE road_heaviest_frame_ms %.3f ms\n", *std::max_element(heaviest.begin(), heaviest.end()));
  return 0;
}
