#pragma once
// An SDL surface owned for the length of a test, with its pixels by row or by place.

#include <SDL.h>

#include <cstdint>

struct Surface {
  SDL_Surface* s;
  Surface(int w, int h, uint32_t format) : s(SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, format)) {}
  ~Surface() { SDL_FreeSurface(s); }
  Surface(const Surface&) = delete;
  Surface& operator=(const Surface&) = delete;
  uint32_t* Row(int y) {
    return reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(s->pixels) + y * s->pitch);
  }
  uint32_t& At(int x, int y) { return Row(y)[x]; }
  // A frame's colour at x, y (its fourth byte is unused).
  uint32_t Colour(int x, int y) { return At(x, y) & 0xFFFFFF; }
};
