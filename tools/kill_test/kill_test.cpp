// The kill test: kills a writer of the game's stores with SIGKILL at random moments of its writes, N
// times, and checks after each kill that every write it reported as saved is there, that nothing was
// set aside as damaged, and that the game then starts from that data folder without a warning.
//   kill_test --kills N [--seed S] [--game PATH] [--dir DIR]
// The writer is the game's own store code (engine::Prefs); a store that a later part of the game adds
// gets its writer in Writer() and its check in Check().

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <thread>

#include "engine/prefs.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kCounter = "Kill_Test_Counter";
constexpr const char* kText = "Kill_Test_Text";

// Writes ever larger numbers (and the same as text) until killed; reports each one once it is saved.
[[noreturn]] void Writer(const std::string& dir, int report_fd) {
  engine::Prefs prefs(dir,
                      [](const std::string& m) { std::fprintf(stderr, "writer: warning: %s\n", m.c_str()); });
  // The text catches up with the number first, so it is always the number or the one before it.
  const int stored = prefs.GetInt(kCounter);
  if (stored > 0) prefs.SetString(kText, std::to_string(stored));
  for (int n = stored + 1;; ++n) {
    prefs.SetInt(kCounter, n);
    prefs.SetString(kText, std::to_string(n));
    std::string line = std::to_string(n) + "\n";
    if (::write(report_fd, line.data(), line.size()) < 0) std::_Exit(1);
  }
}

// What the store holds after a kill, against the last number reported saved. "" when sound.
std::string Check(const std::string& dir, int reported) {
  std::string warnings;
  engine::Prefs prefs(dir, [&warnings](const std::string& m) { warnings += m + "; "; });
  if (!warnings.empty()) return "the store warned: " + warnings;
  if (!prefs.set_aside().empty()) return "the store set the file aside";
  const int stored = prefs.GetInt(kCounter);
  if (stored < reported)
    return "lost a write: " + std::to_string(reported) + " was reported saved, the file holds " +
           std::to_string(stored);
  const std::string text = prefs.GetString(kText);
  // The text is written after the number: it holds the number or the one before it.
  if (text != std::to_string(stored) && text != std::to_string(stored - 1) && !(stored <= 1 && text.empty()))
    return "the text " + text + " does not go with the number " + std::to_string(stored);
  for (auto& e : fs::directory_iterator(dir))
    if (e.path().filename().string().find("damaged") != std::string::npos)
      return "a damaged copy appeared: " + e.path().string();
  return "";
}

// The game starts from the folder, without a warning.
std::string GameStarts(const std::string& game, const std::string& dir) {
  std::string cmd = "'" + game + "' --headless --data-dir '" + dir + "' --max-seconds 0.05 2>&1 >/dev/null";
  FILE* p = ::popen(cmd.c_str(), "r");
  if (!p) return "cannot start the game";
  std::string out;
  char buf[512];
  while (std::fgets(buf, sizeof buf, p)) out += buf;
  int status = ::pclose(p);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "the game did not start: " + out;
  if (!out.empty()) return "the game started with: " + out;
  return "";
}

}  // namespace

int main(int argc, char** argv) {
  long kills = 100;
  unsigned long seed = 1;
  std::string game = DENTAL_CLINIC_BIN;
  std::string dir = (fs::temp_directory_path() / ("kill_test_" + std::to_string(::getpid()))).string();
  for (int i = 1; i + 1 < argc; i += 2) {
    std::string a = argv[i], v = argv[i + 1];
    if (a == "--kills")
      kills = std::stol(v);
    else if (a == "--seed")
      seed = std::stoul(v);
    else if (a == "--game")
      game = v;
    else if (a == "--dir")
      dir = v;
    else {
      std::fprintf(stderr, "usage: kill_test --kills N [--seed S] [--game PATH] [--dir DIR]\n");
      return 2;
    }
  }
  fs::remove_all(dir);
  fs::create_directories(dir);
  std::mt19937_64 rng(seed);
  std::uniform_int_distribution<int> delay_us(0, 20000);
  long lost = 0, kill_moments = 0;
  int reported = 0;
  for (long k = 0; k < kills; ++k) {
    int fds[2];
    if (::pipe(fds) != 0) return 1;
    pid_t pid = ::fork();
    if (pid == 0) {
      ::close(fds[0]);
      Writer(dir, fds[1]);
    }
    ::close(fds[1]);
    std::this_thread::sleep_for(std::chrono::microseconds(delay_us(rng)));
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // Every number in the pipe was saved before it was reported.
    std::string got;
    char buf[4096];
    for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;) got.append(buf, size_t(n));
    ::close(fds[0]);
    size_t end = got.rfind('\n');
    if (end != std::string::npos) {
      size_t start = got.rfind('\n', end - 1);
      start = start == std::string::npos ? 0 : start + 1;
      reported = std::max(reported, std::stoi(got.substr(start, end - start)));
    }
    if (WIFSIGNALED(status) && end != std::string::npos) ++kill_moments;
    std::string problem = Check(dir, reported);
    if (problem.empty()) problem = GameStarts(game, dir);
    if (!problem.empty()) {
      ++lost;
      std::printf("kill %ld (seed %lu): %s\n", k + 1, seed, problem.c_str());
      std::fflush(stdout);
      fs::remove_all(dir);
      fs::create_directories(dir);
      reported = 0;
    }
  }
  std::printf(
      "kill test: %ld kills (%ld after at least one write was saved), %ld lost or damaged, last write saved %d (seed %lu)\n",
      kills, kill_moments, lost, reported, seed);
  fs::remove_all(dir);
  return lost == 0 ? 0 : 1;
}
