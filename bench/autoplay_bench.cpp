// One whole treatment played by the autoplay player, headless at the default step (1/60 s), on the real
// scene files: how much faster than real time it runs, and the heaviest frame.
//
//   autoplay_bench [SCENE=all] [RUNS=10]
// prints, per run and as the median, game seconds played, wall milliseconds, the speed-up over real
// time, and the heaviest frame in microseconds (scene loads excluded: the frame whose end loads the next
// scene), then the worst heaviest frame of the runs. With "all", each of the four treatments in turn, and
// the figure treatment_heaviest_frame_us: the worst heaviest frame of every run of every treatment.
// Under callgrind, the first three frames of each play are dumped one by one ("frame N"), and those
// BENCH_FRAMES names (BENCH_FRAMES=333,2628).
// Each frame is also timed on the thread's own CPU clock, which leaves out the time the thread was
// not running (another process on the core): treatment_heaviest_frame_cpu_us, the frame's own work.
// BENCH_FAULTS=1 also counts the page faults of the heaviest frame (two system calls a frame, which
// slow the play: not for the figures).
// With "all", it then times a fixed piece of arithmetic as long as the heaviest frame that is heavy in every
// run, as many times as it timed frames: machine_fixed_work_heaviest_us is what the machine alone adds to
// a piece of work of that size (interrupts, the host taking the core), to read the figure above by.

#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "autoplay/autoplay.h"
#include "engine/engine.h"
#include "engine/scene.h"
#include "game.h"
#include "road_run.h"

namespace {
using Clock = std::chrono::steady_clock;

struct Run {
  double game_s = 0, wall_ms = 0, heaviest_us = 0, heaviest_cpu_us = 0;
  std::string heaviest_at;
  long heaviest_faults = 0;      // the page faults of the heaviest frame (memory the process touched first)
  std::vector<double> frame_us;  // every frame's time (a frame that loads counts 0)
};

double ThreadCpuUs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) * 1e6 + double(t.tv_nsec) / 1e3;
}

using bench::MinorFaults;

// BENCH_FRAMES=333,2628: under callgrind, these frames (counted from 1) are dumped too, besides the first
// three (to see what a frame that is heavy in every run does).
bool DumpFrame(int frame) {
  static const std::vector<int> frames = [] {
    std::vector<int> v;
    if (const char* list = std::getenv("BENCH_FRAMES"))
      for (const char* p = list; *p;) {
        char* end = nullptr;
        const long n = std::strtol(p, &end, 10);
        if (end == p) break;
        v.push_back(static_cast<int>(n));
        p = *end == ',' ? end + 1 : end;
      }
    return v;
  }();
  return std::find(frames.begin(), frames.end(), frame) != frames.end();
}

Run PlayOnce(const std::string& scene) {
  const std::unique_ptr<engine::Engine> owned = bench::SceneEngine(scene);
  engine::Engine& engine = *owned;
  autoplay::Autoplay player(engine, {});
  Run r;
  const double dt = 1.0 / 60;
  const auto start = Clock::now();
  uint32_t serial = engine.scene()->serial();
  int frame = 0;
  while (player.Tick()) {
    CALLGRIND_ZERO_STATS;
    const long faults = MinorFaults();
    const double cpu0 = ThreadCpuUs();
    const auto t0 = Clock::now();
    engine.Step(dt);
    const double us = std::chrono::duration<double, std::micro>(Clock::now() - t0).count();
    const double cpu_us = ThreadCpuUs() - cpu0;
    if (engine.scene()->serial() == serial) r.heaviest_cpu_us = std::max(r.heaviest_cpu_us, cpu_us);
    if (++frame <= 3 || DumpFrame(frame)) CALLGRIND_DUMP_STATS_AT(("frame " + std::to_string(frame)).c_str());
    // A frame that loads the next scene builds it from its file: that is a load, not a frame of play.
    r.frame_us.push_back(engine.scene()->serial() == serial ? us : 0);
    if (engine.scene()->serial() == serial && us > r.heaviest_us) {
      r.heaviest_us = us;
      r.heaviest_at = std::to_string(engine.scene()->now());
      r.heaviest_faults = MinorFaults() - faults;
    }
    serial = engine.scene()->serial();
    r.game_s += dt;
    if (r.game_s > 600) {
      std::fprintf(stderr, "autoplay did not finish \"%s\" in 600 s\n", scene.c_str());
      std::exit(1);
    }
  }
  r.wall_ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  return r;
}

// What the runs of one treatment measured.
struct Measured {
  double worst_us = 0;      // the worst heaviest frame of the runs
  double worst_cpu_us = 0;  // the same on the thread's CPU clock
  double steady_us = 0;     // the heaviest frame in every run (its quickest run)
  size_t frames = 0;        // the frames timed, in all runs
};

