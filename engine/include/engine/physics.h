#pragma once
// 2D physics of a scene on Box2D: colliders follow their objects, trigger contacts reach behaviours
// after each fixed step, dynamic bodies fall, and a pointer hit test finds what was pressed.
//
// Mapping: an object with a collider and no rigid body is a static body; a kinematic rigid body is a
// Box2D dynamic body with gravity scale 0 that never sleeps and is placed from its object every step
// (Box2D makes contacts only when one body is dynamic); a dynamic rigid body is simulated and moves its
// object. A collider that is switched off or whose object is inactive takes part in nothing.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/math.h"
#include "engine/object.h"

namespace engine {

class Scene;

class PhysicsWorld {
 public:
  static constexpr double kStep = 0.02;  ///< seconds of game time per step (50 Hz)

  explicit PhysicsWorld(Scene& scene);
  ~PhysicsWorld();
  PhysicsWorld(const PhysicsWorld&) = delete;
  PhysicsWorld& operator=(const PhysicsWorld&) = delete;

  /// Game time of the next step: (steps taken + 1) x kStep.
  double NextDue() const;
  /// Takes one step at its moment: places bodies from their objects, steps Box2D, moves the objects
  /// of dynamic bodies, then delivers contact starts, stays (pairs touching since an earlier step) and
  /// ends to the enabled behaviours of both objects. Objects destroyed meanwhile get nothing.
  void FireNext();
  uint64_t steps() const { return steps_; }
  /// Contact starts delivered so far (pairs, not calls).
  uint64_t contact_starts() const { return contact_starts_; }

  Vec2 gravity{0, -9.81f};

  /// The topmost active, enabled collider containing `world` whose object has an enabled behaviour
  /// that receives the pointer; nullptr if none. Topmost: higher sprite sorting order, then nearer z
  /// (smaller), then later in the hierarchy.
  GameObject* HitTest(Vec2 world) const;
  /// Makes room for the scene's colliders in the bodies' list and a press's hits (the scene calls it
  /// when it starts), so a step or a press allocates nothing.
  void ReserveRoom();

 private:
  struct Impl;
  Scene& scene_;
  std::unique_ptr<Impl> impl_;
  uint64_t steps_ = 0;
  uint64_t contact_starts_ = 0;
  mutable std::vector<GameObject*> hits_;  ///< reused by HitTest, so a press allocates nothing
};

}  // namespace engine
