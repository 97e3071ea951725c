#pragma once
// The engine: runs one scene at a time on a clock of unscaled and game time, routes the pointer and the
// back key, and owns the services that outlive scenes (trace, preferences, platform, audio, random).

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <map>
#include <memory>
#include <string>
#include <typeindex>
#include <vector>

#include "engine/audio.h"
#include "engine/input.h"
#include "engine/math.h"
#include "engine/platform.h"
#include "engine/prefs.h"
#include "engine/registry.h"
#include "engine/trace.h"

namespace engine {

class Scene;
class SceneDocuments;

struct EngineConfig {
  uint64_t seed = 1;
  std::string data_dir;    ///< preferences and service files; "" keeps them in memory
  std::string assets_dir;  ///< holds sprites/ and sounds/; "" for none
  int screen_width = 1920;
  int screen_height = 1080;
  /// Longest frame the clock accepts; a longer stall is cut to it so nothing catches up without limit.
  double max_frame = 0.25;
  /// The trace also goes here as JSON lines, from the first record on (not owned; may be null).
  std::ostream* trace_out = nullptr;
  /// Warnings (a damaged preferences file) besides the trace's "warning" record.
  std::function<void(const std::string&)> warn;
  /// Keep the document of every scene file and prefab read, for the next load of the same text (about a
  /// megabyte for the game's files): the headless driver does; the window spends no memory on it.
  bool keep_scene_documents = false;
};

class Engine {
 public:
  explicit Engine(EngineConfig config = {});
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  const EngineConfig& config() const { return config_; }
  Trace& trace() { return trace_; }
  Prefs& prefs() { return *prefs_; }
  Platform& platform() { return *platform_; }
  /// The stand-in platform, when no other was installed (headless and tests); else nullptr.
  RecordingPlatform* recording_platform() { return recording_; }
  AudioBackend& audio() { return *audio_; }
  Random& random() { return random_; }
  Input& input() { return input_; }
  Registry& registry() { return registry_; }
  /// The scene files and prefabs read so far, with their documents (see scene_file.h); without
  /// `keep_scene_documents`, those of the load under way only.
  SceneDocuments& scene_documents() { return *scene_documents_; }

  /// A game service that outlives scenes and lives as long as this engine (the analytics stand-in, the
  /// debug log): made with its default constructor on first use, one per type.
  template <class T>
  T& Service() {
    auto it = services_.find(std::type_index(typeid(T)));
    if (it == services_.end()) {
      it = services_.emplace(std::type_index(typeid(T)), std::shared_ptr<void>(std::make_shared<T>())).first;
    }
    return *static_cast<T*>(it->second.get());
  }

  void SetPlatform(std::unique_ptr<Platform> p);
  void SetAudio(std::unique_ptr<AudioBackend> a);
  /// Replaces the preferences store (for a data directory chosen after construction).
  void SetPrefs(std::unique_ptr<Prefs> p);

  // ---- clock ----
  double unscaled_time() const { return unscaled_; }
  /// Unscaled seconds of the frame being run.
  double unscaled_delta() const { return unscaled_delta_; }
  uint64_t frame() const { return frame_; }
  float time_scale() const { return time_scale_; }
  /// 0 pauses game time (tweens, waits, scheduled calls, physics, animators); buttons and Update still
  /// run. Set by a press or an Update, it holds for that frame's advance (and the step Update sees); set
  /// inside the advance, from the next frame. Reported to the trace only when it changes.
  void SetTimeScale(float scale);
  float listener_volume() const { return listener_volume_; }
  /// Master volume of every sound. Reported to the trace.
  void SetListenerVolume(float volume);

  // ---- scenes ----
  /// Maps a scene name to its file; LoadScene("name") reads it.
  void AddSceneFile(std::string name, std::string path);
  /// With `keep_scene_documents`: the documents of these scenes' files are made ahead, in this order,
  /// a slice at the end of each frame that loads no scene (about 4 KB of text, tens of microseconds),
  /// so that their loads find them made (see SceneDocuments::ReadAhead). Elsewhere it does nothing.
  void ReadScenesAhead(const std::vector<std::string>& names);
  /// Asks for `name` to replace the running scene at the end of this frame (at once when no frame runs).
  /// Loading ends the old scene with everything in it. Throws SceneFileError for a bad file.
  void LoadScene(std::string_view name);
  /// Runs `scene` from now on (for scenes built in code).
  void RunScene(std::unique_ptr<Scene> scene);
  Scene* scene() { return scene_.get(); }
  bool has_scene_file(const std::string& name) const { return scene_files_.count(name) != 0; }
  /// Every scene name with a file, in name order.
  std::vector<std::string> scene_names() const {
    std::vector<std::string> names;
    for (auto& [name, file] : scene_files_) names.push_back(name);
    return names;
  }
  /// The file of a scene name, or "".
  std::string scene_file(const std::string& name) const {
    auto it = scene_files_.find(name);
    return it == scene_files_.end() ? "" : it->second;
  }
  /// Called with each scene about to run (built from its file or in code), before it replaces the running
  /// one and before it is reported or started. A hook that throws stops the load: the old scene runs on,
  /// and the error goes to the caller of LoadScene (or of Step, for a load asked for in a frame). The
  /// asset check hooks here.
  void OnSceneBuilt(std::function<void(Scene&)> fn) { scene_built_.push_back(std::move(fn)); }
  /// Called after each scene starts (the autoplay player and tests hook here).
  void OnSceneStarted(std::function<void(Scene&)> fn) { scene_started_.push_back(std::move(fn)); }

