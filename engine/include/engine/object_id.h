#pragma once
// Object ids: what tweens, scheduled calls, buttons and the input router hold instead of pointers.

#include <cstdint>

namespace engine {

/// A handle to an object that stays safe to hold: once the object or its scene is gone, `Scene::Find`
/// returns nullptr for it. Tweens, scheduled calls and the input router hold ids, never pointers.
struct ObjectId {
  uint32_t scene = 0;  ///< serial of the scene that made it; 0 is never a scene
  uint32_t index = 0;
  uint32_t generation = 0;
  bool valid() const { return scene != 0; }
  friend bool operator==(ObjectId, ObjectId) = default;
};

}  // namespace engine
