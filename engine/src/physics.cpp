// 2D physics of a scene on Box2D 2.4.
//
// Body mapping, one Box2D body with one fixture per collider:
//   no rigid body, or a static one -> b2_staticBody. Static bodies still move: teeth sit in a mouth that is
//                                     scaled and moved about, so a body is placed again (SetTransform)
//                                     whenever its object's world position or rotation changed.
//   kinematic rigid body           -> b2_dynamicBody with gravity scale 0 that never sleeps, placed from its
//                                     object every step with zero velocity. Box2D makes contacts only when
//                                     one body of a pair is dynamic, and a sleeping body gets none, so a true
//                                     Box2D kinematic body would never touch the static sensors.
//   dynamic rigid body             -> simulated b2_dynamicBody with the rigid body's gravity scale, never
//                                     sleeping; after the step its object's world position and z rotation are
//                                     written back. Game code moving the object teleports the body.
// A fixture is sized by the object's lossy scale and rebuilt only when that scaled shape changed. A collider
// that is switched off, whose object is inactive, or whose scaled shape has no area (a mouth grown from
// nothing) takes part in nothing: its body is disabled, which ends its contacts.
//
// Contacts: Box2D reports begin and end of a touching pair from inside Step, but also from inside
// SetEnabled, SetType, DestroyFixture and DestroyBody. The listener therefore only counts them against the
// pair's two object ids and never touches a game object; reactions go out after the step. A fixture rebuilt
// while touching ends its contact and begins it again within the same step: that is one continuing touch.
// When an object is destroyed while touching, the survivor gets no exit: there is no object left to pass
// as the other one, so the pair is simply forgotten.
//
// Broad phase: a fixture is rebuilt (destroyed and made again) rather than reshaped in place, so Box2D's
// tree of boxes goes through the same changes as always; the order of the pairs a query finds follows the
// tree, and the order of contacts that begin in one step follows that. What is spared is only the search
// for the new pairs of a static body's box that no dynamic body's box overlaps (PruneQuietMoves).
#include "engine/physics.h"

#include <box2d/box2d.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <climits>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#include "engine/behaviour.h"
#include "engine/input.h"
#include "engine/scene.h"