  // ---- frame ----
  /// One frame of `dt` unscaled seconds (cut to max_frame): input, Update, game time, scene load.
  void Step(double dt);
  bool quit_requested() const { return platform_->quit_requested(); }

  /// The stamp of the moment being handled, for the trace.
  TraceStamp Stamp() const;

  // ---- the camera and the canvas ----
  /// The shape the scenes are laid out on: the camera shows it and the canvases fill it.
  static constexpr float kReferenceWidth = 1920, kReferenceHeight = 1080;
  /// A rectangle of the screen in pixels: x, y of its top-left corner, w, h.
  struct ScreenArea {
    float x = 0, y = 0, w = 0, h = 0;
  };
  /// Where the game is drawn on the screen: the reference shape as large as it fits, centred, with bars
  /// beside it (a wider screen) or above and below it (a taller one). A 16:9 screen is all game view.
  ScreenArea game_view() const;
  /// The scene's main camera object (tag "MainCamera", else the first camera), or nullptr.
  GameObject* main_camera() const;
  /// Screen pixel (origin top-left) to world point at `depth` in front of the main camera.
  Vec3 ScreenToWorld(Vec2 screen, float depth) const;
  /// World point to screen pixel through the main camera.
  Vec2 WorldToScreen(Vec3 world) const;
  /// Screen pixels per canvas unit for a canvas.
  float CanvasScale(const Canvas& canvas) const;
  /// The canvas rectangle of a UI element in screen pixels: x, y (top-left), w, h. False if not on a canvas.
  bool ScreenRectOf(const GameObject& ui, float out[4]) const;
  /// The canvases the running scene draws and hit-tests, bottom first: each root object with a canvas,
  /// and each object with a canvas inside one (a layer of its own: its sorting order places it among the
  /// others), by sorting order, then hierarchy order. Inactive ones are left out. A layer holds its
  /// object's subtree but the canvases nested in it; every layer is laid out by its root canvas.
  std::vector<GameObject*> CanvasLayers() const;
  /// The objects of one canvas layer in drawing order: the layer's active subtree, without the canvases
  /// nested in it (each is a layer of its own).
  static void VisitLayer(GameObject& layer, const std::function<void(GameObject&)>& fn);
  /// The canvas a UI element is laid out by: its outermost canvas (a nested one is only a drawing layer),
  /// or nullptr when it is on none.
  static const GameObject* LayoutCanvasOf(const GameObject& ui);

  /// What a press at a screen point reaches.
  struct PressHit {
    GameObject* ui = nullptr;  ///< the topmost touch-catching UI image there; it hides what lies beneath
    Button* button = nullptr;  ///< the button of that UI image or of its nearest ancestor with one
    GameObject* collider = nullptr;  ///< with no UI image there: the topmost pressable collider
  };
  /// The UI element, button or collider that a press at `screen` would go to (see input.h).
  PressHit HitAt(Vec2 screen) const;

 private:
  void SwapScene(std::unique_ptr<Scene> next);
  void RouteInput();

  EngineConfig config_;
  Trace trace_;
  std::unique_ptr<Prefs> prefs_;
  std::unique_ptr<Platform> platform_;
  RecordingPlatform* recording_ = nullptr;
  std::unique_ptr<AudioBackend> audio_;
  Random random_;
  Input input_;
  Registry registry_;
  std::map<std::string, std::string, std::less<>> scene_files_;
  std::unique_ptr<SceneDocuments> scene_documents_;
  std::map<std::type_index, std::shared_ptr<void>> services_;
  std::unique_ptr<Scene> scene_;
  std::string pending_load_;  ///< room for the longest scene name, made as the names are added
  bool in_frame_ = false;
  bool behaviours_phase_ = false;  ///< routing input or running Update: a new time scale holds this frame
  std::vector<std::function<void(Scene&)>> scene_built_;
  std::vector<std::function<void(Scene&)>> scene_started_;
  double unscaled_ = 0;
  double unscaled_delta_ = 0;
  double frame_start_game_ = 0;
  double frame_start_unscaled_ = 0;
  float frame_scale_ = 1;
  uint64_t frame_ = 0;
  float time_scale_ = 1;
  float listener_volume_ = 1;
  /// A press's walk of the canvas layers: room for the whole scene made when it starts.
  mutable std::vector<GameObject*> hit_layers_, hit_walk_;
};

}  // namespace engine
