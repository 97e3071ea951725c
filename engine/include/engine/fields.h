#pragma once
// The fields a behaviour lets its scene file set: references to objects, components or behaviours of
// the scene (bound by object name or path, one or a list), and plain values.

#include <functional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/components.h"
#include "engine/math.h"
#include "engine/object.h"

namespace engine {

class Behaviour;

/// What a reference field needs of the object it is bound to, for error messages ("a sprite").
template <class T>
const char* RequirementName();

/// The component or behaviour T of an object, or nullptr when the object has none.
template <class T>
T* ComponentOf(GameObject& o);

/// A field's name as a behaviour declares it: a view of a word that outlives the declaration (a literal,
/// or a string the behaviour keeps); a temporary string does not compile.
class FieldKey {
 public:
  FieldKey(const char* s) : name_(s) {}         // NOLINT: names convert implicitly
  FieldKey(const std::string& s) : name_(s) {}  // NOLINT
  FieldKey(std::string&&) = delete;
  std::string_view view() const { return name_; }

 private:
  std::string_view name_;
};

/// One declared field: how to set it from a bound object, or from a plain value.
struct FieldDecl {
  enum class Kind { kRef, kRefList, kFloat, kInt, kBool, kString, kVec3, kColor };
  std::string_view name;  ///< the declaring behaviour's word (see FieldKey)
  Kind kind;
  const char* requirement = "";              ///< refs: what the object must carry
  std::function<bool(GameObject&)> set_ref;  ///< refs: sets or appends; false if unmet
  void* value = nullptr;                     ///< plain values: float*, int*, bool*, ...
  bool optional = false;                     ///< refs: may be left out (plain values always may)
  size_t min_count = 0;                      ///< lists: fewest entries the behaviour works with
};

/// Collects a behaviour's field declarations; the scene loader fills them from the scene file.
class Fields {
 public:
  /// A reference to an object (T = GameObject), a component of it, or a behaviour on it.
  /// The scene file must bind it.
  template <class T>
  void Bind(FieldKey name, T** slot) {
    declared_.push_back({name.view(), FieldDecl::Kind::kRef, RequirementName<T>(),
                         [slot](GameObject& o) {
                           T* t = ComponentOf<T>(o);
                           if (t) *slot = t;
                           return t != nullptr;
                         },
                         nullptr});
  }
  /// A reference the scene file may leave out (it stays nullptr).
  template <class T>
  void Optional(FieldKey name, T** slot) {
    Bind(name, slot);
    declared_.back().optional = true;
  }
  /// A list the scene file may leave out (it stays empty).
  template <class T>
  void Optional(FieldKey name, std::vector<T*>* slot) {
    Bind(name, slot);
    declared_.back().optional = true;
  }
  /// A list of references, bound from a JSON array of names or paths, in order; at least `min_count`.
  template <class T>
  void Bind(FieldKey name, std::vector<T*>* slot, size_t min_count = 0) {
    declared_.push_back({name.view(), FieldDecl::Kind::kRefList, RequirementName<T>(),
                         [slot](GameObject& o) {
                           T* t = ComponentOf<T>(o);
                           if (t) slot->push_back(t);
                           return t != nullptr;
                         },
                         nullptr, false, min_count});
  }
  void Bind(FieldKey name, float* v) { Plain(name, FieldDecl::Kind::kFloat, v); }
  void Bind(FieldKey name, int* v) { Plain(name, FieldDecl::Kind::kInt, v); }
  void Bind(FieldKey name, bool* v) { Plain(name, FieldDecl::Kind::kBool, v); }
  void Bind(FieldKey name, std::string* v) { Plain(name, FieldDecl::Kind::kString, v); }
  void Bind(FieldKey name, Vec3* v) { Plain(name, FieldDecl::Kind::kVec3, v); }
  void Bind(FieldKey name, Color* v) { Plain(name, FieldDecl::Kind::kColor, v); }

  const std::vector<FieldDecl>& declared() const { return declared_; }
  const FieldDecl* Find(std::string_view name) const {
    for (auto& s : declared_)
      if (s.name == name) return &s;
    return nullptr;
  }
  /// Forgets every declaration, keeping the room (the scene loader declares each behaviour's fields in
  /// turn into one collection).
  void Clear() { declared_.clear(); }

 private:
  void Plain(FieldKey name, FieldDecl::Kind kind, void* v) {
    declared_.push_back({name.view(), kind, "", nullptr, v});
  }
  std::vector<FieldDecl> declared_;
};

// ---- component lookup by type ----

template <class T>
T* ComponentOf(GameObject& o) {
  if constexpr (std::is_same_v<T, GameObject>)
    return &o;
  else if constexpr (std::is_same_v<T, Sprite>)
    return o.sprite();
  else if constexpr (std::is_same_v<T, UIImage>)
    return o.image();
  else if constexpr (std::is_same_v<T, Button>)
    return o.button();
  else if constexpr (std::is_same_v<T, Text>)
    return o.text();
  else if constexpr (std::is_same_v<T, Camera>)
    return o.camera();
  else if constexpr (std::is_same_v<T, SpriteMask>)
    return o.mask();
  else if constexpr (std::is_same_v<T, Collider2D>)
    return o.collider();
  else if constexpr (std::is_same_v<T, RigidBody>)
    return o.rigidbody();
  else if constexpr (std::is_same_v<T, Animator>)
    return o.animator();
  else if constexpr (std::is_same_v<T, ParticleEmitter>)
    return o.emitter();
  else if constexpr (std::is_same_v<T, SoundSource>)
    return o.sound();
  else
    return o.Get<T>();  // a behaviour type
}

template <class T>
const char* RequirementName() {
  if constexpr (std::is_same_v<T, GameObject>)
    return "an object";
  else if constexpr (std::is_same_v<T, Sprite>)
    return "a sprite";
  else if constexpr (std::is_same_v<T, UIImage>)
    return "a UI image";
  else if constexpr (std::is_same_v<T, Button>)
    return "a button";
  else if constexpr (std::is_same_v<T, Text>)
    return "a text";
  else if constexpr (std::is_same_v<T, Camera>)
    return "a camera";
  else if constexpr (std::is_same_v<T, SpriteMask>)
    return "a sprite mask";
  else if constexpr (std::is_same_v<T, Collider2D>)
    return "a collider";
  else if constexpr (std::is_same_v<T, RigidBody>)
    return "a rigid body";
  else if constexpr (std::is_same_v<T, Animator>)
    return "an animator";
  else if constexpr (std::is_same_v<T, ParticleEmitter>)
    return "a particle emitter";
  else if constexpr (std::is_same_v<T, SoundSource>)
    return "a sound source";
  else
    return T::kTypeName;  // behaviours name themselves: static constexpr const char* kTypeName
}

}  // namespace engine
