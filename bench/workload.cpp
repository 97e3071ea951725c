// A fixed workload to compare this engine side by side with others (see workload_scene.h), played RUNS
// times, each in a fresh engine.
//
//   workload [FRAMES=3600] [TWEENS=2000] [RUNS=5]
// prints microseconds per frame and the count of contact starts of each run, then min, median and max, and
// the median as the figure workload_us (no tweens) or workload_<TWEENS>_tweens_us.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "workload_scene.h"

int main(int argc, char** argv) {
  long frames = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 3600;
  long tweens = argc > 2 ? std::strtol(argv[2], nullptr, 10) : 2000;
  long runs = argc > 3 ? std::strtol(argv[3], nullptr, 10) : 5;
  if (frames <= 0 || tweens < 0 || runs <= 0) {
    std::fprintf(stderr, "usage: workload [FRAMES>0] [TWEENS>=0] [RUNS>0]\n");
    return 2;
  }
  std::vector<double> all;
  for (long r = 0; r < runs; ++r) {
    bench::Workload w(tweens);
    auto start = std::chrono::steady_clock::now();
    for (long f = 0; f < frames; ++f) w.Frame(f);
    auto end = std::chrono::steady_clock::now();
    double us = std::chrono::duration<double, std::micro>(end - start).count() / double(frames);
    std::printf("frames %ld tweens %ld: %.3f us per frame, %ld contact starts\n", frames, tweens, us,
                w.contact_starts());
    all.push_back(us);
  }
  std::sort(all.begin(), all.end());
  const double median = all[all.size() / 2];
  std::printf("us per frame over %ld runs: min %.3f median %.3f max %.3f\n", runs, all.front(), median,
              all.back());
  const std::string key = tweens == 0 ? "workload_us" : "workload_" + std::to_string(tweens) + "_tweens_us";
  std::printf("FIGURE %s %.3f us\n", key.c_str(), median);
  return 0;
}
