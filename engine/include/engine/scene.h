#pragma once
// A scene: the objects of one running scene and everything that lives on its game time (scheduled
// calls, sequences, tweens, physics, animators, particles). Ending a scene ends all of it.
//
// Frame order (Engine::Step): input events -> behaviours' Update -> Scene::Advance, which handles in
// time order whatever falls due (physics steps, scheduled calls, sequence wakes, tween starts and ends;
// ties in that order) and then samples tweens, animators and particles at the frame's end -> a
// requested scene load.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/object.h"
#include "engine/particles.h"
#include "engine/timeline.h"

namespace engine {

class Engine;
class TweenSystem;
class PhysicsWorld;

class Scene {
 public:
  /// An empty scene run by `engine`, named as the scene files and the trace name it.
  Scene(Engine& engine, std::string name);
  ~Scene();
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  const std::string& name() const { return name_; }
  Engine& engine() const { return *engine_; }
  uint32_t serial() const { return serial_; }

  // ---- objects ----
  /// Makes an object, last among its siblings (drawn over them, hit first).
  GameObject& Create(std::string name, GameObject* parent = nullptr);
  /// The live object of `id`, or nullptr (destroyed, or of another scene). Inline: asked all frame long.
  GameObject* Find(ObjectId id) const {
    if (id.scene != serial_ || id.index >= slots_.size()) return nullptr;
    const Slot& s = slots_[id.index];
    return s.generation == id.generation ? s.object.get() : nullptr;
  }
  /// "A/B/C" from a root, or a bare name that exactly one object of the scene has; else nullptr.
  GameObject* FindByPath(std::string_view path) const;
  /// Every object carrying `name`, in creation order.
  std::vector<GameObject*> FindAllByName(std::string_view name) const;
  const std::vector<GameObject*>& roots() const { return roots_; }
  /// Every live object in creation order.
  std::vector<GameObject*> objects() const;
  /// Moves on whenever an object is made or a behaviour added: what was found among the objects and
  /// their behaviours still holds while it stays the same (but for what has been destroyed since).
  uint64_t makeup() const { return makeup_; }
  /// Told by an object when a component is added to it.
  void NoteComponentAdded() { ++makeup_; }
  /// Moves on whenever an object is freed: pointers found among the objects while it and makeup() stay the
  /// same still point at live objects.
  uint64_t removals() const { return removals_; }
  /// Depth-first, parents before children, siblings in order: the drawing order of the hierarchy.
  void VisitInOrder(const std::function<void(GameObject&)>& fn) const;
  /// Destroys the object and its children at the end of the frame (at once before the scene starts).
  void Destroy(GameObject& object);
  /// Destroys one behaviour at the end of the frame; it gets no further calls from now on.
  void Destroy(Behaviour& behaviour);

  // ---- time ----
  /// Game seconds since the scene started, at the moment being handled.
  double now() const { return now_; }
  /// Game seconds this frame advances by (0 while paused); set before Update, so Update sees its own frame's.
  double delta_time() const { return delta_; }
  void set_delta_time(double game_dt) { delta_ = game_dt > 0 ? game_dt : 0; }
  Scheduler& scheduler() { return scheduler_; }
  SequenceRunner& sequences() { return sequences_; }
  TweenSystem& tweens() { return *tweens_; }
  PhysicsWorld& physics() { return *physics_; }

  /// Awake then Start on every behaviour, at game time 0. Called once by the loader or the engine.
  void Start();
  bool started() const { return started_; }
  /// True while the scene itself is being freed: its scheduled calls and tweens go with it, so a behaviour
  /// freed then need not withdraw its own one by one.
  bool ending() const { return ending_; }
  /// Update on every enabled behaviour of an active object, in hierarchy order.
  void UpdateBehaviours();
  /// Advances game time by `game_dt`, handling whatever falls due in time order (see the file comment).
  void Advance(double game_dt);
  /// Frees what Destroy marked. Called at the end of each frame.
  void FlushDestroyed();

  // ---- reports from components (the trace) ----
  /// While quiet (the loader building the scene), activation and pressability are not reported.
  void set_quiet(bool quiet) { quiet_ = quiet; }
  void ReportActive(const GameObject& o);
  void ReportButton(const Button& b);

