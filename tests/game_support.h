#pragma once
// The real game in a test: an engine with every behaviour and scene file registered, driven on game
// time through real input (taps at an object's place on the screen, the back key).

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/input.h"
#include "engine/scene.h"
#include "game.h"
#include "shell/grown_up_gate.h"

namespace testing_support {

struct Game {
  static constexpr double kDt = 1.0 / 60;
  engine::Engine engine;

  explicit Game(engine::EngineConfig config = {}) : engine(WithAssets(std::move(config))) {
    game::RegisterGame(engine, DENTAL_SOURCE_DIR);
  }
  static engine::EngineConfig WithAssets(engine::EngineConfig c) {
    c.assets_dir = std::string(DENTAL_SOURCE_DIR) + "/assets";
    return c;
  }

  engine::Scene& scene() { return *engine.scene(); }
  std::string scene_name() { return engine.scene() ? engine.scene()->name() : ""; }
  engine::GameObject& Find(const std::string& path) {
    engine::GameObject* o = scene().FindByPath(path);
    if (!o) throw std::runtime_error("no object " + path + " in " + scene_name());
    return *o;
  }
  bool Active(const std::string& path) { return Find(path).active_in_hierarchy(); }

  void Load(const std::string& name) { engine.LoadScene(name); }
  /// Runs frames until `seconds` of unscaled time have passed.
  void Run(double seconds) {
    const double end = engine.unscaled_time() + seconds - 1e-9;
    while (engine.unscaled_time() < end) engine.Step(kDt);
  }
  /// Runs frames until the running scene's game time reaches `t`.
  void RunToGameTime(double t) {
    for (int guard = 0; guard < 1000000 && scene().now() < t - 1e-9; ++guard) engine.Step(kDt);
  }
  /// Runs until `done` holds or `seconds` have passed; true if it held.
  bool RunUntil(const std::function<bool()>& done, double seconds = 60) {
    const double end = engine.unscaled_time() + seconds;
    while (!done()) {
      if (engine.unscaled_time() >= end) return false;
      engine.Step(kDt);
    }
    return true;
  }
  /// A tap on the object: press and release at its place, one frame each.
  void Tap(const std::string& path) {
    engine::Vec2 p = engine::ScreenPointOf(engine, Find(path));
    engine.input().PointerDown(p);
    engine.Step(kDt);
    engine.input().PointerUp(p);
    engine.Step(kDt);
  }
  /// Presses the object, holds it for `seconds` and lets go.
  void Hold(engine::GameObject& o, double seconds) {
    engine::Vec2 p = engine::ScreenPointOf(engine, o);
    engine.input().PointerDown(p);
    Run(seconds);
    engine.input().PointerUp(p);
    engine.Step(kDt);
  }
  /// The scene's grown-up gate.
  shell::GrownUpGate& Gate() {
    for (engine::GameObject* o : scene().objects())
      if (auto* gate = o->Get<shell::GrownUpGate>()) return *gate;
    throw std::runtime_error("no grown-up gate in " + scene_name());
  }
  /// Passes the open grown-up gate as a grown-up does: holds the right answer to the end.
  void PassGate() {
    shell::GrownUpGate& gate = Gate();
    Hold(gate.AnswerButton(gate.answer()), shell::GrownUpGate::kHoldSeconds + kDt);
  }
  void Back() {
    engine.input().BackKey();
    engine.Step(kDt);
  }

  // ---- the trace ----
  /// The analytics calls of `type` (of scene `scene` only, if given), in order.
  std::vector<std::string> Analytics(const std::string& type, const std::string& scene = "") {
    std::vector<std::string> out;
    for (const engine::TraceEvent* e : engine.trace().OfKind("analytics"))
      if (e->Text("type") == type && (scene.empty() || e->stamp.scene == scene))
        out.push_back(type == "progression" ? e->Text("status") + ":" + e->Text("stage") : e->Text("name"));
    return out;
  }
  std::vector<std::string> SceneLoads() {
    std::vector<std::string> out;
    for (const engine::TraceEvent* e : engine.trace().OfKind("scene_load")) out.push_back(e->Text("name"));
    return out;
  }
  /// Game times (of their scenes) at which a sound source started playing.
  std::vector<double> Plays(const std::string& sound) {
    std::vector<double> at;
    for (const engine::TraceEvent* e : engine.trace().OfKind("sound"))
      if (e->Text("name") == sound && e->Text("action") == "play") at.push_back(e->stamp.st);
    return at;
  }
  /// Game time (of its scene) of the first record of `kind` whose field `key` is `value`; -1 if none.
  double FirstAt(const std::string& kind, const std::string& key, const std::string& value) {
    for (const engine::TraceEvent* e : engine.trace().OfKind(kind))
      if (e->Text(key) == value) return e->stamp.st;
    return -1;
  }
};

}  // namespace testing_support
