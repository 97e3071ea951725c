#include "engine/engine.h"

#include <algorithm>
#include <cmath>

#include "engine/assert.h"
#include "engine/behaviour.h"
#include "engine/physics.h"
#include "engine/scene.h"
#include "engine/scene_file.h"

namespace engine {

Engine::Engine(EngineConfig config)
    : config_(std::move(config)),
      random_(config_.seed),
      scene_documents_(std::make_unique<SceneDocuments>(config_.keep_scene_documents)) {
  trace_.SetClock([this] { return Stamp(); });
  trace_.SetStream(config_.trace_out);
  prefs_ = std::make_unique<Prefs>(config_.data_dir, [this](const std::string& message) {
    trace_.Emit("warning", {{"message", message}});
    if (config_.warn) config_.warn(message);
  });
  prefs_->SetTrace(&trace_);
  auto platform = std::make_unique<RecordingPlatform>(&trace_);
  platform->SetScreenSize({config_.screen_width, config_.screen_height});
  recording_ = platform.get();
  platform_ = std::move(platform);
  audio_ = std::make_unique<SilentAudio>(config_.assets_dir.empty() ? "" : config_.assets_dir + "/sounds");
}

Engine::~Engine() {
  // The scene ends before the services its objects talk to.
  scene_.reset();
}

void Engine::SetPlatform(std::unique_ptr<Platform> p) {
  ENGINE_CHECK(p != nullptr, "null platform");
  recording_ = dynamic_cast<RecordingPlatform*>(p.get());
  platform_ = std::move(p);
}

void Engine::SetAudio(std::unique_ptr<AudioBackend> a) {
  ENGINE_CHECK(a != nullptr, "null audio backend");
  audio_ = std::move(a);
  audio_->SetListenerVolume(listener_volume_);
}

void Engine::SetPrefs(std::unique_ptr<Prefs> p) {
  ENGINE_CHECK(p != nullptr, "null preferences");
  prefs_ = std::move(p);
  prefs_->SetTrace(&trace_);
}

void Engine::SetTimeScale(float scale) {
  if (!(scale >= 0)) scale = 0;  // a negative or NaN scale would run time backwards
  if (scale == time_scale_) return;
  time_scale_ = scale;
  // Set by a press or an Update, it holds for this very frame: the step Update sees follows it.
  if (scene_ && behaviours_phase_) scene_->set_delta_time(unscaled_delta_ * scale);
  trace_.Emit("time_scale", {{"value", static_cast<double>(scale)}});
}

void Engine::SetListenerVolume(float volume) {
  volume = std::clamp(std::isnan(volume) ? 0.0f : volume, 0.0f, 1.0f);
  if (volume == listener_volume_) return;
  listener_volume_ = volume;
  audio_->SetListenerVolume(volume);
  trace_.Emit("volume", {{"value", static_cast<double>(volume)}});
}

void Engine::AddSceneFile(std::string name, std::string path) {
  // A load asked for inside a frame is kept in a buffer with room for any scene's name.
  pending_load_.reserve(name.size());
  scene_files_[std::move(name)] = std::move(path);
}

void Engine::ReadScenesAhead(const std::vector<std::string>& names) {
  if (!config_.keep_scene_documents) return;
  std::vector<std::string> paths;
  for (const std::string& name : names)
    if (auto file = scene_files_.find(name); file != scene_files_.end()) paths.push_back(file->second);
  scene_documents_->ReadAheadFiles(std::move(paths));
}

void Engine::LoadScene(std::string_view name) {
  const auto file = scene_files_.find(name);
  if (file == scene_files_.end()) throw SceneFileError("no scene named \"" + std::string(name) + "\"");
  if (in_frame_) {
    pending_load_.assign(name);
    return;
  }
  SwapScene(LoadSceneFile(*this, file->first, file->second));
}

void Engine::RunScene(std::unique_ptr<Scene> scene) {
  SwapScene(std::move(scene));
}

void Engine::SwapScene(std::unique_ptr<Scene> next) {
  if (next)
    for (auto& fn : scene_built_) fn(*next);
  // The old scene ends with everything in it before the new one starts.
  input_.pressed_ = {};
  input_.press_is_button_ = false;
  scene_.reset();
  scene_ = std::move(next);
  if (!scene_) return;
  trace_.Emit("scene_load", {{"name", scene_->name()}});
  if (!scene_->started()) scene_->Start();
  // Room for a press's walk: at most every object of the scene at once.
  size_t objects = 0;
  scene_->VisitInOrder([&objects](GameObject&) { ++objects; });
  hit_layers_.reserve(objects);
  hit_walk_.reserve(objects);
  for (auto& fn : scene_started_) fn(*scene_);
}

TraceStamp Engine::Stamp() const {
  TraceStamp s;
  s.frame = frame_;
  s.t = unscaled_;
  if (scene_) {
    s.scene = scene_->name();
    s.st = scene_->now();
    if (in_frame_ && frame_scale_ > 0) {
      // An event inside the frame's advance is stamped with its own moment.
      double t = frame_start_unscaled_ + (s.st - frame_start_game_) / frame_scale_;
      s.t = std::clamp(t, frame_start_unscaled_, frame_start_unscaled_ + unscaled_delta_);
    }
  }
  return s;
}

void Engine::Step(double dt) {
  if (!(dt > 0)) dt = 0;
  dt = std::min(dt, config_.max_frame);
  ++frame_;
  unscaled_delta_ = dt;
  frame_start_unscaled_ = unscaled_;
  in_frame_ = true;
  struct FrameEnd {
    Engine* e;
    ~FrameEnd() {
      e->in_frame_ = false;
      e->behaviours_phase_ = false;
    }
  } frame_end{this};

  if (scene_) {
    frame_scale_ = time_scale_;
    frame_start_game_ = scene_->now();
    scene_->set_delta_time(dt * time_scale_);
    behaviours_phase_ = true;
    RouteInput();
    scene_->UpdateBehaviours();
    behaviours_phase_ = false;
    frame_scale_ = time_scale_;  // the frame advances at the scale its presses and Update left
    scene_->Advance(dt * time_scale_);
    scene_->FlushDestroyed();
  } else {
    input_.queue_.clear();
  }
  unscaled_ += dt;
  frame_start_unscaled_ = unscaled_;
  audio_->Advance(dt);
  input_.back_ = false;
  if (!pending_load_.empty()) {
    const auto file = scene_files_.find(pending_load_);
    pending_load_.clear();  // keeps its room
    in_frame_ = false;
    SwapScene(LoadSceneFile(*this, file->first, file->second));
  } else if (scene_documents_->reading_ahead()) {
    // About 4 KB of JSON a frame: some 25 us here.
    constexpr size_t kReadAheadBytes = 4096;
    scene_documents_->ReadAhead(kReadAheadBytes);
  }
}

// ---------------------------------------------------------------- camera and canvas

GameObject* Engine::main_camera() const {
  if (!scene_) return nullptr;
  // A scene mostly shows one camera at a time: then it is the one, with no walk of the scene (every
  // screen-to-world conversion asks). Only between several does the drawing order decide.
  GameObject* shown = nullptr;
  int showing = 0;
  for (ObjectId id : scene_->cameras()) {
    GameObject* o = scene_->Find(id);
    if (o && o->camera() && o->active_in_hierarchy()) shown = o, ++showing;
  }
  if (showing <= 1) return shown;
  GameObject* first = nullptr;
  GameObject* tagged = nullptr;
  scene_->VisitInOrder([&](GameObject& o) {
    if (!o.camera() || !o.active_in_hierarchy()) return;
    if (!first) first = &o;
    if (!tagged && o.tag() == "MainCamera") tagged = &o;
  });
  return tagged ? tagged : first;
}

namespace {
struct View {
  float half_w, half_h;  // world units visible either side at the given depth
};
View ViewAt(const Camera& c, float aspect, float depth) {
  float half_h = c.orthographic ? c.orthographic_size : depth * std::tan(DegToRad(c.field_of_view) / 2);
  return {half_h * aspect, half_h};
}
}  // namespace

Engine::ScreenArea Engine::game_view() const {
  auto size = platform_->screen_size();
  const double w = size.width, h = size.height;
  if (size.width <= 0 || size.height <= 0) return {0, 0, float(size.width), float(size.height)};
  // One side fills the screen exactly, so a 16:9 screen of any size is the game view to the pixel.
  if (w * kReferenceHeight > h * kReferenceWidth) {
    const double vw = h * kReferenceWidth / kReferenceHeight;
    return {float((w - vw) / 2), 0, float(vw), float(h)};
  }
  if (w * kReferenceHeight < h * kReferenceWidth) {
    const double vh = w * kReferenceHeight / kReferenceWidth;
    return {0, float((h - vh) / 2), float(w), float(vh)};
  }
  return {0, 0, float(w), float(h)};
}

Vec3 Engine::ScreenToWorld(Vec2 screen, float depth) const {
  const ScreenArea g = game_view();
  GameObject* cam = main_camera();
  if (!cam || !(g.w > 0) || !(g.h > 0)) return {screen.x, screen.y, depth};
  Vec3 eye = cam->position();
  View v = ViewAt(*cam->camera(), g.w / g.h, depth);
  float nx = (screen.x - g.x) / g.w * 2 - 1;
  float ny = 1 - (screen.y - g.y) / g.h * 2;
  return {eye.x + nx * v.half_w, eye.y + ny * v.half_h, eye.z + depth};
}

Vec2 Engine::WorldToScreen(Vec3 world) const {
  const ScreenArea g = game_view();
  GameObject* cam = main_camera();
  if (!cam) return {world.x, world.y};
  Vec3 eye = cam->position();
  float depth = world.z - eye.z;
  View v = ViewAt(*cam->camera(), g.w / g.h, depth);
  if (v.half_h == 0) return {g.x + g.w / 2, g.y + g.h / 2};
  float nx = (world.x - eye.x) / v.half_w, ny = (world.y - eye.y) / v.half_h;
  return {g.x + (nx + 1) / 2 * g.w, g.y + (1 - ny) / 2 * g.h};
}

float Engine::CanvasScale(const Canvas& canvas) const {
  const ScreenArea g = game_view();
  // Blend the width and height factors in log space, so halving one and doubling the other cancels.
  float w = std::log2(g.w / canvas.reference.x);
  float h = std::log2(g.h / canvas.reference.y);
  return std::exp2(Lerp(w, h, canvas.match_width_or_height));
}

bool Engine::ScreenRectOf(const GameObject& ui, float out[4]) const {
  const GameObject* root = LayoutCanvasOf(ui);
  if (!root) return false;
  const ScreenArea g = game_view();
  float scale = CanvasScale(*root->canvas());
  // Canvas units: origin at the canvas centre, y up. The canvas object itself stays at the origin.
  Vec3 p = ui.position() - root->position();
  Vec3 s = ui.lossy_scale();
  Vec3 rs = root->lossy_scale();
  Vec2 sz = ui.image() ? ui.image()->size : Vec2{0, 0};
  float w = std::fabs(sz.x * s.x / (rs.x != 0 ? rs.x : 1)) * scale;
  float h = std::fabs(sz.y * s.y / (rs.y != 0 ? rs.y : 1)) * scale;
  float cx = g.x + g.w / 2 + p.x * scale, cy = g.y + g.h / 2 - p.y * scale;
  out[0] = cx - w / 2;
  out[1] = cy - h / 2;
  out[2] = w;
  out[3] = h;
  return true;
}

namespace {

// The canvas layers of `scene` into `layers` (see CanvasLayers), walking with the buffer `walk`.
void CollectCanvasLayers(const Scene& scene, std::vector<GameObject*>& layers,
                         std::vector<GameObject*>& walk) {
  layers.clear();
  // Depth-first, parents before children, siblings in order: the drawing order.
  walk.assign(scene.roots().rbegin(), scene.roots().rend());
  while (!walk.empty()) {
    GameObject* o = walk.back();
    walk.pop_back();
    walk.insert(walk.end(), o->children().rbegin(), o->children().rend());
    if (!o->canvas() || !o->active_in_hierarchy()) continue;
    const GameObject* up = o->parent();
    while (up && !up->canvas()) up = up->parent();
    if (!o->parent() || up) layers.push_back(o);  // a root canvas, or one nested in a canvas
  }
  // By sorting order, hierarchy order kept among equals (a stable insertion sort: few layers, no heap).
  for (size_t i = 1; i < layers.size(); ++i) {
    GameObject* o = layers[i];
    size_t j = i;
    for (; j > 0 && o->canvas()->sorting_order < layers[j - 1]->canvas()->sorting_order; --j)
      layers[j] = layers[j - 1];
    layers[j] = o;
  }
}

// The objects of one canvas layer in drawing order (see VisitLayer), walking with the buffer `stack`.
template <class Fn>
void VisitLayerWith(GameObject& layer, std::vector<GameObject*>& stack, Fn&& fn) {
  stack.assign(1, &layer);
  while (!stack.empty()) {
    GameObject* o = stack.back();
    stack.pop_back();
    if (!o->active_self() || (o != &layer && o->canvas())) continue;  // a nested canvas: its own layer
    fn(*o);
    stack.insert(stack.end(), o->children().rbegin(), o->children().rend());
  }
}

}  // namespace

std::vector<GameObject*> Engine::CanvasLayers() const {
  std::vector<GameObject*> layers, walk;
  if (scene_) CollectCanvasLayers(*scene_, layers, walk);
  return layers;
}

void Engine::VisitLayer(GameObject& layer, const std::function<void(GameObject&)>& fn) {
  std::vector<GameObject*> stack;
  VisitLayerWith(layer, stack, fn);
}

const GameObject* Engine::LayoutCanvasOf(const GameObject& ui) {
  const GameObject* root = nullptr;
  for (const GameObject* o = &ui; o; o = o->parent())
    if (o->canvas()) root = o;
  return root;
}

// ---------------------------------------------------------------- input

Vec2 ScreenPointOf(const Engine& engine, const GameObject& o) {
  float r[4];
  if (engine.ScreenRectOf(o, r)) return {r[0] + r[2] / 2, r[1] + r[3] / 2};
  Vec3 p = o.position();
  if (auto* c = o.collider()) p = o.TransformPoint({c->offset.x, c->offset.y, 0});
  return engine.WorldToScreen(p);
}

namespace {

// The topmost raycast-catching UI image under `screen`: canvas layers by sorting order, then drawing order.
GameObject* HitUI(const Engine& engine, const Scene& scene, Vec2 screen, std::vector<GameObject*>& layers,
                  std::vector<GameObject*>& walk) {
  // The buffers are the engine's, kept from press to press (nothing here calls back into the game).
  CollectCanvasLayers(scene, layers, walk);
  GameObject* hit = nullptr;
  for (GameObject* layer : layers) {
    VisitLayerWith(*layer, walk, [&](GameObject& o) {
      if (!o.image() || !o.image()->enabled || !o.image()->raycast_target) return;
      float r[4];
      if (engine.ScreenRectOf(o, r) && screen.x >= r[0] && screen.x <= r[0] + r[2] && screen.y >= r[1] &&
          screen.y <= r[1] + r[3])
        hit = &o;  // later in drawing order, and in a later layer, is on top
    });
  }
  return hit;
}

// The button a UI hit presses: the element's own, or the nearest one above it.
Button* ButtonOf(GameObject* o) {
  for (; o; o = o->parent())
    if (o->button()) return o->button();
  return nullptr;
}

}  // namespace

Engine::PressHit Engine::HitAt(Vec2 screen) const {
  PressHit hit;
  if (!scene_) return hit;
  hit.ui = HitUI(*this, *scene_, screen, hit_layers_, hit_walk_);
  if (hit.ui) {
    hit.button = ButtonOf(hit.ui);
    return hit;
  }
  // Colliders lie in the plane z = 0: the press goes through the point of that plane under the finger
  // (with a perspective camera, a depth of 0 would be the eye itself).
  const GameObject* cam = main_camera();
  Vec3 w = ScreenToWorld(screen, cam ? -cam->position().z : 0);
  hit.collider = scene_->physics().HitTest({w.x, w.y});
  if (hit.collider && hit.collider->button() && hit.collider->button()->interactable())
    hit.button = hit.collider->button();
  return hit;
}

namespace {

void ForEachEnabled(GameObject& o, void (Behaviour::*fn)()) {
  // The behaviours as they are now (a call may add more); on the stack for the few an object has.
  constexpr size_t kFew = 16;
  const size_t n = o.behaviours().size();
  Behaviour* few[kFew];
  std::vector<Behaviour*> many;
  Behaviour** list = few;
  if (n > kFew) {
    many.resize(n);
    list = many.data();
  }
  for (size_t i = 0; i < n; ++i) list[i] = o.behaviours()[i].get();
  for (size_t i = 0; i < n; ++i)
    if (list[i]->enabled()) (list[i]->*fn)();
}

}  // namespace

void Engine::RouteInput() {
  auto events = std::move(input_.queue_);
  input_.queue_.clear();
  Scene& scene = *scene_;
  // Held since an earlier frame: this frame gets a drag call (after its events).
  bool was_down = input_.down_;
  for (const Input::Event& ev : events) {
    switch (ev.type) {
      case Input::Type::kBack:
        input_.back_ = true;
        break;
      case Input::Type::kMove:
        input_.pointer_ = ev.screen;
        break;
      case Input::Type::kDown: {
        if (input_.down_) break;  // one pointer: a second finger is ignored
        input_.down_ = true;
        input_.pointer_ = ev.screen;
        input_.pressed_ = {};
        input_.press_is_button_ = false;
        PressHit hit = HitAt(ev.screen);
        if (hit.button) {
          input_.pressed_ = hit.button->owner->id();
          input_.press_is_button_ = true;
        } else if (hit.collider) {
          input_.pressed_ = hit.collider->id();
          ForEachEnabled(*hit.collider, &Behaviour::OnPointerDown);
        }
        break;
      }
      case Input::Type::kUp: {
        if (!input_.down_) break;
        input_.down_ = false;
        input_.pointer_ = ev.screen;
        GameObject* target = scene.Find(input_.pressed_);
        bool was_button = input_.press_is_button_;
        input_.pressed_ = {};
        input_.press_is_button_ = false;
        if (!target) break;
        if (was_button) {
          // A button runs its operation when released over itself while pressable and shown.
          Button* b = target->button();
          if (b && b->interactable() && target->active_in_hierarchy() && HitAt(ev.screen).button == b) {
            if (trace_.active())
              trace_.Emit("press", {{"name", target->name()}, {"operation", b->operation()}});
            b->Press();
          }
        } else {
          ForEachEnabled(*target, &Behaviour::OnPointerUp);
        }
        break;
      }
    }
  }
  // Drag calls each frame while held, from the frame after the press.
  if (was_down && input_.down_ && !input_.press_is_button_)
    if (GameObject* target = scene.Find(input_.pressed_)) ForEachEnabled(*target, &Behaviour::OnPointerDrag);
}

}  // namespace engine
