/*
 * Turns SDL events into engine input: Escape or the Android back key becomes BackKey, and one
 * finger at a time becomes the pointer. The finger that lands first is remembered until it lifts;
 * events from others return false.
 */
#include "engine_sdl/sdl_input.h"

#include <SDL.h>

namespace engine_sdl {

void SetPointerHints() {
  // Mouse clicks arrive as finger events too, so Handle needs no mouse branch.
  SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "1");
  SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
}

bool PointerInput::Handle(const SDL_Event& e, engine::Input& input, const View& view, int out_w, int out_h) {
  if (e.type == SDL_KEYDOWN) {
    // Holding the key down must not call BackKey again.
    if (e.key.repeat) return false;
    if (e.key.keysym.scancode == SDL_SCANCODE_ESCAPE || e.key.keysym.scancode == SDL_SCANCODE_AC_BACK) {
      input.BackKey();
      return true;
    }
    return false;
  }
  if (e.type != SDL_FINGERDOWN && e.type != SDL_FINGERMOTION && e.type != SDL_FINGERUP) return false;
  const SDL_TouchFingerEvent& f = e.tfinger;
  const bool ours = down_ && f.touchId == touch_ && f.fingerId == finger_;
  if (e.type == SDL_FINGERDOWN && down_) return false;  // a second finger while the first is down
  if (e.type != SDL_FINGERDOWN && !ours) return false;
  // Finger positions are fractions of the window; the letterbox maps them into the engine's screen.
  const float scale = view.scale > 0 ? view.scale : 1;
  // With out_w 1000, view.x 100 and scale 2, f.x 0.5 gives (500 - 100) / 2 = 200.
  engine::Vec2 at{(f.x * float(out_w) - view.x) / scale, (f.y * float(out_h) - view.y) / scale};
  switch (e.type) {
    case SDL_FINGERDOWN:
      down_ = true;
      touch_ = f.touchId;
      finger_ = f.fingerId;
      input.PointerDown(at);
      break;
    case SDL_FINGERMOTION:
      input.PointerMove(at);
      break;
    // Only SDL_FINGERUP gets here; clearing down_ lets the next finger take over.
    default:
      down_ = false;
      input.PointerUp(at);
      break;
  }
  return true;
}

}  // namespace engine_sdl
