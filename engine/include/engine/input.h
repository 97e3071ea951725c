#pragma once
// The pointer (one finger or the mouse) and the back key. Front ends and scripts queue events; the
// engine applies them at the start of the next frame and routes them: a press goes to the topmost UI
// element under it (a pressable button runs its operation when released over it), else to the topmost
// pressable collider, whose behaviours get press, a drag call every later frame while held, and release.

#include <vector>

#include "engine/math.h"
#include "engine/object.h"

namespace engine {

class Engine;

class Input {
 public:
  enum class Type { kDown, kMove, kUp, kBack };
  struct Event {
    Type type;
    Vec2 screen;  ///< pixels, origin top-left
  };

  void PointerDown(Vec2 screen) { queue_.push_back({Type::kDown, screen}); }
  void PointerMove(Vec2 screen) { queue_.push_back({Type::kMove, screen}); }
  void PointerUp(Vec2 screen) { queue_.push_back({Type::kUp, screen}); }
  void BackKey() { queue_.push_back({Type::kBack, {}}); }

  /// What has been queued for the next frame (a recorder writes it down before the frame runs).
  const std::vector<Event>& queued() const { return queue_; }

  bool pointer_down() const { return down_; }
  /// Where the pointer is (or was last), in screen pixels.
  Vec2 pointer() const { return pointer_; }
  /// The back key went down this frame.
  bool back_pressed() const { return back_; }
  /// The object whose collider or button the current press went to (invalid id when none).
  ObjectId pressed() const { return pressed_; }

 private:
  friend class Engine;
  std::vector<Event> queue_;
  bool down_ = false;
  bool back_ = false;
  bool press_is_button_ = false;
  Vec2 pointer_;
  ObjectId pressed_;
};

/// Whether a press on `o`'s collider is taken by it: a world button while it is pressable, or an enabled
/// behaviour that receives the pointer (a dragged tool).
bool ReceivesPointer(const GameObject& o);

/// Where a tap on `o` lands: a UI element's centre, or a world object's collider centre, in screen pixels.
Vec2 ScreenPointOf(const Engine& engine, const GameObject& o);

}  // namespace engine
