#pragma once
// Small helpers shared by the tests: an engine running a scene built in code, and a behaviour that
// records what reaches it.

#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/behaviour.h"
#include "engine/engine.h"
#include "engine/scene.h"

namespace testing_support {

/// A fresh folder under the system's temporary folder, removed with everything in it at the end.
struct TempDir {
  std::filesystem::path path;
  explicit TempDir(const std::string& prefix = "dental_test") {
    static std::atomic<int> counter{0};
    path = std::filesystem::temp_directory_path() /
           (prefix + "_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
    std::filesystem::remove_all(path);
    std::filesystem::create_directories(path);
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
};

/// An engine with an empty running scene; step it on game time.
struct World {
  engine::Engine engine;
  engine::Scene* scene = nullptr;

  explicit World(engine::EngineConfig config = {}) : engine(std::move(config)) {
    auto s = std::make_unique<engine::Scene>(engine, "Test");
    scene = s.get();
    engine.RunScene(std::move(s));
  }
  /// Runs frames of `dt` until `seconds` of unscaled time have passed.
  void Run(double seconds, double dt = 1.0 / 60) {
    int frames = int(seconds / dt + 0.5);
    for (int i = 0; i < frames; ++i) engine.Step(dt);
  }
};

/// A behaviour whose operations are given as lambdas, for wiring tests.
class Probe : public engine::Behaviour {
 public:
  static constexpr const char* kTypeName = "Probe";
  void Op(std::string name, std::function<void()> fn) { RegisterOp(std::move(name), std::move(fn)); }
  std::function<void()> on_update;
  void Update() override {
    if (on_update) on_update();
  }
};

// Runs a shell command line; returns its exit code (-1 when it did not exit) and, in `out`, what it
// wrote to standard output.
inline int RunShell(const std::string& command, std::string* out) {
  FILE* p = popen(command.c_str(), "r");
  if (!p) return -1;
  char buf[4096];
  size_t n;
  out->clear();
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out->append(buf, n);
  const int status = pclose(p);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace testing_support