namespace engine {

namespace {

enum class Mode { kStatic, kKinematic, kDynamic };

Mode ModeOf(const GameObject& o) {
  const RigidBody* rb = o.rigidbody();
  if (!rb) return Mode::kStatic;
  switch (rb->type) {
    case BodyType::kDynamic:
      return Mode::kDynamic;
    case BodyType::kKinematic:
      return Mode::kKinematic;
    case BodyType::kStatic:
      return Mode::kStatic;
  }
  return Mode::kStatic;
}

// An object id without its scene serial (every body of a world belongs to one scene), as Box2D user data.
uint64_t KeyOf(ObjectId id) {
  return (uint64_t{id.generation} << 32) | id.index;
}
ObjectId IdOf(const Scene& scene, uint64_t key) {
  return ObjectId{scene.serial(), static_cast<uint32_t>(key & 0xffffffffu), static_cast<uint32_t>(key >> 32)};
}

// Below this half extent (or radius) a shape counts as having no area; Box2D cannot weigh such a box.
constexpr float kMinExtent = 1e-3f;

float RadToDeg(float r) {
  return r * 57.29577951308232f;
}

// A collider's shape in its body's space, as its fixture was last built.
struct ShapeKey {
  ColliderShape shape = ColliderShape::kBox;
  bool trigger = false;
  float hx = 0, hy = 0;  // box half extents; a circle's radius in hx
  float ox = 0, oy = 0;  // offset from the object's origin, scaled
  friend bool operator==(const ShapeKey&, const ShapeKey&) = default;
};

ShapeKey ShapeOf(const Collider2D& c, Vec3 scale) {
  ShapeKey k;
  k.shape = c.shape;
  k.trigger = c.is_trigger;
  float sx = std::fabs(scale.x), sy = std::fabs(scale.y);
  if (c.shape == ColliderShape::kBox) {
    k.hx = std::fabs(c.size.x) * sx * 0.5f;
    k.hy = std::fabs(c.size.y) * sy * 0.5f;
  } else {
    // A circle stays round: it grows with the larger of the two scales.
    k.hx = std::fabs(c.radius) * std::max(sx, sy);
  }
  // The offset turns with the object's mirroring, so it keeps the scale's sign.
  k.ox = c.offset.x * scale.x;
  k.oy = c.offset.y * scale.y;
  return k;
}

bool HasArea(const ShapeKey& k) {
  bool finite = std::isfinite(k.hx) && std::isfinite(k.hy) && std::isfinite(k.ox) && std::isfinite(k.oy);
  if (!finite || k.hx < kMinExtent) return false;
  return k.shape == ColliderShape::kCircle || k.hy >= kMinExtent;
}

// Whether `world` lies inside the collider of `o`, turned and scaled with the object.
bool Contains(const GameObject& o, const Collider2D& c, Vec2 world) {
  Vec3 p = o.position();
  float a = DegToRad(o.world_rotation_z());
  float dx = world.x - p.x, dy = world.y - p.y;
  float cs = std::cos(a), sn = std::sin(a);
  // Into the object's unturned frame.
  float lx = cs * dx + sn * dy, ly = -sn * dx + cs * dy;
  ShapeKey k = ShapeOf(c, o.lossy_scale());
  float qx = lx - k.ox, qy = ly - k.oy;
  if (k.shape == ColliderShape::kBox) return std::fabs(qx) <= k.hx && std::fabs(qy) <= k.hy;
  return qx * qx + qy * qy <= k.hx * k.hx;
}

// SortingOrderOf's walk, kept from call to call with room for a scene (PhysicsWorld::ReserveRoom).
thread_local std::vector<const GameObject*> g_order_walk;

// The order a pressable object is drawn at: its own sprite's; for one without a sprite (a tool whose
// pictures are its children), the highest order among the sprites it shows beneath it; for one that shows
// none, its nearest ancestor's.
int SortingOrderOf(const GameObject& o) {
  if (o.sprite()) return o.sprite()->sorting_order;
  bool shows = false;
  int highest = INT_MIN;
  std::vector<const GameObject*>& stack = g_order_walk;
  stack.assign(o.children().begin(), o.children().end());
  while (!stack.empty()) {
    const GameObject* g = stack.back();
    stack.pop_back();
    if (!g->active_self()) continue;
    if (const Sprite* s = g->sprite(); s && s->enabled && s->color.a > 0) {
      highest = std::max(highest, s->sorting_order);
      shows = true;
    }
    stack.insert(stack.end(), g->children().begin(), g->children().end());
  }
  if (shows) return highest;
  for (const GameObject* g = o.parent(); g; g = g->parent())
    if (g->sprite()) return g->sprite()->sorting_order;
  return INT_MIN;
}

// A pair of objects touching, keyed by their ids (a < b).
struct PairState {
  uint64_t a = 0, b = 0;
  int touching = 0;        // Box2D contacts now touching (a rebuilt fixture briefly makes it 0 then 1)
  bool began = false;      // a contact began during this step
  bool delivered = false;  // the start went out in an earlier step
};

class Listener : public b2ContactListener {
 public:
  explicit Listener(std::vector<PairState>& pairs) : pairs_(pairs) {}
  /// While set, reports are dropped (a body being destroyed: its pairs are forgotten).
  bool muted = false;

  void BeginContact(b2Contact* c) override { Note(c, true); }
  void EndContact(b2Contact* c) override { Note(c, false); }

 private:
  void Note(b2Contact* c, bool begin) {
    if (muted) return;
    b2Fixture* fa = c->GetFixtureA();
    b2Fixture* fb = c->GetFixtureB();
    // Solid bodies just collide; only triggers are reported.
    if (!fa->IsSensor() && !fb->IsSensor()) return;
    uint64_t ka = fa->GetBody()->GetUserData().pointer;
    uint64_t kb = fb->GetBody()->GetUserData().pointer;
    if (ka > kb) std::swap(ka, kb);
    PairState* p = nullptr;
    for (PairState& s : pairs_)
      if (s.a == ka && s.b == kb) {
        p = &s;
        break;
      }
    if (!p) {
      if (!begin) return;
      pairs_.push_back(PairState{ka, kb});
      p = &pairs_.back();
    }
    if (begin) {
      ++p->touching;
      p->began = true;
    } else if (p->touching > 0) {
      --p->touching;
    }
  }

