#pragma once
// Drawing art straight into a software frame: a raster blended onto the frame's pixels, pixel for pixel
// or scaled, turned, mirrored and tinted on the way, in one pass over the output pixels it covers.
//
// Art is straight-alpha ARGB8888; the frame is an opaque 32-bit surface (XRGB). A blended pixel is
// out = (src * a + dst * (256 - a)) / 256 per channel, with a scaled to 0..256.

#include <SDL_rect.h>

#include <cstdint>
#include <vector>

struct SDL_Surface;

namespace engine_sdl {

/// Where a drawing lands in output pixels: its centre, size, turn (degrees, counter-clockwise, about
/// its centre) and mirroring (in its own space, before it is turned).
struct Quad {
  float cx = 0, cy = 0, w = 0, h = 0;
  float angle = 0;
  bool flip_x = false, flip_y = false;
};

/// Blends a row of `n` straight-alpha ARGB pixels over an opaque 32-bit row (see above); wholly clear
/// pixels leave it as it is.
void BlendRow(const uint32_t* src, uint32_t* dst, int n);

/// Blends a row as SDL's software renderer blends a copy tinted by `rgba` (0xRRGGBBAA; colour and alpha
/// multiplied in) onto an XRGB row, with the same whole-number arithmetic, so the same pixels; a wholly
/// clear texel leaves the row's pixel as it is.
void BlendRowTinted(const uint32_t* src, uint32_t* dst, int n, uint32_t rgba);

/// Blends the part `part` of the straight-alpha ARGB raster `src`, stretched over the quad `q`, each
/// output pixel taking the texel under its centre, multiplied by the tint `rgba` (0xRRGGBBAA), onto the
/// frame `dst` inside `clip`. A pixel belongs to the drawing when its centre lies inside the quad. What
/// each pixel gets depends on the pixel alone, never on `clip`: a frame drawn in pieces equals the frame
/// drawn whole. `scratch` is a row of space the caller keeps.
void BlendQuad(const SDL_Surface* src, SDL_Rect part, const Quad& q, uint32_t rgba, SDL_Surface* dst,
               SDL_Rect clip, std::vector<uint32_t>* scratch);

/// A mask's shape in output pixels: its quad, and the alpha of its art (nullptr: all of the quad).
struct MaskShape {
  Quad q;
  const SDL_Surface* alpha = nullptr;
};

/// Makes the straight-alpha ARGB image `out`, whose pixel 0, 0 is output pixel `ox`, `oy`, of the art
/// `art` (nullptr: plain white) over the quad `q`, tinted by `rgba`, seen through `masks`: only inside
/// them (`inside`), or only outside. Each pixel takes the texel under its centre, and the cover of the
/// mask most over it (a mask's art too by the texel under the centre). Pixels the art does not cover
/// are clear.
void ComposeMasked(const SDL_Surface* art, const Quad& q, uint32_t rgba, const std::vector<MaskShape>& masks,
                   bool inside, SDL_Surface* out, int ox, int oy);

}  // namespace engine_sdl
