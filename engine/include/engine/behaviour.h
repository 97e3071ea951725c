#pragma once
// Behaviours: the game's code on scene objects. A behaviour reacts to its scene starting, to each
// frame, to pointer presses on its object's collider, and to trigger contacts; it offers operations by
// name to scheduled calls and button wiring, and declares the fields its scene file sets.

#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "engine/fields.h"
#include "engine/timeline.h"

namespace engine {

class Engine;
class GameObject;
class Scene;

class Behaviour {
 public:
  virtual ~Behaviour();

  GameObject& object() const { return *object_; }
  Scene& scene() const;
  /// The engine running the scene. Hazard: a scene built bare in a test has none; ENGINE_CHECK fires.
  Engine& engine() const;
  /// The registered type name ("GamePlay_Pinguin"), or "" for one made in code.
  const std::string& type_name() const { return type_name_; }
  void set_type_name(std::string name) { type_name_ = std::move(name); }

  /// A disabled behaviour gets no Update, pointer or trigger calls; its scheduled calls and sequences
  /// still run.
  bool enabled() const { return enabled_ && !destroyed_; }
  /// Switching on a behaviour of a running scene that has not started yet runs its Start at once.
  void set_enabled(bool on);
  /// True from Scene::Destroy(behaviour) on; the behaviour is freed at the end of the frame.
  bool destroyed() const { return destroyed_; }

  // ---- lifecycle; each runs on the main thread, on game time ----
  /// Declares the fields the scene file may set. Called once, before the fields are bound.
  virtual void DeclareFields(Fields&) {}
  /// After the whole scene is built and every field bound.
  virtual void Awake() {}
  /// Once, when the behaviour first runs: at the scene's start (game time 0, after every Awake) if it
  /// is enabled then, otherwise at the moment it is first switched on.
  virtual void Start() {}
  /// Once per frame while enabled and active, at the frame's start (before game time advances).
  /// Use scene().delta_time(), never the wall clock: it is 0 while the game is paused.
  virtual void Update() {}

  // ---- pointer: delivered to the behaviours of the collider pressed, while enabled ----
  virtual void OnPointerDown() {}
  /// Each frame while the pointer stays down after a press on this object, moved or not.
  virtual void OnPointerDrag() {}
  virtual void OnPointerUp() {}
  /// Set true by behaviours that take presses; only their objects' colliders are hit-tested.
  bool receives_pointer = false;

  // ---- trigger contacts: after each 0.02 s physics step, in step order ----
  virtual void OnTriggerEnter(GameObject& other) { (void)other; }
  /// Each physics step while touching, from the step after the contact started.
  virtual void OnTriggerStay(GameObject& other) { (void)other; }
  virtual void OnTriggerExit(GameObject& other) { (void)other; }

  // ---- operations by name ----
  /// Offers `op` to scheduled calls and button wiring under `name`.
  void RegisterOp(std::string name, std::function<void()> op);
  bool HasOp(std::string_view name) const;
  /// The operation's name as this behaviour's table holds it (valid while the behaviour lives), or a
  /// view without data (`data() == nullptr`) when it offers none of that name.
  std::string_view OpName(std::string_view name) const;
  /// Runs the operation `name`; an unknown name is a programming error (ENGINE_CHECK).
  void CallOp(std::string_view name);

  // ---- scheduled calls and sequences, owned by this behaviour and its scene ----
  /// Runs operation `op` by name after `delay` seconds of game time. Cancelled when the scene ends.
  void Invoke(std::string_view op, float delay);
  /// Runs `op` first after `first` seconds, then every `period` seconds.
  void InvokeRepeating(std::string_view op, float first, float period);
  bool IsInvoking(std::string_view op) const;
  void CancelInvoke(std::string_view op);
  void CancelInvoke();
  /// Starts a timed sequence at once; it runs until its end, its behaviour's end or its scene's end.
  void StartSequence(Sequence s);

 private:
  friend class GameObject;
  friend class Scene;
  GameObject* object_ = nullptr;
  std::string type_name_;
  bool enabled_ = true;
  bool destroyed_ = false;
  bool started_ = false;
  std::map<std::string, std::function<void()>, std::less<>> ops_;
};

}  // namespace engine