  std::vector<PairState>& pairs_;
};

// Every input a body's update reads from its object, its collider and its rigid body, as their bytes: equal
// bytes are equal values (NaN included), so they give equal decisions. Bytes that differ only in padding
// merely cost an update that was not needed.
struct OwnInputs {
  const Collider2D* collider = nullptr;
  const RigidBody* rigidbody = nullptr;
  bool active = false;
  unsigned char collider_bytes[sizeof(Collider2D)] = {};
  unsigned char rigidbody_bytes[sizeof(RigidBody)] = {};
};

bool SameOwnInputs(const OwnInputs& in, const GameObject& o) {
  const Collider2D* c = o.collider();
  const RigidBody* rb = o.rigidbody();
  if (c != in.collider || rb != in.rigidbody || o.active_in_hierarchy() != in.active) return false;
  if (c && std::memcmp(in.collider_bytes, c, sizeof(Collider2D)) != 0) return false;
  return !rb || std::memcmp(in.rigidbody_bytes, rb, sizeof(RigidBody)) == 0;
}

void KeepOwnInputs(OwnInputs& in, const GameObject& o) {
  in.collider = o.collider();
  in.rigidbody = o.rigidbody();
  in.active = o.active_in_hierarchy();
  if (in.collider) std::memcpy(in.collider_bytes, in.collider, sizeof(Collider2D));
  if (in.rigidbody) std::memcpy(in.rigidbody_bytes, in.rigidbody, sizeof(RigidBody));
}

// One object of the chain from a body's object up to its root, with the transform it had.
struct LevelInputs {
  const GameObject* object = nullptr;
  Vec3 position, rotation, scale;
};

bool SameBits(const Vec3& a, const Vec3& b) {
  return std::memcmp(&a, &b, sizeof(Vec3)) == 0;
}

// One collider's body, in the order of the scene's collider list.
struct Entry {
  ObjectId id;
  b2Body* body = nullptr;
  b2Fixture* fixture = nullptr;
  bool gone = false;  // its object was destroyed and its body with it
  Mode mode = Mode::kStatic;
  float gravity_scale = 0;
  ShapeKey shape;
  // The object's world placement the body was last set from (or written back to).
  bool placed = false;
  Vec3 placed_pos;
  float placed_rot = 0;
  // The body's own placement at that time, to tell whether a dynamic body moved in the step.
  b2Vec2 body_pos{0, 0};
  float body_angle = 0;
  // The inputs of the last update, kept for a body left in place (no rigid body, or a static one): while
  // they stay the same, an update would change nothing and is skipped.
  bool settled = false;
  OwnInputs own;
  // A body deeper in the hierarchy than this never settles (kept in place, so that keeping costs no heap).
  static constexpr size_t kMaxChain = 12;
  std::array<LevelInputs, kMaxChain> chain;
  size_t chain_length = 0;
};

// Whether the inputs of `o` are still those `e` was last updated from.
bool SameInputs(const Entry& e, const GameObject& o) {
  if (!e.settled || !SameOwnInputs(e.own, o)) return false;
  const GameObject* p = &o;
  for (size_t i = 0; i < e.chain_length; ++i) {
    const LevelInputs& l = e.chain[i];
    if (l.object != p || !SameBits(l.position, p->local_position) ||
        !SameBits(l.rotation, p->local_rotation) || !SameBits(l.scale, p->local_scale))
      return false;
    p = p->parent();
  }
  return p == nullptr;
}

// Keeps what `o` has now for `e`; false when its chain is too deep to keep.
bool KeepInputs(Entry& e, const GameObject& o) {
  KeepOwnInputs(e.own, o);
  e.chain_length = 0;
  for (const GameObject* p = &o; p; p = p->parent()) {
    if (e.chain_length == Entry::kMaxChain) return false;
    e.chain[e.chain_length++] = {p, p->local_position, p->local_rotation, p->local_scale};
  }
  return true;
}

using Pair = std::pair<uint64_t, uint64_t>;

// What the broad-phase pruning and MakeChunks below reach inside Box2D, which keeps it private: the names of
// an explicit instantiation are not access checked, so each member is handed out by the friend function
// of such an instantiation (only here, for these members).
template <typename Tag, typename Tag::type kMember>
struct Reach {
  friend typename Tag::type MemberOf(Tag) { return kMember; }
};
// One tag per member: `MemberOf(Tag{})` is the member pointer the instantiation below it hands out.
#define ENGINE_REACH(Tag, Type, Member) \
  struct Tag {                          \
    using type = Type;                  \
    friend type MemberOf(Tag);          \
  };                                    \
  template struct Reach<Tag, Member>
ENGINE_REACH(MoveBufferOf, int32* b2BroadPhase::*, &b2BroadPhase::m_moveBuffer);
ENGINE_REACH(MoveCountOf, int32 b2BroadPhase::*, &b2BroadPhase::m_moveCount);
ENGINE_REACH(TreeOf, b2DynamicTree b2BroadPhase::*, &b2BroadPhase::m_tree);
ENGINE_REACH(NewContactsOf, bool b2World::*, &b2World::m_newContacts);
ENGINE_REACH(ProxiesOf, b2FixtureProxy* b2Fixture::*, &b2Fixture::m_proxies);
ENGINE_REACH(ProxyCountOf, int32 b2Fixture::*, &b2Fixture::m_proxyCount);
ENGINE_REACH(BlocksOf, b2BlockAllocator b2World::*, &b2World::m_blockAllocator);
#undef ENGINE_REACH

// The pruning relies on how Box2D 2.4 finds new pairs (b2BroadPhase::UpdatePairs, in its header; the 2.4.1
// library calls itself 2.4.0).
bool PruningKnowsThisBox2D() {
  return b2_version.major == 2 && b2_version.minor == 4;
}

}  // namespace

bool ReceivesPointer(const GameObject& o) {
  // A button in the world is pressed through its collider, but only while it is pressable: a used
  // toothpaste tube lying over the brush does not swallow the press meant for the brush.
  if (o.button() && o.button()->interactable()) return true;
  for (const auto& b : o.behaviours())
    if (b->enabled() && b->receives_pointer) return true;
  return false;
}

struct PhysicsWorld::Impl {
  explicit Impl(Scene& s) : scene(s) {
    world.SetContactListener(&listener);
    // Room for the touches a room has going at once, made with the scene.
    constexpr size_t kTouchesAtOnce = 32;
    for (std::vector<Pair>* list : {&enters, &stays, &exits}) list->reserve(kTouchesAtOnce);
    pairs.reserve(kTouchesAtOnce);
    MakeChunks();
  }
  // A room's first step makes its bodies and fixtures, and its first touches their contacts, from chunks
  // Box2D's block allocator makes as it first needs them, each touched whole as it is made. They are made
  // here instead, with the world (a scene's load), by a body with a box and a circle that is made and
  // destroyed again (born switched off, it never enters the broad phase) and a block of a contact's size
  // taken and given back: nothing is left behind but the chunks.
  void MakeChunks() {
    b2BlockAllocator& blocks = world.*MemberOf(BlocksOf{});
    blocks.Free(blocks.Allocate(sizeof(b2Contact)), sizeof(b2Contact));
    b2BodyDef def;
    def.enabled = false;
    b2Body* body = world.CreateBody(&def);
    b2PolygonShape box;
    box.SetAsBox(0.5f, 0.5f);
    b2CircleShape circle;
    circle.m_radius = 0.5f;
    body->CreateFixture(&box, 1);
    body->CreateFixture(&circle, 1);
    world.DestroyBody(body);
  }
  // Each page of its memory is touched as it is made (a scene's load), so the solver's scratch space
  // inside the world is not first touched in a room's first step. The memory of the world that went
  // last is kept for the next one (a scene's world is made before the one it replaces goes), so a load
  // touches no page the process has not touched before.
  static void* operator new(size_t size) {
    if (void* kept = spare_.exchange(nullptr)) return kept;
    void* p = ::operator new(size);
    volatile char* bytes = static_cast<volatile char*>(p);
    for (size_t at = 0; at < size; at += 4096) bytes[at] = 0;
    bytes[size - 1] = 0;
    return p;
  }
  static void operator delete(void* p) {
    if (void* older = spare_.exchange(p)) ::operator delete(older);
  }
  static inline std::atomic<void*> spare_{nullptr};