// Plays `scene` `runs` times.
Measured Bench(const std::string& scene, int runs) {
  std::printf("%s:\n", scene.c_str());
  std::vector<Run> all;
  for (int i = 0; i < runs; ++i) {
    Run r = PlayOnce(scene);
    std::printf(
        "run %d: %.1f s of play in %.1f ms: %.0fx real time; heaviest frame %.0f us (at %s s; %ld page "
        "faults), on its own CPU clock %.0f us\n",
        i + 1, r.game_s, r.wall_ms, r.game_s * 1000 / r.wall_ms, r.heaviest_us, r.heaviest_at.c_str(),
        r.heaviest_faults, r.heaviest_cpu_us);
    all.push_back(r);
  }
  auto median = [&](auto field) {
    std::vector<double> v;
    for (const Run& r : all) v.push_back(field(r));
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
  };
  Measured m;
  for (const Run& r : all) {
    m.worst_us = std::max(m.worst_us, r.heaviest_us);
    m.worst_cpu_us = std::max(m.worst_cpu_us, r.heaviest_cpu_us);
    m.frames += r.frame_us.size();
  }
  // A frame heavy in every run is work; one heavy in a single run is the machine. The frames whose
  // quickest run is slowest:
  std::vector<std::pair<double, size_t>> steady;
  for (size_t f = 0; f < all[0].frame_us.size(); ++f) {
    double quickest = all[0].frame_us[f];
    for (const Run& r : all) quickest = f < r.frame_us.size() ? std::min(quickest, r.frame_us[f]) : 0;
    steady.push_back({quickest, f});
  }
  std::sort(steady.rbegin(), steady.rend());
  if (!steady.empty()) m.steady_us = steady[0].first;
  std::printf("heaviest frames in every run (their quickest run):");
  for (size_t i = 0; i < std::min<size_t>(5, steady.size()); ++i)
    std::printf(" frame %zu (%.3f s) %.0f us;", steady[i].second + 1, double(steady[i].second + 1) / 60,
                steady[i].first);
  std::printf("\n");
  std::printf("median: %.0fx real time, heaviest frame %.0f us; worst heaviest frame of %d runs: %.0f us\n",
              median([](const Run& r) { return r.game_s * 1000 / r.wall_ms; }),
              median([](const Run& r) { return r.heaviest_us; }), runs, m.worst_us);
  return m;
}

// A fixed chain of `n` dependent multiply-adds (no memory, no system call).
float FixedWork(long n) {
  float x = 1;
  for (long i = 0; i < n; ++i) x = x * 1.0000001f + 1e-7f;
  return x;
}

// Times FixedWork sized to about `us` (its quickest time) `times` times; returns the heaviest time and, in
// `over_100`, how many took over 100 us.
double FixedWorkHeaviest(double us, size_t times, size_t* over_100) {
  long n = 1000;
  volatile float sink = 0;
  auto time = [&](long k) {
    const auto t0 = Clock::now();
    sink = sink + FixedWork(k);
    return std::chrono::duration<double, std::micro>(Clock::now() - t0).count();
  };
  for (int round = 0; round < 3; ++round) {
    double quickest = 1e9;
    for (int i = 0; i < 50; ++i) quickest = std::min(quickest, time(n));
    n = std::max(1L, static_cast<long>(double(n) * us / quickest));
  }
  double heaviest = 0;
  *over_100 = 0;
  for (size_t i = 0; i < times; ++i) {
    const double t = time(n);
    heaviest = std::max(heaviest, t);
    *over_100 += t > 100;
  }
  return heaviest;
}
}  // namespace

int main(int argc, char** argv) {
  const std::string scene = argc > 1 ? argv[1] : "all";
  const int runs = argc > 2 ? std::atoi(argv[2]) : 10;
  if (runs < 1) {
    std::fprintf(stderr, "usage: autoplay_bench [SCENE|all] [RUNS>=1]\n");
    return 2;
  }
  if (scene != "all") {
    Bench(scene, runs);
    return 0;
  }
  Measured all;
  for (const char* s : {"GamePlay Pinguin", "GamePlay Panda", "GamePlay Piggy", "GamePlay Squirrel"}) {
    const Measured m = Bench(s, runs);
    std::printf(
        "%s: worst heaviest frame outside its load over %d runs: %.0f us (%.0f us on its CPU clock)\n", s,
        runs, m.worst_us, m.worst_cpu_us);
    all.worst_us = std::max(all.worst_us, m.worst_us);
    all.worst_cpu_us = std::max(all.worst_cpu_us, m.worst_cpu_us);
    all.steady_us = std::max(all.steady_us, m.steady_us);
    all.frames += m.frames;
  }
  std::printf("FIGURE treatment_heaviest_frame_us %.0f us\n", all.worst_us);
  std::printf("FIGURE treatment_heaviest_frame_cpu_us %.0f us\n", all.worst_cpu_us);
  size_t over_100 = 0;
  const double fixed = FixedWorkHeaviest(all.steady_us, all.frames, &over_100);
  std::printf(
      "a fixed piece of arithmetic of %.0f us (the heaviest frame in every run) timed %zu times: "
      "heaviest %.0f us, %zu times over 100 us\n",
      all.steady_us, all.frames, fixed, over_100);
  std::printf("FIGURE machine_fixed_work_heaviest_us %.0f us\n", fixed);
  return 0;
}
