#pragma once
// Scene objects: a name, a tag, an active flag, a place in the hierarchy, a transform, at most one of
// each component, and any number of behaviours. Objects are owned by their scene.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/components.h"
#include "engine/math.h"
#include "engine/object_id.h"

namespace engine {

class Scene;
class Behaviour;
class Animator;
class ParticleEmitter;
class SoundSource;

class GameObject {
 public:
  GameObject(Scene& scene, ObjectId id, std::string name);
  ~GameObject();
  GameObject(const GameObject&) = delete;
  GameObject& operator=(const GameObject&) = delete;

  ObjectId id() const { return id_; }
  Scene& scene() const { return *scene_; }
  const std::string& name() const { return name_; }
  /// "Parent/Child/Grandchild" from the root.
  std::string path() const;

  const std::string& tag() const { return tag_; }
  void set_tag(std::string tag) { tag_ = std::move(tag); }

  bool active_self() const { return active_; }
  /// Active and every ancestor active: only such objects are updated, drawn, touched and collide.
  /// Kept up to date by SetActive and SetParent, so asking costs nothing.
  bool active_in_hierarchy() const { return active_in_hierarchy_; }
  /// Every change of the own flag is reported to the scene (the trace shows it).
  void SetActive(bool on);

  GameObject* parent() const { return parent_; }
  const std::vector<GameObject*>& children() const { return children_; }
  /// Moves this object under `parent` (nullptr: a root). Keeps the local transform.
  void SetParent(GameObject* parent);
  /// Room for `n` children in all (the loader knows how many it is about to make).
  void ReserveChildren(size_t n) { children_.reserve(n); }
  /// The first direct child with this name, or nullptr.
  GameObject* FindChild(std::string_view name) const;
  /// The descendant at "Child/Grandchild" below this object ("" is the object itself), or nullptr.
  GameObject* FindDescendant(std::string_view path) const;

  // Transform. Rotation is Euler degrees; only z turns a 2D drawing.
  Vec3 local_position;
  Vec3 local_rotation;
  Vec3 local_scale{1, 1, 1};

  /// World position through the parents' position, z rotation and scale.
  Vec3 position() const;
  /// Places the object at a world position (the local position is solved through the parents).
  void SetPosition(Vec3 world);
  /// World z rotation in degrees.
  float world_rotation_z() const;
  /// World scale as the product of the scales up the hierarchy (no shear).
  Vec3 lossy_scale() const;
  /// Maps a point of this object's local space into world space.
  Vec3 TransformPoint(Vec3 local) const;

  // Components, at most one of each kind; nullptr when absent.
  Sprite* sprite() const { return sprite_.get(); }
  UIImage* image() const { return image_.get(); }
  Button* button() const { return button_.get(); }
  Text* text() const { return text_.get(); }
  Canvas* canvas() const { return canvas_.get(); }
  Camera* camera() const { return camera_.get(); }
  SpriteMask* mask() const { return mask_.get(); }
  Collider2D* collider() const { return collider_.get(); }
  RigidBody* rigidbody() const { return rigidbody_.get(); }
  Animator* animator() const { return animator_.get(); }
  ParticleEmitter* emitter() const { return emitter_.get(); }
  SoundSource* sound() const { return sound_.get(); }

  Sprite& AddSprite(Sprite def = {});
  UIImage& AddImage(UIImage def = {});
  Button& AddButton();
  Text& AddText(Text def = {});
  Canvas& AddCanvas(Canvas def = {});
  Camera& AddCamera(Camera def = {});
  SpriteMask& AddMask(SpriteMask def = {});
  Collider2D& AddCollider(Collider2D def = {});
  RigidBody& AddRigidBody(RigidBody def = {});
  Animator& AddAnimator();
  ParticleEmitter& AddEmitter();
  SoundSource& AddSound();

  /// Takes ownership of a behaviour and attaches it. Its Awake runs when the scene starts (or at once
  /// if the scene has started).
  Behaviour& AddBehaviour(std::unique_ptr<Behaviour> b);
  template <class T, class... Args>
  T& Add(Args&&... args) {
    return static_cast<T&>(AddBehaviour(std::make_unique<T>(std::forward<Args>(args)...)));
  }
  /// The first live behaviour of type T, or nullptr.
  template <class T>
  T* Get() const {
    for (auto& b : behaviours_)
      if (auto* t = dynamic_cast<T*>(b.get())) return t;
    return nullptr;
  }
  const std::vector<std::unique_ptr<Behaviour>>& behaviours() const { return behaviours_; }

 private:
  friend class Scene;
  /// Sets the cached hierarchy flag of this object and its subtree from the own flags up the chain.
  void RefreshActiveInHierarchy();
  /// cos and sin of the local z rotation in radians, as `DegToRad`, `std::cos` and `std::sin` give them;
  /// computed again only when `local_rotation.z` is not the value they were computed from.
  void Turn(float& c, float& s) const;
  /// A world point in the local space of `o`'s children: the chain from the root down undone.
  static Vec3 UndoChain(const GameObject& o, Vec3 world);

  Scene* scene_;
  ObjectId id_;
  std::string name_;
  std::string tag_ = "Untagged";
  bool active_ = true;
  bool active_in_hierarchy_ = true;
  // The last turn computed: the bits of local_rotation.z it was computed from, and its cos and sin.
  mutable uint32_t turn_bits_ = 0;
  mutable float turn_cos_ = 1, turn_sin_ = 0;
  GameObject* parent_ = nullptr;
  std::vector<GameObject*> children_;
  std::unique_ptr<Sprite> sprite_;
  std::unique_ptr<UIImage> image_;
  std::unique_ptr<Button> button_;
  std::unique_ptr<Text> text_;
  std::unique_ptr<Canvas> canvas_;
  std::unique_ptr<Camera> camera_;
  std::unique_ptr<SpriteMask> mask_;
  std::unique_ptr<Collider2D> collider_;
  std::unique_ptr<RigidBody> rigidbody_;
  std::unique_ptr<Animator> animator_;
  std::unique_ptr<ParticleEmitter> emitter_;
  std::unique_ptr<SoundSource> sound_;
  std::vector<std::unique_ptr<Behaviour>> behaviours_;
};

}  // namespace engine