  void Sync();
  void Update(Entry& e);
  void PruneQuietMoves();
  void DropBody(Entry& e);
  void WriteBack();
  uint64_t Deliver();
  void Notify(uint64_t self_key, uint64_t other_key, void (Behaviour::*fn)(GameObject&));

  Scene& scene;
  // Declared before the world, so the world (which may still hold the listener) goes first.
  std::vector<PairState> pairs;
  Listener listener{pairs};
  b2World world{b2Vec2(0, -9.81f)};
  std::vector<Entry> entries;
  // Reused every step so a steady step allocates nothing.
  std::vector<Pair> enters, stays, exits;
  std::vector<b2AABB> reach;  // the broad-phase boxes of the moving bodies (PruneQuietMoves)
};

namespace {
// The physics library is a shared library whose functions are bound on their first call, and its code is
// read in as it first runs. The first world of a process (a scene's load) therefore runs once through
// what a room's first step does, on a world of its own that nothing else sees, so that this step costs
// only its own work.
void WarmUpOnce() {
  static const bool done = [] {
    struct Quiet : b2ContactListener {
    } quiet;
    b2World w(b2Vec2(0, -9.81f));
    w.SetContactListener(&quiet);
    b2BodyDef def;
    def.type = b2_dynamicBody;
    def.allowSleep = false;
    def.enabled = false;
    b2Body* moving = w.CreateBody(&def);
    def.type = b2_staticBody;
    b2Body* still = w.CreateBody(&def);
    b2PolygonShape box;
    box.SetAsBox(0.5f, 0.5f, b2Vec2(0, 0), 0);
    b2CircleShape circle;
    circle.m_radius = 0.5f;
    b2FixtureDef fixture;
    fixture.shape = &box;
    fixture.density = 1;
    b2Fixture* replaced = moving->CreateFixture(&fixture);
    moving->DestroyFixture(replaced);
    moving->CreateFixture(&fixture);
    fixture.shape = &circle;
    fixture.isSensor = true;
    still->CreateFixture(&fixture);
    for (b2Body* b : {moving, still}) {
      b->SetTransform(b2Vec2(0, 0), 0);
      b->SetEnabled(true);
    }
    moving->SetType(b2_staticBody);
    moving->SetType(b2_dynamicBody);
    moving->SetSleepingAllowed(false);
    moving->SetAwake(true);
    moving->SetGravityScale(0);
    moving->SetLinearVelocity(b2Vec2(0, 0));
    moving->SetAngularVelocity(0);
    w.SetGravity(b2Vec2(0, -9.81f));
    w.Step(0.02f, 8, 3);
    w.Step(0.02f, 8, 3);
    still->SetEnabled(false);
    w.DestroyBody(moving);
    w.DestroyBody(still);
    return true;
  }();
  (void)done;
}
}  // namespace

PhysicsWorld::PhysicsWorld(Scene& scene) : scene_(scene) {
  WarmUpOnce();
  impl_ = std::make_unique<Impl>(scene);
}

PhysicsWorld::~PhysicsWorld() = default;

void PhysicsWorld::ReserveRoom() {
  impl_->entries.reserve(scene_.colliders().size());
  impl_->reach.reserve(scene_.colliders().size());
  hits_.reserve(scene_.colliders().size());
  g_order_walk.reserve(scene_.objects().size());
}

double PhysicsWorld::NextDue() const {
  return static_cast<double>(steps_ + 1) * kStep;
}

void PhysicsWorld::FireNext() {
  Impl& m = *impl_;
  m.Sync();
  for (Entry& e : m.entries)
    if (!e.gone) m.Update(e);
  m.PruneQuietMoves();
  m.world.SetGravity(b2Vec2(gravity.x, gravity.y));
  m.world.Step(static_cast<float>(kStep), 8, 3);
  ++steps_;
  m.WriteBack();
  contact_starts_ += m.Deliver();
}

void PhysicsWorld::Impl::Sync() {
  const std::vector<ObjectId>& ids = scene.colliders();
  // The scene only ever appends to its list; entries mirror it one to one. A list of the same length as
  // at the last step is the same list.
  if (entries.size() == ids.size()) return;
  bool aligned = entries.size() <= ids.size();
  for (size_t i = 0; aligned && i < entries.size(); ++i) aligned = entries[i].id == ids[i];
  if (!aligned) {
    // Someone reordered or shortened the list: match the bodies by id and drop the orphans.
    std::vector<Entry> old = std::move(entries);
    entries.clear();
    for (ObjectId id : ids) {
      auto it = std::find_if(old.begin(), old.end(), [&](const Entry& e) { return e.id == id && !e.gone; });
      if (it != old.end()) {
        entries.push_back(*it);
        it->gone = true;
        it->body = nullptr;
      } else {
        entries.emplace_back().id = id;
      }
    }
    for (Entry& e : old) DropBody(e);
  }
  entries.reserve(ids.size());
  for (size_t i = entries.size(); i < ids.size(); ++i) entries.emplace_back().id = ids[i];
}

void PhysicsWorld::Impl::DropBody(Entry& e) {
  if (!e.body) return;
  uint64_t key = KeyOf(e.id);
  listener.muted = true;
  world.DestroyBody(e.body);
  listener.muted = false;
  e.body = nullptr;
  e.fixture = nullptr;
  std::erase_if(pairs, [key](const PairState& p) { return p.a == key || p.b == key; });
}

void PhysicsWorld::Impl::Update(Entry& e) {
  GameObject* o = scene.Find(e.id);
  if (!o) {
    DropBody(e);
    e.gone = true;
    return;
  }
  if (SameInputs(e, *o)) return;
  const Collider2D* c = o->collider();
  Vec3 pos = o->position();
  float rot = o->world_rotation_z();
  ShapeKey shape = c ? ShapeOf(*c, o->lossy_scale()) : ShapeKey{};
  bool has_area = c && HasArea(shape);
  bool finite = std::isfinite(pos.x) && std::isfinite(pos.y) && std::isfinite(rot);
  bool on = c && c->enabled && o->active_in_hierarchy() && has_area && finite;
  Mode mode = ModeOf(*o);
  float gravity_scale = mode == Mode::kDynamic ? o->rigidbody()->gravity_scale : 0.0f;
  if (!std::isfinite(gravity_scale)) gravity_scale = 0;

  if (!e.body) {
    // Born switched off; it is placed, shaped and switched on below.
    b2BodyDef def;
    def.type = mode == Mode::kStatic ? b2_staticBody : b2_dynamicBody;
    def.gravityScale = gravity_scale;
    def.allowSleep = false;
    def.enabled = false;
    def.userData.pointer = static_cast<uintptr_t>(KeyOf(e.id));
    e.body = world.CreateBody(&def);
    e.mode = mode;
    e.gravity_scale = gravity_scale;
  }
  b2Body* body = e.body;

  // Switching off first ends its contacts where they were.
  if (!on && body->IsEnabled()) body->SetEnabled(false);

  if (mode != e.mode) {
    body->SetType(mode == Mode::kStatic ? b2_staticBody : b2_dynamicBody);
    body->SetSleepingAllowed(false);
    body->SetAwake(true);
    e.mode = mode;
    e.placed = false;
  }
  if (gravity_scale != e.gravity_scale) {
    body->SetGravityScale(gravity_scale);
    e.gravity_scale = gravity_scale;
  }

  if (finite) {
    bool moved = !e.placed || pos != e.placed_pos || rot != e.placed_rot;
    if (mode == Mode::kKinematic || moved) {
      body->SetTransform(b2Vec2(pos.x, pos.y), DegToRad(rot));
      e.placed = true;
      e.placed_pos = pos;
      e.placed_rot = rot;
      e.body_pos = body->GetPosition();
      e.body_angle = body->GetAngle();
    }
    if (mode == Mode::kKinematic) {
      body->SetLinearVelocity(b2Vec2(0, 0));
      body->SetAngularVelocity(0);
    }
  }

  if (!has_area) {
    if (e.fixture) {
      body->DestroyFixture(e.fixture);
      e.fixture = nullptr;
    }
  } else if (!e.fixture || shape != e.shape) {
    if (e.fixture) body->DestroyFixture(e.fixture);
    b2PolygonShape box;
    b2CircleShape circle;
    b2FixtureDef def;
    if (shape.shape == ColliderShape::kBox) {
      box.SetAsBox(shape.hx, shape.hy, b2Vec2(shape.ox, shape.oy), 0);
      def.shape = &box;
    } else {
      circle.m_radius = shape.hx;
      circle.m_p.Set(shape.ox, shape.oy);
      def.shape = &circle;
    }
    def.isSensor = shape.trigger;
    def.density = 1;
    e.fixture = body->CreateFixture(&def);
    e.shape = shape;
  }

  if (on && !body->IsEnabled()) body->SetEnabled(true);

  // A kinematic body is placed every step and a dynamic one moves by itself: only one left in place
  // settles.
  e.settled = mode == Mode::kStatic && KeepInputs(e, *o);
}

// A fixture made or moved in the broad phase is queued there, and the step's first search for new pairs
// (b2BroadPhase::UpdatePairs, at the start of b2World::Step once anything was made or moved) queries the
// tree with each queued box. A pair makes a contact only when one of its bodies is dynamic, so the query of
// a static body's box that overlaps no dynamic body's box finds only pairs that are turned down at once
// (b2ContactManager::AddPair asks b2Body::ShouldCollide first and changes nothing when it says no). Such a
// box is taken out of the queue here, and its moved mark is cleared as the search would clear it: the tree
// stays as it is, and the contacts made, and their order, stay exactly those the search makes otherwise.
// The marks matter in one more place: a query skips a queued box of a higher id, whose own query finds
// the pair; with the mark cleared, a query finding this box adds the pair itself, and that pair is one
// of two static bodies (a dynamic one's box would have kept this box queued), turned down as before.
// A mouth whose teeth grow or shrink rebuilds every tooth's fixture each step: with no tool near them,
// their queries (each finding all the other teeth it overlaps) were most of the step.
void PhysicsWorld::Impl::PruneQuietMoves() {
  // Unless the world is to search before its step (it is once a fixture was made or a body placed), the
  // queue waits for the search after the solver, when dynamic bodies have moved: then nothing is taken out.
  static const bool known = PruningKnowsThisBox2D();
  if (!known || !(world.*MemberOf(NewContactsOf{}))) return;
  b2BroadPhase& broad = const_cast<b2BroadPhase&>(world.GetContactManager().m_broadPhase);
  int32* moves = broad.*MemberOf(MoveBufferOf{});
  const int32 count = broad.*MemberOf(MoveCountOf{});
  if (count == 0) return;
  reach.clear();
  for (b2Body* b = world.GetBodyList(); b; b = b->GetNext()) {
    if (b->GetType() != b2_dynamicBody || !b->IsEnabled()) continue;
    for (b2Fixture* f = b->GetFixtureList(); f; f = f->GetNext()) {
      const b2FixtureProxy* proxies = f->*MemberOf(ProxiesOf{});
      for (int32 i = 0; i < f->*MemberOf(ProxyCountOf{}); ++i)
        reach.push_back(broad.GetFatAABB(proxies[i].proxyId));
    }
  }
  b2DynamicTree& tree = broad.*MemberOf(TreeOf{});
  for (int32 i = 0; i < count; ++i) {
    const int32 id = moves[i];
    if (id == b2BroadPhase::e_nullProxy) continue;
    const auto* proxy = static_cast<const b2FixtureProxy*>(broad.GetUserData(id));
    if (proxy->fixture->GetBody()->GetType() == b2_dynamicBody) continue;
    const b2AABB& box = broad.GetFatAABB(id);
    if (std::any_of(reach.begin(), reach.end(), [&](const b2AABB& r) { return b2TestOverlap(box, r); }))
      continue;
    moves[i] = b2BroadPhase::e_nullProxy;
    tree.ClearMoved(id);
  }
}

void PhysicsWorld::Impl::WriteBack() {
  for (Entry& e : entries) {
    if (e.gone || e.mode != Mode::kDynamic || !e.body->IsEnabled()) continue;
    GameObject* o = scene.Find(e.id);
    if (!o) continue;
    b2Vec2 p = e.body->GetPosition();
    float angle = e.body->GetAngle();
    // A body at rest leaves its object alone, so its transform does not drift through float round trips.
    if (p.x != e.body_pos.x || p.y != e.body_pos.y) o->SetPosition({p.x, p.y, o->position().z});
    if (angle != e.body_angle) {
      float parents = o->parent() ? o->parent()->world_rotation_z() : 0.0f;
      o->local_rotation.z = RadToDeg(angle) - parents;
    }
    e.body_pos = p;
    e.body_angle = angle;
    e.placed = true;
    e.placed_pos = o->position();
    e.placed_rot = o->world_rotation_z();
  }
}

uint64_t PhysicsWorld::Impl::Deliver() {
  enters.clear();
  stays.clear();
  exits.clear();
  for (PairState& p : pairs) {
    bool touching = p.touching > 0;
    if (touching && !p.delivered) {
      enters.emplace_back(p.a, p.b);
    } else if (touching) {
      stays.emplace_back(p.a, p.b);
    } else if (p.delivered) {
      exits.emplace_back(p.a, p.b);
    } else if (p.began) {
      // Began and ended within this one step: it still starts, then ends.
      enters.emplace_back(p.a, p.b);
      exits.emplace_back(p.a, p.b);
    }
    p.began = false;
    p.delivered = touching;
  }
  std::erase_if(pairs, [](const PairState& p) { return p.touching == 0; });

  // Handlers may switch colliders off or destroy objects; the lists above are not touched by that.
  for (const Pair& p : enters) {
    Notify(p.first, p.second, &Behaviour::OnTriggerEnter);
    Notify(p.second, p.first, &Behaviour::OnTriggerEnter);
  }
  for (const Pair& p : stays) {
    Notify(p.first, p.second, &Behaviour::OnTriggerStay);
    Notify(p.second, p.first, &Behaviour::OnTriggerStay);
  }
  for (const Pair& p : exits) {
    Notify(p.first, p.second, &Behaviour::OnTriggerExit);
    Notify(p.second, p.first, &Behaviour::OnTriggerExit);
  }
  return enters.size();
}

void PhysicsWorld::Impl::Notify(uint64_t self_key, uint64_t other_key, void (Behaviour::*fn)(GameObject&)) {
  ObjectId self_id = IdOf(scene, self_key), other_id = IdOf(scene, other_key);
  GameObject* self = scene.Find(self_id);
  if (!self) return;
  // Behaviours added by a handler wait for the next step.
  size_t count = self->behaviours().size();
  for (size_t i = 0; i < count; ++i) {
    // Looked up afresh before each call: the previous handler may have destroyed either object.
    self = scene.Find(self_id);
    GameObject* other = scene.Find(other_id);
    if (!self || !other || i >= self->behaviours().size()) return;
    Behaviour* b = self->behaviours()[i].get();
    if (b->enabled()) (b->*fn)(*other);
  }
}

GameObject* PhysicsWorld::HitTest(Vec2 world) const {
  GameObject* best = nullptr;
  int best_order = INT_MIN;
  float best_z = 0;
  bool tied = false;  // another collider matches best on order and z: drawing order decides
  std::vector<GameObject*>& hits = hits_;
  hits.clear();
  for (ObjectId id : scene_.colliders()) {
    GameObject* o = scene_.Find(id);
    if (!o || !o->collider() || !o->collider()->enabled || !o->active_in_hierarchy()) continue;
    if (!ReceivesPointer(*o) || !Contains(*o, *o->collider(), world)) continue;
    int order = SortingOrderOf(*o);
    float z = o->position().z;
    hits.push_back(o);
    if (!best || order > best_order || (order == best_order && z < best_z)) {
      best = o;
      best_order = order;
      best_z = z;
      tied = false;
    } else if (order == best_order && z == best_z) {
      tied = true;
    }
  }
  if (!tied) return best;
  // The one drawn last among the tied ones lies on top.
  GameObject* last = nullptr;
  scene_.VisitInOrder([&](GameObject& o) {
    if (std::find(hits.begin(), hits.end(), &o) == hits.end()) return;
    if (SortingOrderOf(o) == best_order && o.position().z == best_z) last = &o;
  });
  return last ? last : best;
}

}  // namespace engine
