// Scene loads as the headless driver's frame that changes scene spends them: reading the scene file and
// its prefabs, building the scene, the hooks that check it once built (the asset check, the rooms'
// teeth counts), freeing the scene it replaces and starting the new one. Every scene file of the game
// is loaded once in a fresh engine (its first load, as a run meets it) and then again and again in the
// same engine; synthetic scenes of 800 to 6,400 objects show how the cost grows with a scene's size.
//
//   scene_load_bench [--repeat N] [--only STEM|OBJECTS]
//
// Prints, per scene, the first load and the min/median/max of the repeated ones, and one line
// `FIGURE load_ms_<stem> <median> ms` per scene file and `FIGURE load_ms_6400_objects <median> ms`.
// `--only` loads one scene (a file stem such as gameplay_pinguin, or an object count) for a profiler.

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/scene.h"
#include "engine_sdl/asset_check.h"
#include "game.h"

namespace {

namespace fs = std::filesystem;

const std::string kRoot = DENTAL_SOURCE_DIR;

// An engine set up as the headless driver sets up its own: the game registered, the asset check hooked.
struct Run {
  engine::Engine engine;
  engine_sdl::AssetChecker checker;
  Run() : engine(Config()), checker(kRoot + "/assets", engine_sdl::AssetChecker::Mode::kExists) {
    engine.trace().SetKeep(false);
    engine.OnSceneBuilt([this](engine::Scene& s) { checker.Check(s); });
    game::RegisterGame(engine, kRoot);
  }
  static engine::EngineConfig Config() {
    engine::EngineConfig c;
    c.seed = 1;
    c.assets_dir = kRoot + "/assets";
    return c;
  }
};

double LoadMs(Run& run, const std::string& name) {
  const auto start = std::chrono::steady_clock::now();
  run.engine.LoadScene(name);
  const auto end = std::chrono::steady_clock::now();
  return std::chrono::duration<double, std::milli>(end - start).count();
}

struct Figures {
  double first = 0, min = 0, median = 0, max = 0;
};

Figures Measure(const std::string& name, const std::string& file, int repeat) {
  Run run;
  if (!file.empty()) run.engine.AddSceneFile(name, file);
  Figures f;
  f.first = LoadMs(run, name);
  std::vector<double> times;
  for (int i = 0; i < repeat; ++i) times.push_back(LoadMs(run, name));
  if (times.empty()) return f;
  std::sort(times.begin(), times.end());
  f.min = times.front();
  f.median = times[times.size() / 2];
  f.max = times.back();
  return f;
}

// A scene of `count` objects (a multiple of 16) laid out as the rooms are: groups of a pressable root and
// five parts with sprites, configured tweens and colliders, a behaviour bound by object name and by path,
// and same-named layers below each part. Every group's button names objects of another group.
std::string SyntheticScene(int count) {
  const int groups = count / 16;
  std::string s = "{\"objects\": [\n";
  for (int g = 0; g < groups; ++g) {
    const std::string id = std::to_string(g);
    const std::string other = std::to_string((g + groups / 2) % groups);
    s += g ? ",\n" : "";
    s += "{\"name\": \"Group_" + id + "\", \"position\": [" + std::to_string(g % 40) + ", " +
         std::to_string(g / 40) + "],";
    s += " \"collider\": {\"size\": [1, 1]},";
    s += " \"button\": {\"calls\": [{\"activate\": \"Part_" + other + "_0\"}, {\"deactivate\": \"Group_" +
         other + "/Part_" + other + "_1/Shine\"}]},";
    s += " \"children\": [";
    for (int p = 0; p < 5; ++p) {
      const std::string part = "Part_" + id + "_" + std::to_string(p);
      s += p ? ", " : "";
      s += "{\"name\": \"" + part + "\", \"position\": [" + std::to_string(p) + ", 0],";
      s += " \"sprite\": {\"image\": \"shared/bubble.svg\", \"size\": [1, 1], \"order\": " +
           std::to_string(p) + "},";
      s += " \"collider\": {\"shape\": \"circle\", \"radius\": 0.5, \"trigger\": true},";
      s += " \"tweens\": [{\"property\": \"scale\", \"to\": [1.1, 1.1], \"duration\": 0.5}],";
      // One behaviour a group, as the rooms have about one for every 15 objects.
      if (p == 0)
        s += " \"behaviours\": [{\"type\": \"IndicationScript\", \"fields\": {\"Hand_01\": \"Hand_" + id +
             "_0\", \"Hand_02\": \"./Shine\", \"duration\": 0.35}}],";
      s += " \"children\": [{\"name\": \"Hand_" + id + "_" + std::to_string(p) +
           "\", \"sprite\": {\"image\": \"shared/hand_01.svg\", \"size\": [1, 1], \"order\": 9}},"
           " {\"name\": \"Shine\", \"active\": false, \"sprite\": {\"size\": [1, 1], \"color\": "
           "\"#FFFFFF80\"}}]}";
    }
    s += "]}";
  }
  s += "\n]}\n";
  return s;
}

std::string Ms(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.3f", v);
  return buf;
}

void Print(const std::string& what, const Figures& f, int repeat) {
  std::printf("%-28s first %8s ms   repeated (%d) min %8s  median %8s  max %8s ms\n", what.c_str(),
              Ms(f.first).c_str(), repeat, Ms(f.min).c_str(), Ms(f.median).c_str(), Ms(f.max).c_str());
}

}  // namespace

