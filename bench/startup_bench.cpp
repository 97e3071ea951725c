// What a headless start costs: the time from launching the program to the end of its first frame, and
// the peak resident memory of the road of four patients.
//
//   startup_bench [STARTS=60] [ROADS=3] [PROGRAM=the build's dental-clinic]
//
// A start is the whole process of `dental-clinic --headless --max-seconds 0.01` (one frame of 1/60 s,
// then the program ends), timed from fork to exit, so the figure also holds the exit; the median of
// STARTS runs after a few warm-up runs. The road is `dental-clinic --headless --autoplay-count 4` (intros
// played); its peak resident memory is the largest of ROADS runs, from the kernel's own accounting.

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct Run {
  bool ok = false;
  double ms = 0;       // fork to exit
  double peak_mb = 0;  // largest resident set
};

Run Launch(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid < 0) return {};
  if (pid == 0) {
    const int null = open("/dev/null", O_RDWR);
    if (null >= 0) {
      dup2(null, STDIN_FILENO);
      dup2(null, STDOUT_FILENO);
    }
    execv(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  if (wait4(pid, &status, 0, &usage) != pid) return {};
  const auto end = std::chrono::steady_clock::now();
  Run r;
  r.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  r.ms = std::chrono::duration<double, std::milli>(end - start).count();
  r.peak_mb = usage.ru_maxrss / 1024.0;  // kilobytes on Linux
  return r;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
  const int starts = argc > 1 ? std::atoi(argv[1]) : 60;
  const int roads = argc > 2 ? std::atoi(argv[2]) : 3;
  const std::string bin = argc > 3 ? argv[3] : DENTAL_CLINIC_BIN;

  const std::vector<std::string> first_frame = {bin, "--headless", "--max-seconds", "0.01"};
  for (int i = 0; i < 5; ++i) Launch(first_frame);  // warm the page cache
  std::vector<double> ms;
  for (int i = 0; i < starts; ++i) {
    const Run r = Launch(first_frame);
    if (!r.ok) {
      std::fprintf(stderr, "startup_bench: %s --headless --max-seconds 0.01 failed\n", bin.c_str());
      return 1;
    }
    ms.push_back(r.ms);
  }
  if (!ms.empty()) {
    std::printf(
        "headless start to the end of the first frame, whole process, %d runs: min %.2f median %.2f max %.2f "
        "ms\n",
        starts, *std::min_element(ms.begin(), ms.end()), Median(ms), *std::max_element(ms.begin(), ms.end()));
    std::printf("FIGURE headless_cold_start_ms %.2f ms\n", Median(ms));
  }

  const std::vector<std::string> road = {bin, "--headless", "--autoplay-count", "4"};
  std::vector<double> peaks;
  for (int i = 0; i < roads; ++i) {
    const Run r = Launch(road);
    if (!r.ok) {
      std::fprintf(stderr, "startup_bench: %s --headless --autoplay-count 4 failed\n", bin.c_str());
      return 1;
    }
    peaks.push_back(r.peak_mb);
    std::printf("road of four patients: %.0f ms, peak resident memory %.1f MB\n", r.ms, r.peak_mb);
  }
  if (!peaks.empty()) {
    std::printf("road peak resident memory, %d runs: min %.1f median %.1f max %.1f MB\n", roads,
                *std::min_element(peaks.begin(), peaks.end()), Median(peaks),
                *std::max_element(peaks.begin(), peaks.end()));
    std::printf("FIGURE headless_rss_mb %.1f MB\n", *std::max_element(peaks.begin(), peaks.end()));
  }
  return 0;
}
