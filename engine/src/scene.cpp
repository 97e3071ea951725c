#include "engine/scene.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <limits>
#include <new>

#include "engine/animator.h"
#include "engine/assert.h"
#include "engine/audio.h"
#include "engine/behaviour.h"
#include "engine/engine.h"
#include "engine/particles.h"
#include "engine/physics.h"
#include "engine/tween.h"
#include "slots.h"

// A sanitizer build is told which rooms of the scene's objects hold no object.
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define ENGINE_POISON(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define ENGINE_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
#else
#define ENGINE_POISON(p, n) ((void)(p), (void)(n))
#define ENGINE_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

namespace engine {

namespace {
std::atomic<uint32_t> g_next_scene_serial{1};
constexpr double kNever = std::numeric_limits<double>::infinity();
// Two moments this close count as one: sums of frame steps carry rounding.
constexpr double kTimeEpsilon = 1e-9;
// A frame that handles more events than this is stuck in a loop of zero-delay calls.
constexpr int kMaxEventsPerFrame = 1'000'000;
}  // namespace

Scene::Scene(Engine& engine, std::string name)
    : engine_(&engine),
      name_(std::move(name)),
      serial_(g_next_scene_serial++),
      scheduler_([this] { return now_; }),
      sequences_([this] { return now_; }),
      tweens_(std::make_unique<TweenSystem>(*this)),
      physics_(std::make_unique<PhysicsWorld>(*this)) {}

Scene::ObjectRoom::~ObjectRoom() {
  for (std::byte* b : blocks_) {
    ENGINE_UNPOISON(b, kPerBlock * sizeof(GameObject));
    ::operator delete(b);
  }
}

void* Scene::ObjectRoom::Take() {
  // Rooms are laid end to end in blocks from operator new, which aligns them well enough only so.
  static_assert(alignof(GameObject) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__ &&
                sizeof(GameObject) % alignof(GameObject) == 0);
  void* room;
  if (free_) {
    room = free_;
    ENGINE_UNPOISON(room, sizeof(void*));
    free_ = *static_cast<void**>(room);
  } else {
    if (used_ == kPerBlock) {
      blocks_.push_back(static_cast<std::byte*>(::operator new(kPerBlock * sizeof(GameObject))));
      used_ = 0;
      ENGINE_POISON(blocks_.back(), kPerBlock * sizeof(GameObject));
    }
    room = blocks_.back() + used_++ * sizeof(GameObject);
  }
  ENGINE_UNPOISON(room, sizeof(GameObject));
  return room;
}

void Scene::ObjectRoom::Give(void* room) {
  // A room given back holds the one given back before it (no list of its own to grow in a frame); a
  // sanitizer build catches a use of the destroyed object that was there.
  *static_cast<void**>(room) = free_;
  free_ = room;
  ENGINE_POISON(room, sizeof(GameObject));
}

void Scene::ObjectEnd::operator()(GameObject* o) const {
  Scene& scene = o->scene();
  o->~GameObject();
  scene.object_room_.Give(o);
}

void Scene::NameSlots::Insert(uint32_t slot) {
  if (count_ == 0) {
    one_ = slot;
  } else if (count_ == 1) {
    more_.assign({std::min(one_, slot), std::max(one_, slot)});
  } else {
    more_.insert(std::upper_bound(more_.begin(), more_.end(), slot), slot);
  }
  ++count_;
}

bool Scene::NameSlots::Erase(uint32_t slot) {
  if (count_ < 2) {
    if (count_ == 1 && one_ == slot) count_ = 0;
    return count_ == 0;
  }
  if (auto at = std::find(more_.begin(), more_.end(), slot); at != more_.end()) {
    more_.erase(at);
    if (--count_ == 1) {
      one_ = more_.front();
      more_.clear();
    }
  }
  return false;
}

Scene::~Scene() {
  // Objects (and their behaviours) go first, while the systems they unregister from still exist.
  ending_ = true;
  by_name_.clear();  // (its keys are the names of the objects that go now)
  roots_.clear();
  for (auto& s : slots_) s.object.reset();
  physics_.reset();
  tweens_.reset();
}

GameObject& Scene::Create(std::string name, GameObject* parent) {
  const uint32_t index = AcquireSlot(slots_, free_slots_);
  ++makeup_;
  update_order_stale_ = true;
  Slot& slot = slots_[index];
  void* room = object_room_.Take();
  slot.object.reset(new (room) GameObject(*this, ObjectId{serial_, index, slot.generation}, std::move(name)));
  GameObject& o = *slot.object;
  by_name_[o.name()].Insert(index);
  if (parent) {
    ENGINE_CHECK(&parent->scene() == this, "parent belongs to another scene");
    o.parent_ = parent;
    o.active_in_hierarchy_ = parent->active_in_hierarchy_;
    parent->children_.push_back(&o);
  } else {
    roots_.push_back(&o);
  }
  return o;
}

GameObject* Scene::FindByPath(std::string_view path) const {
  if (path.empty()) return nullptr;
  const size_t slash = path.find('/');
  auto named = by_name_.find(path.substr(0, slash));
  if (slash == std::string_view::npos) {
    if (named == by_name_.end()) return nullptr;
    GameObject* found = nullptr;
    for (uint32_t index : named->second)
      if (GameObject* o = slots_[index].object.get()) {
        if (found) return nullptr;  // more than one
        found = o;
      }
    return found;
  }
  // The first root of that name (in the roots' order) holds the rest of the path.
  GameObject* root = nullptr;
  int roots = 0;
  if (named != by_name_.end())
    for (uint32_t index : named->second)
      if (GameObject* o = slots_[index].object.get(); o && !o->parent()) root = o, ++roots;
  if (roots > 1)
    for (GameObject* r : roots_)
      if (r->name() == named->first) {
        root = r;
        break;
      }
  return root ? root->FindDescendant(path.substr(slash + 1)) : nullptr;
}

std::vector<GameObject*> Scene::FindAllByName(std::string_view name) const {
  std::vector<GameObject*> out;
  if (auto named = by_name_.find(name); named != by_name_.end())
    for (uint32_t index : named->second)
      if (GameObject* o = slots_[index].object.get()) out.push_back(o);
  return out;
}

std::vector<GameObject*> Scene::objects() const {
  std::vector<GameObject*> out;
  for (auto& s : slots_)
    if (s.object) out.push_back(s.object.get());
  return out;
}

void Scene::VisitInOrder(const std::function<void(GameObject&)>& fn) const {
  std::vector<GameObject*> stack(roots_.rbegin(), roots_.rend());
  while (!stack.empty()) {
    GameObject* o = stack.back();
    stack.pop_back();
    fn(*o);
    stack.insert(stack.end(), o->children().rbegin(), o->children().rend());
  }
}

void Scene::Destroy(GameObject& object) {
  ENGINE_CHECK(&object.scene() == this, "object of another scene");
  if (!started_) {
    DestroyNow(object);
    return;
  }
  doomed_objects_.push_back(object.id());
}

void Scene::Destroy(Behaviour& behaviour) {
  if (behaviour.destroyed_) return;
  behaviour.destroyed_ = true;
  doomed_behaviours_.push_back(&behaviour);
  if (!started_) FlushDestroyed();
}

void Scene::DestroyNow(GameObject& o) {
  while (!o.children_.empty()) DestroyNow(*o.children_.back());
  tweens_->KillAll(o.id());
  update_order_stale_ = true;
  ++removals_;
  auto& siblings = o.parent_ ? o.parent_->children_ : roots_;
  std::erase(siblings, &o);
  // Behaviours marked for destruction with their object are freed with it.
  std::erase_if(doomed_behaviours_, [&](Behaviour* b) { return b->object_ == &o; });
  const uint32_t index = o.id().index;  // read before the object is freed
  if (auto named = by_name_.find(o.name()); named != by_name_.end()) {
    if (named->second.Erase(index)) {
      by_name_.erase(named);
    } else if (named->first.data() == o.name().data()) {
      // The key views this object's name: another of the same name holds it from now on.
      auto node = by_name_.extract(named);
      node.key() = slots_[node.mapped().front()].object->name();
      by_name_.insert(std::move(node));
    }
  }
  Slot& slot = slots_[index];
  ++slot.generation;
  slot.object.reset();
  free_slots_.push_back(index);
}

void Scene::FlushDestroyed() {
  if (doomed_behaviours_.empty() && doomed_objects_.empty()) return;
  // The lists are handed over to reused buffers, so what the frees below mark waits for the next flush.
  std::vector<Behaviour*> behaviours;
  behaviours.swap(flushing_behaviours_);
  behaviours.swap(doomed_behaviours_);
  if (!behaviours.empty()) update_order_stale_ = true;
  for (Behaviour* b : behaviours) {
    auto& list = b->object_->behaviours_;
    std::erase_if(list, [b](const std::unique_ptr<Behaviour>& p) { return p.get() == b; });
  }
  behaviours.clear();
  flushing_behaviours_.swap(behaviours);
  std::vector<ObjectId> ids;
  ids.swap(flushing_objects_);
  ids.swap(doomed_objects_);
  for (ObjectId id : ids)
    if (GameObject* o = Find(id)) DestroyNow(*o);
  ids.clear();
  flushing_objects_.swap(ids);
}

void Scene::AttachBehaviour(Behaviour& b) {
  ++makeup_;
  update_order_stale_ = true;
  if (!started_) return;
  // Added to a running scene: it wakes at once.
  b.Awake();
  b.started_ = true;
  b.Start();
}

void Scene::Start() {
  ENGINE_CHECK(!started_, "scene started twice");
  started_ = true;
  std::vector<Behaviour*> all;
  std::vector<ParticleEmitter*> emitters;
  size_t room_bytes = 0;
  VisitInOrder([&](GameObject& o) {
    for (auto& b : o.behaviours_) all.push_back(b.get());
    if (o.animator()) o.animator()->CaptureDefaultPose();
    if (o.emitter()) emitters.push_back(o.emitter()), room_bytes += o.emitter()->RoomBytes();
  });
  // One block of room for the generators and particles of every emitter (room apiece would touch a
  // page or two apiece, and most emitters of a room never emit).
  if (room_bytes) particle_room_ = MakeParticleRoom(room_bytes);
  std::byte* room = particle_room_.get();
  for (ParticleEmitter* e : emitters) {
    e->UseRoom(room);
    room += e->RoomBytes();
  }
  for (Behaviour* b : all)
    if (!b->destroyed_) b->Awake();
  VisitInOrder([&](GameObject& o) {
    if (o.animator() && !o.animator()->default_state.empty()) o.animator()->Play(o.animator()->default_state);
    if (o.emitter() && o.emitter()->def.play_on_awake && o.active_in_hierarchy()) o.emitter()->Play();
    if (o.sound() && o.sound()->play_on_awake && o.active_in_hierarchy()) o.sound()->Play();
  });
  tweens_->StartAutoplay();
  for (Behaviour* b : all)
    if (!b->destroyed_ && b->enabled_ && !b->started_) {
      b->started_ = true;
      b->Start();
    }
  FlushDestroyed();
  // Room for the first Update pass, made with the scene (its order is still built at that pass).
  update_order_.reserve(all.size());
  update_pass_.reserve(all.size());
  walk_.reserve(slots_.size());
  // Room for what the frames may destroy.
  doomed_behaviours_.reserve(all.size());
  flushing_behaviours_.reserve(all.size());
  doomed_objects_.reserve(slots_.size());
  flushing_objects_.reserve(slots_.size());
  physics_->ReserveRoom();
}

void Scene::RebuildUpdateOrder() {
  update_order_.clear();
  walk_.assign(roots_.rbegin(), roots_.rend());
  while (!walk_.empty()) {
    GameObject* o = walk_.back();
    walk_.pop_back();
    for (auto& b : o->behaviours_) update_order_.push_back(b.get());
    walk_.insert(walk_.end(), o->children_.rbegin(), o->children_.rend());
  }
  update_order_stale_ = false;
}

void Scene::UpdateBehaviours() {
  if (update_order_stale_) RebuildUpdateOrder();
  // The pass is the behaviours of the objects active at its start; what an Update adds or makes waits
  // for the next pass, and each is checked again at its turn. A buffer of its own, in case an Update
  // runs a pass of its own (a test stepping a scene by hand).
  std::vector<Behaviour*> pass;
  pass.swap(update_pass_);
  for (Behaviour* b : update_order_)
    if (b->object_->active_in_hierarchy_) pass.push_back(b);
  for (Behaviour* b : pass)
    if (b->enabled() && b->object_->active_in_hierarchy_) b->Update();
  pass.clear();
  update_pass_.swap(pass);
}

void Scene::Advance(double game_dt) {
  delta_ = game_dt > 0 ? game_dt : 0;
  const double target = now_ + delta_;
  // Whatever falls due before the frame's end is handled at its own moment, earliest first; on a tie,
  // physics, then scheduled calls, then sequences, then tweens.
  for (int handled = 0;; ++handled) {
    ENGINE_CHECK(handled < kMaxEventsPerFrame,
                 "a frame of scene \"" + name_ + "\" never ends (zero-delay loop)");
    double due[4] = {physics_->NextDue(), scheduler_.NextDue(), sequences_.NextDue(), tweens_->NextDue()};
    int which = 0;
    for (int i = 1; i < 4; ++i)
      if (due[i] < due[which] - kTimeEpsilon) which = i;
    if (due[which] == kNever || due[which] > target + kTimeEpsilon) break;
    now_ = std::max(now_, due[which]);
    switch (which) {
      case 0:
        physics_->FireNext();
        break;
      case 1:
        scheduler_.FireNext();
        break;
      case 2:
        sequences_.FireNext();
        break;
      default:
        tweens_->FireNext();
        break;
    }
  }
  now_ = target;
  tweens_->Sample(now_);
  AdvanceAnimatorsAndParticles(delta_);
}

void Scene::AdvanceAnimatorsAndParticles(double game_dt) {
  for (ObjectId id : animated_)
    if (GameObject* o = Find(id); o && o->animator() && o->active_in_hierarchy())
      o->animator()->Advance(game_dt);
  for (ObjectId id : emitters_)
    if (GameObject* o = Find(id); o && o->emitter() && !o->emitter()->idle()) o->emitter()->Advance(game_dt);
}

void Scene::ReportActive(const GameObject& o) {
  if (quiet_ || !engine_->trace().active()) return;
  engine_->trace().Emit("active", {{"name", o.name()}, {"active", o.active_self()}});
}

void Scene::ReportButton(const Button& b) {
  if (quiet_ || !engine_->trace().active()) return;
  engine_->trace().Emit(
      "button", {{"name", b.owner ? b.owner->name() : std::string()}, {"pressable", b.interactable()}});
}

}  // namespace engine