int main(int argc, char** argv) {
  int repeat = 50;
  std::string only;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--repeat" && i + 1 < argc) {
      repeat = std::max(0, std::atoi(argv[++i]));
    } else if (a == "--only" && i + 1 < argc) {
      only = argv[++i];
    } else {
      std::fprintf(stderr, "usage: %s [--repeat N] [--only STEM|OBJECTS]\n", argv[0]);
      return 2;
    }
  }

  // The game's scene files, by the names the game loads them under.
  struct Entry {
    std::string stem, name;
  };
  std::vector<Entry> scenes;
  {
    Run run;
    for (const std::string& name : run.engine.scene_names())
      scenes.push_back({fs::path(run.engine.scene_file(name)).stem().string(), name});
  }
  std::sort(scenes.begin(), scenes.end(), [](const Entry& a, const Entry& b) { return a.stem < b.stem; });
  for (const Entry& e : scenes) {
    if (!only.empty() && only != e.stem) continue;
    const Figures f = Measure(e.name, "", repeat);
    Print(e.stem, f, repeat);
    if (only.empty()) std::printf("FIGURE load_ms_%s %s ms\n", e.stem.c_str(), Ms(f.median).c_str());
  }

  // The road of four patients, in one engine as a run meets its scenes: each load is its first but for
  // what earlier scenes already read (shared art and sounds, the clinic hall seen again).
  if (only.empty()) {
    Run run;
    double worst = 0;
    std::string worst_name;
    std::printf("road order, one engine:");
    for (const char* name : {"Splash", "MainMenu", "Selection", "Talking Pinguin", "GamePlay Pinguin",
                             "Selection", "GamePlay Piggy", "Selection", "GamePlay Squirrel", "Selection",
                             "Talking Panda", "GamePlay Panda", "Selection"}) {
      const double ms = LoadMs(run, name);
      std::printf(" %s %s;", name, Ms(ms).c_str());
      if (ms > worst) worst = ms, worst_name = name;
    }
    std::printf("\nroad order: heaviest load %s ms (%s)\n", Ms(worst).c_str(), worst_name.c_str());
  }

  char folder[] = "/tmp/scene_load_bench.XXXXXX";
  if (!mkdtemp(folder)) {
    std::perror("mkdtemp");
    return 1;
  }
  for (int count : {800, 1600, 3200, 6400}) {
    const std::string stem = std::to_string(count);
    if (!only.empty() && only != stem) continue;
    const std::string file = std::string(folder) + "/synthetic_" + stem + ".json";
    std::ofstream(file) << SyntheticScene(count);
    const Figures f = Measure("Synthetic " + stem, file, count >= 3200 ? std::min(repeat, 20) : repeat);
    Print(stem + " objects", f, count >= 3200 ? std::min(repeat, 20) : repeat);
    if (count == 6400 && only.empty())
      std::printf("FIGURE load_ms_6400_objects %s ms\n", Ms(f.median).c_str());
  }
  std::error_code ec;
  fs::remove_all(folder, ec);
  return 0;
}
