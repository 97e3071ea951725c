#pragma once
// The pointer and the back key from SDL events. Mouse and touch arrive as one path: with
// SDL_HINT_MOUSE_TOUCH_EVENTS on (and touch-made mouse events off) a mouse press is a finger too, so only
// finger events are read and nothing arrives twice. One finger is the pointer; others are ignored while
// it is down. Escape and the Android back key are the back key.

#include <cstdint>

#include "engine/input.h"
#include "engine_sdl/render.h"

union SDL_Event;

namespace engine_sdl {

/// Sets the hints that make the mouse a finger. Call before SDL_Init.
void SetPointerHints();

class PointerInput {
 public:
  /// Feeds `event` to `input` in engine screen pixels, given the view the frame is drawn into and the
  /// output's size in pixels. Returns true when the event was the pointer's or the back key's.
  bool Handle(const SDL_Event& event, engine::Input& input, const View& view, int out_w, int out_h);

 private:
  bool down_ = false;
  int64_t touch_ = 0, finger_ = 0;
};

}  // namespace engine_sdl
