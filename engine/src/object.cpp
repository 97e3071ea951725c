/*
 * Links objects into a tree under a scene, answers where each one stands in the world, and hangs
 * components on it. Each object stores only a local transform, so world values are worked out on
 * request by walking the parent links, while the effective active flag is cached and pushed down
 * the tree when a switch or a parent changes. Changes to the tree, the components and the active
 * state are passed on to the scene after the object itself is up to date. Button runs its stored
 * calls against behaviours or against objects looked up in that scene.
 */
#include "engine/object.h"

#include <bit>
#include <cmath>

#include "engine/animator.h"
#include "engine/assert.h"
#include "engine/audio.h"
#include "engine/behaviour.h"
#include "engine/particles.h"
#include "engine/scene.h"

namespace engine {

GameObject::GameObject(Scene& scene, ObjectId id, std::string name)
    : scene_(&scene), id_(id), name_(std::move(name)) {}

GameObject::~GameObject() = default;

std::string GameObject::path() const {
  return parent_ ? parent_->path() + "/" + name_ : name_;
}

// Reads the parent's cached flag instead of walking to the root, so a parent must be refreshed
// before its children. The recursion keeps that order by storing the new flag first.
void GameObject::RefreshActiveInHierarchy() {
  const bool now = active_ && (!parent_ || parent_->active_in_hierarchy_);
  // A subtree whose flag stays as it was keeps its own flags as they were too.
  if (now == active_in_hierarchy_) return;
  active_in_hierarchy_ = now;
  for (GameObject* c : children_) c->RefreshActiveInHierarchy();
}

void GameObject::SetActive(bool on) {
  if (active_ == on) return;
  active_ = on;
  RefreshActiveInHierarchy();
  // Reported even when the effective flag did not change, as when an object under an inactive
  // parent is switched.
  scene_->ReportActive(*this);
}

void GameObject::SetParent(GameObject* parent) {
  ENGINE_CHECK(parent != this, "an object cannot be its own parent");
  // Walks up from the new parent before any link is touched, so a refused call leaves the tree as
  // it was.
  for (GameObject* p = parent; p; p = p->parent_) ENGINE_CHECK(p != this, "parenting would make a cycle");
  // Must be picked while parent_ still names the old parent. The local transform is not converted,
  // so the object's world placement follows the new parent, and giving it the same parent again
  // moves it to the end of the list.
  auto& from = parent_ ? parent_->children_ : scene_->roots_;
  std::erase(from, this);
  parent_ = parent;
  (parent ? parent->children_ : scene_->roots_).push_back(this);
  RefreshActiveInHierarchy();
  scene_->NoteHierarchyChanged();
}

GameObject* GameObject::FindChild(std::string_view name) const {
  for (GameObject* c : children_)
    if (c->name_ == name) return c;
  return nullptr;
}

GameObject* GameObject::FindDescendant(std::string_view path) const {
  if (path.empty()) return const_cast<GameObject*>(this);
  // One child per segment; an empty segment ("A//B", "A/") names nothing.
  const GameObject* o = this;
  // For "A/B" the first round looks up "A" and sets start to 2, the second looks up "B" and ends.
  // A failed lookup makes o null, which ends the loop with a null result.
  for (size_t start = 0; o;) {
    const size_t slash = path.find('/', start);
    o = o->FindChild(
        path.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start));
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  return const_cast<GameObject*>(o);
}

void GameObject::Turn(float& c, float& s) const {
  // local_rotation can be written directly, so the cached sine and cosine are checked on each
  // read. Comparing bits lets an unchanged NaN count as unchanged too.
  const uint32_t bits = std::bit_cast<uint32_t>(local_rotation.z);
  if (bits != turn_bits_) {
    const float a = DegToRad(local_rotation.z);
    turn_cos_ = std::cos(a);
    turn_sin_ = std::sin(a);
    turn_bits_ = bits;
  }
  c = turn_cos_;
  s = turn_sin_;
}

Vec3 GameObject::TransformPoint(Vec3 p) const {
  // Local to parent space: scale, turn about z, move; then on up the hierarchy.
  for (const GameObject* o = this; o; o = o->parent_) {
    float sx = p.x * o->local_scale.x, sy = p.y * o->local_scale.y, sz = p.z * o->local_scale.z;
    float c, s;
    o->Turn(c, s);
    // With scale 2, a turn of 90 degrees and position (5, 0), the point (1, 0) becomes (2, 0),
    // then (0, 2), then (5, 2).
    p = {c * sx - s * sy + o->local_position.x, s * sx + c * sy + o->local_position.y,
         sz + o->local_position.z};
  }
  return p;
}

Vec3 GameObject::position() const {
  // local_position is already in the parent's space, so the object's own scale and turn play no
  // part.
  return parent_ ? parent_->TransformPoint(local_position) : local_position;
}

void GameObject::SetPosition(Vec3 world) {
  if (!parent_) {
    local_position = world;
    return;
  }
  local_position = UndoChain(*parent_, world);
}

// Inverts TransformPoint: each level is moved back, turned back, then divided by its scale. With
// scale 2, a turn of 90 degrees and position (5, 0), the point (5, 2) goes to (0, 2), (2, 0) and
// (1, 0).
Vec3 GameObject::UndoChain(const GameObject& o, Vec3 p) {
  // Undo the parent chain from the root down.
  if (o.parent_) p = UndoChain(*o.parent_, p);
  float x = p.x - o.local_position.x, y = p.y - o.local_position.y, z = p.z - o.local_position.z;
  float a = -DegToRad(o.local_rotation.z);
  float c = std::cos(a), s = std::sin(a);
  float rx = c * x - s * y, ry = s * x + c * y;
  // A zero scale cannot be undone; that axis yields 0 instead of an infinity or NaN that would end
  // up in local_position.
  auto safe = [](float v, float d) { return d != 0 ? v / d : 0.0f; };
  return {safe(rx, o.local_scale.x), safe(ry, o.local_scale.y), safe(z, o.local_scale.z)};
}

float GameObject::world_rotation_z() const {
  float r = 0;
  // Angles about one axis simply add up. The sum is not wrapped: 270 under 180 gives 450.
  for (const GameObject* o = this; o; o = o->parent_) r += o->local_rotation.z;
  return r;
}

// Multiplies axis by axis and ignores turns, so a child turned 90 degrees under a parent scaled
// (2, 1, 1) still reports 2 on x.
Vec3 GameObject::lossy_scale() const {
  Vec3 s{1, 1, 1};
  for (const GameObject* o = this; o; o = o->parent_)
    s = {s.x * o->local_scale.x, s.y * o->local_scale.y, s.z * o->local_scale.z};
  return s;
}

namespace {
template <class T, class D>
T& Install(std::unique_ptr<T>& slot, D def, const GameObject& o, const char* what) {
  ENGINE_CHECK(!slot, "object \"" + o.path() + "\" already has " + what);
  slot = std::make_unique<T>(std::move(def));
  // Set after the move, so an owner carried in by the definition is overwritten.
  slot->owner = const_cast<GameObject*>(&o);
  o.scene().NoteComponentAdded();
  return *slot;
}
}  // namespace

Sprite& GameObject::AddSprite(Sprite def) {
  return Install(sprite_, std::move(def), *this, "a sprite");
}
UIImage& GameObject::AddImage(UIImage def) {
  return Install(image_, std::move(def), *this, "a UI image");
}
Text& GameObject::AddText(Text def) {
  return Install(text_, std::move(def), *this, "a text");
}
Canvas& GameObject::AddCanvas(Canvas def) {
  return Install(canvas_, std::move(def), *this, "a canvas");
}
Camera& GameObject::AddCamera(Camera def) {
  Camera& c = Install(camera_, std::move(def), *this, "a camera");
  scene_->NoteCamera(*this);
  return c;
}
SpriteMask& GameObject::AddMask(SpriteMask def) {
  return Install(mask_, std::move(def), *this, "a sprite mask");
}
RigidBody& GameObject::AddRigidBody(RigidBody def) {
  return Install(rigidbody_, std::move(def), *this, "a rigid body");
}

Button& GameObject::AddButton() {
  ENGINE_CHECK(!button_, "object \"" + path() + "\" already has a button");
  button_ = std::make_unique<Button>();
  // Without an owner, Press does nothing and SetInteractable reports nothing.
  button_->owner = this;
  return *button_;
}

Collider2D& GameObject::AddCollider(Collider2D def) {
  Collider2D& c = Install(collider_, std::move(def), *this, "a collider");
  // Physics steps and hit tests go through the scene's collider list, not the tree, so the scene
  // has to be told about this object.
  scene_->NoteCollider(*this);
  return c;
}

Animator& GameObject::AddAnimator() {
  ENGINE_CHECK(!animator_, "object \"" + path() + "\" already has an animator");
  animator_ = std::make_unique<Animator>(*this);
  scene_->NoteAnimator(*this);
  return *animator_;
}

ParticleEmitter& GameObject::AddEmitter() {
  ENGINE_CHECK(!emitter_, "object \"" + path() + "\" already has a particle emitter");
  // Each emitter gets its own generator, seeded from its place in the scene, so effects replay alike.
  emitter_ = std::make_unique<ParticleEmitter>(*this, 0x9E3779B97F4A7C15ull ^ id_.index);
  scene_->NoteEmitter(*this);
  return *emitter_;
}

SoundSource& GameObject::AddSound() {
  ENGINE_CHECK(!sound_, "object \"" + path() + "\" already has a sound source");
  sound_ = std::make_unique<SoundSource>(*this);
  return *sound_;
}

Behaviour& GameObject::AddBehaviour(std::unique_ptr<Behaviour> b) {
  ENGINE_CHECK(b != nullptr, "null behaviour");
  // Set before the scene attaches the behaviour, so it already knows its object by then.
  b->object_ = this;
  behaviours_.push_back(std::move(b));
  // Refers to the behaviour itself, not to its vector slot, so it stays valid if the vector grows
  // during the attach.
  Behaviour& added = *behaviours_.back();
  scene_->AttachBehaviour(added);
  return added;
}

// Gives the operation of the first call that has a target; calls that switch objects are passed
// over.
std::string Button::operation() const {
  for (const Call& c : calls)
    if (c.target) return c.operation;
  return "";
}

// Does not look at interactable_, so callers decide whether a press counts.
void Button::Press() {
  if (!owner) return;
  Scene& scene = owner->scene();
  // A call may switch objects or destroy behaviours: each is checked again when its turn comes. In a
  // running scene nothing a call does frees this button or changes its calls (what is destroyed goes at
  // the frame's end), so they run where they are; before the scene starts an object goes at once, so
  // they run from a copy.
  const std::vector<Call> copy = scene.started() ? std::vector<Call>() : calls;
  const std::vector<Call>& now = scene.started() ? calls : copy;
  for (const Call& c : now) {
    if (c.target) {
      if (!c.target->destroyed()) c.target->CallOp(c.operation);
    } else if (GameObject* o = scene.Find(c.object)) {
      // The object is looked up by id at this moment, so a call whose object is no longer found is
      // skipped.
      o->SetActive(c.active);
    }
  }
}

void Button::SetInteractable(bool on) {
  if (interactable_ == on) return;
  interactable_ = on;
  if (owner) owner->scene().ReportButton(*this);
}

}  // namespace engine