  // ---- component registries kept for the systems that walk them ----
  const std::vector<ObjectId>& colliders() const { return colliders_; }
  const std::vector<ObjectId>& animated() const { return animated_; }
  const std::vector<ObjectId>& emitters() const { return emitters_; }
  const std::vector<ObjectId>& cameras() const { return cameras_; }
  void NoteCollider(GameObject& o) { colliders_.push_back(o.id()); }
  void NoteAnimator(GameObject& o) { animated_.push_back(o.id()); }
  void NoteEmitter(GameObject& o) { emitters_.push_back(o.id()); }
  void NoteCamera(GameObject& o) { cameras_.push_back(o.id()); }
  void AttachBehaviour(Behaviour& b);
  /// Told when an object moves to another parent: the update order follows the hierarchy.
  void NoteHierarchyChanged() { update_order_stale_ = true; }

 private:
  friend class GameObject;
  // The room the scene's objects live in: blocks of rooms of an object's size, taken in turn; a
  // destroyed object's room is taken again by the next object made, and the blocks go with the scene.
  class ObjectRoom {
   public:
    ObjectRoom() = default;
    ObjectRoom(const ObjectRoom&) = delete;
    ObjectRoom& operator=(const ObjectRoom&) = delete;
    ~ObjectRoom();
    void* Take();
    void Give(void* room);

   private:
    static constexpr size_t kPerBlock = 64;
    std::vector<std::byte*> blocks_;
    size_t used_ = kPerBlock;  // rooms of the last block taken so far
    void* free_ = nullptr;     // the last room given back, which holds the one given back before it
  };
  /// Ends an object and gives its room back to its scene's.
  struct ObjectEnd {
    void operator()(GameObject* o) const;
  };
  struct Slot {
    std::unique_ptr<GameObject, ObjectEnd> object;
    uint32_t generation = 1;
  };
  void DestroyNow(GameObject& o);
  void AdvanceAnimatorsAndParticles(double game_dt);
  /// Lists every behaviour in hierarchy order again (after objects or behaviours came, went or moved).
  void RebuildUpdateOrder();

  Engine* engine_;
  std::string name_;
  uint32_t serial_;
  uint64_t makeup_ = 0;
  uint64_t removals_ = 0;
  ParticleRoom particle_room_;  ///< the room of the emitters the scene started with (outlives them)
  ObjectRoom object_room_;      ///< (outlives the objects)
  std::vector<Slot> slots_;
  std::vector<uint32_t> free_slots_;
  std::vector<GameObject*> roots_;
  // Name -> the slots of the live objects of that name, in slot order (as a walk of the slots finds
  // them): kept by Create and DestroyNow, so a lookup by name costs what that name has. The key is a
  // view of the name of one of those objects (DestroyNow hands it to another before that one goes),
  // and a name that one object has keeps its slot in place, so most names cost one node.
  class NameSlots {
   public:
    const uint32_t* begin() const { return count_ < 2 ? &one_ : more_.data(); }
    const uint32_t* end() const { return count_ < 2 ? &one_ + count_ : more_.data() + count_; }
    uint32_t front() const { return *begin(); }
    /// Puts `slot` in its place in slot order.
    void Insert(uint32_t slot);
    /// Takes `slot` out; true when none is left.
    bool Erase(uint32_t slot);

   private:
    uint32_t count_ = 0;
    uint32_t one_ = 0;            // the only slot, while there is one
    std::vector<uint32_t> more_;  // every slot, while there are two or more
  };
  std::unordered_map<std::string_view, NameSlots> by_name_;
  std::vector<ObjectId> colliders_, animated_, emitters_, cameras_;
  std::vector<ObjectId> doomed_objects_;
  std::vector<Behaviour*> doomed_behaviours_;
  std::vector<Behaviour*> flushing_behaviours_;  ///< reused by FlushDestroyed
  std::vector<ObjectId> flushing_objects_;       ///< reused by FlushDestroyed
  // Every behaviour of every object in hierarchy order (parents before children, siblings in order, an
  // object's behaviours in attach order), listed again only when the hierarchy or a behaviour list changed.
  std::vector<Behaviour*> update_order_;
  bool update_order_stale_ = true;
  std::vector<GameObject*> walk_;        ///< reused by RebuildUpdateOrder
  std::vector<Behaviour*> update_pass_;  ///< reused by UpdateBehaviours: the pass's behaviours
  double now_ = 0;
  double delta_ = 0;
  bool started_ = false;
  bool ending_ = false;
  bool quiet_ = false;
  Scheduler scheduler_;
  SequenceRunner sequences_;
  std::unique_ptr<TweenSystem> tweens_;
  std::unique_ptr<PhysicsWorld> physics_;
};

}  // namespace engine
