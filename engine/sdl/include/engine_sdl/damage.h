#pragma once
// What a frame drew, one draw at a time, and the parts of the screen that changed from the frame before.
//
// The renderer keeps each frame's draws in order: for each, everything that decides its pixels (what it
// is drawn from, where, how tinted, turned or cut) and the output pixels it may touch. Two frames drawn
// over the same background differ only inside the places of the draws that differ: a pixel that no
// differing draw touches, in either frame, gets the same draws in the same order. `FindDamage` gathers
// those places into a few rectangles; the renderer redraws everything that overlaps them, cut to them.

#include <SDL_rect.h>

#include <cstdint>
#include <vector>

struct SDL_Surface;
struct SDL_Texture;

namespace engine_sdl {

struct DrawOp {
  enum Kind : uint32_t {
    kBlendOver,   ///< a surface's part blended pixel for pixel (art, a composite)
    kBlendQuad,   ///< a surface's part scaled, turned, mirrored or tinted into a quad (see BlendQuad)
    kBlendFill,   ///< a half-clear rectangle blended onto the frame
    kFill,        ///< a rectangle filled by the renderer
    kCopy,        ///< a texture's part copied pixel for pixel by the renderer
    kCopyScaled,  ///< a texture's part stretched by the renderer
    kCopyTurned,  ///< a texture's part turned or mirrored by the renderer
    kRadial,      ///< a texture's pie swept from its centre (a round fill)
  };
  /// Everything that decides the draw's pixels, compared between frames.
  struct Look {
    uint64_t content = 0;  ///< the pixels it is drawn from: their serial (0: none, as a plain fill)
    uint32_t kind = 0;
    uint32_t rgba = 0;    ///< colour, or tint and alpha
    int32_t src[4] = {};  ///< the source rectangle
    int32_t dst[4] = {};  ///< a whole-pixel destination
    float fdst[4] = {};   ///< a fractional destination, or a quad's centre and size
    float angle = 0, amount = 0;
    int32_t flip = 0, origin = 0;
    friend bool operator==(const Look&, const Look&) = default;
  };
  Look look;
  /// The output pixels the draw may write, inside the view; empty when none.
  SDL_Rect bounds{0, 0, 0, 0};
  /// Drawn exactly only when nothing cuts it but the view (the renderer's own stretched, turned and
  /// swept copies): a redrawn rectangle holds all of it or none of it.
  bool whole_only = false;
  /// What it is drawn from: valid in the frame that recorded it only.
  SDL_Surface* surface = nullptr;
  SDL_Texture* texture = nullptr;

  bool Same(const DrawOp& o) const { return look == o.look && SDL_RectEquals(&bounds, &o.bounds); }
};

/// The rectangles of `view` whose pixels may differ between a frame of the draws `before` and one of the
/// draws `now` (both inside `view`, over the same background), merged into a few, none overlapping
/// another, each holding whole every whole-only draw of `now` it touches. Empty when nothing changed.
/// Returns false, with `rects` empty, when so much changed that the whole view is best drawn again.
bool FindDamage(const std::vector<DrawOp>& before, const std::vector<DrawOp>& now, const SDL_Rect& view,
                std::vector<SDL_Rect>* rects);

}  // namespace engine_sdl
