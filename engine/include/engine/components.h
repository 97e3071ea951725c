#pragma once
// The plain components an object can carry, each at most once. Behaviour-rich components
// (animator, particle emitter, sound source) live in their own headers.

#include <string>
#include <vector>

#include "engine/math.h"
#include "engine/object_id.h"

namespace engine {

class GameObject;

/// How a sprite reacts to sprite masks.
enum class MaskInteraction { kNone, kVisibleInsideMask, kVisibleOutsideMask };

/// A drawing in world space. `size` is in world units; its art is drawn tinted by `color`.
struct Sprite {
  std::string image;  ///< path under assets/sprites, empty for a plain rectangle of `color`
  Vec2 size{1, 1};
  Color color;
  int sorting_order = 0;
  MaskInteraction mask_interaction = MaskInteraction::kNone;
  bool enabled = true;
  GameObject* owner = nullptr;  ///< the object carrying it; set when added

  GameObject& object() const { return *owner; }
};

/// How a UI image is cut by its fill amount.
enum class FillMethod { kNone, kHorizontal, kVertical, kRadial360 };

/// An image on the screen canvas, sized in canvas units (1920x1080 reference). Drawn over every sprite.
struct UIImage {
  std::string image;
  Vec2 size{100, 100};
  Color color;
  float fill_amount = 1;  ///< 0..1; a value above 1 (the tool bars set 1.001) draws as full
  FillMethod fill_method = FillMethod::kNone;
  int fill_origin = 0;         ///< horizontal: 0 left, 1 right; radial: 0 bottom, 1 right, 2 top, 3 left
  bool raycast_target = true;  ///< catches touches, so what lies beneath is not pressed
  bool enabled = true;
  GameObject* owner = nullptr;  ///< the object carrying it; set when added

  GameObject& object() const { return *owner; }
};

/// A pressable screen control on an object with a UI image. When the pointer goes up over it while it is
/// pressable, it runs its calls in order (wired by the scene file): operations of behaviours by name, and
/// objects switched on or off (a panel's cancel button hides its panel and lifts the pause).
class Button {
 public:
  bool interactable() const { return interactable_; }
  /// Switches pressability; every change is reported to the scene (the trace shows it).
  void SetInteractable(bool on);

  /// One thing a press does: run `operation` on `target`, or (without a target) switch `object` on or off.
  struct Call {
    class Behaviour* target = nullptr;
    std::string operation;
    ObjectId object;
    bool active = false;
  };
  std::vector<Call> calls;
  /// Adds a call of operation `op` on `target`.
  void AddCall(class Behaviour* target, std::string op) {
    calls.push_back({target, std::move(op), {}, false});
  }
  /// The name of the first operation it runs, or "".
  std::string operation() const;
  /// Runs every call in order; a target destroyed or an object gone meanwhile is passed over.
  void Press();

  GameObject* owner = nullptr;

 private:
  bool interactable_ = true;
};

/// Text on the canvas, drawn with the UI font.
struct Text {
  std::string text;
  float font_size = 48;
  Color color{0, 0, 0, 1};
  bool enabled = true;
  GameObject* owner = nullptr;  ///< the object carrying it; set when added

  GameObject& object() const { return *owner; }
};

/// Marks the root of a screen canvas; its children are laid out in canvas units.
struct Canvas {
  Vec2 reference{1920, 1080};
  float match_width_or_height = 1;  ///< 0 scales with the screen width, 1 with its height
  int sorting_order = 0;
  GameObject* owner = nullptr;  ///< the object carrying it; set when added

  GameObject& object() const { return *owner; }
};

/// A camera looking down -z at the xy plane from its object's position.
struct Camera {
  bool orthographic = true;
  float orthographic_size = 5.4f;  ///< half the visible height, in world units
  float field_of_view = 60;        ///< vertical, in degrees (perspective only)
  Color background{0.85f, 0.95f, 0.92f, 1};
  GameObject* owner = nullptr;  ///< the object carrying it; set when added

  GameObject& object() const { return *owner; }
};

/// A sprite whose shape limits what sprites with mask interaction show.
struct SpriteMask {
  std::string image;
  Vec2 size{1, 1};
  bool enabled = true;
  GameObject* owner = nullptr;  ///< the object carrying it; set when added

  GameObject& object() const { return *owner; }
};

enum class ColliderShape { kBox, kCircle };

/// A 2D collision shape in the object's local space; follows its object every physics step.
struct Collider2D {
  ColliderShape shape = ColliderShape::kBox;
  Vec2 size{1, 1};      ///< box
  float radius = 0.5f;  ///< circle
  Vec2 offset;
  bool is_trigger = false;
  bool enabled = true;
  GameObject* owner = nullptr;  ///< the object carrying it; set when added

  GameObject& object() const { return *owner; }
};

enum class BodyType { kDynamic, kKinematic, kStatic };

/// A physics body. Dynamic bodies fall and move their object; kinematic ones follow their object.
struct RigidBody {
  BodyType type = BodyType::kDynamic;
  float gravity_scale = 1;
  GameObject* owner = nullptr;  ///< the object carrying it; set when added

  GameObject& object() const { return *owner; }
};

}  // namespace engine
