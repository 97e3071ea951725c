#pragma once
// What a frame drew, one draw at a time, and the parts of the screen that changed from the frame before.
//
// The renderer keeps each frame's draws in order: for each, everything that decides its pixels (what it
// is drawn from, where, how tinted, turned or cut) and the output pixels it may touch. Two frames drawn
// over the same background differ only inside the places of the draws that differ: a pixel that no
// differing draw touches, in either frame, gets the same draws in the same order. `FindDamage` gathers
// those places into a few rectangles; the renderer redraws everything that overlaps them, cut to them.

#include <SDL_rect.h>

#include <cstddef>
#include <cstdint>
#include <memory>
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
/// With a `grid` above 1 each rectangle's edges lie on its lines (counted from the output's corner) or
/// on the view's, so that a place that changes a little every frame is redrawn as the same rectangle.
bool FindDamage(const std::vector<DrawOp>& before, const std::vector<DrawOp>& now, const SDL_Rect& view,
                std::vector<SDL_Rect>* rects, int grid = 1);

/// What redrawn rectangles hold under their first draws, kept from one frame to the next.
///
/// A rectangle redrawn frame after frame (around a drawing that sways) is mostly the same few draws
/// under the one that changes: the background, a room's art. Its pixels after the draws it shares with
/// the frame before are kept once; while the same rectangle starts with those same draws (the same
/// looks and places, over the same background), they are put back instead of drawn again. Pixels after
/// the same draws in the same order, cut to the same rectangle, are the same pixels.
class Underlays {
 public:
  /// At most this many pixels are kept in all (4 bytes each).
  static constexpr int64_t kMostPixels = int64_t(1) << 18;

  /// Begins the redraw of `rect` in `frame` (32 bits a pixel), whose draws are `ops` (those that overlap
  /// it, in order). Puts back what is kept for it and returns how many of its first draws that holds (0:
  /// nothing; the caller fills the background and draws them all). `*keep_at` is how many first draws
  /// the caller has done when it calls `Keep`, or more than `ops.size()` when it need not.
  size_t Begin(SDL_Surface* frame, const SDL_Rect& rect, const std::vector<const DrawOp*>& ops,
               size_t* keep_at);
  /// Keeps the rectangle of the last `Begin` as `frame` holds it now.
  void Keep(const SDL_Surface* frame);
  /// Ends a frame: what its rectangles did not use is let go (unless it redrew nothing).
  void EndFrame();
  /// Lets go of everything (the frame is drawn whole, or over another background).
  void Clear();
  /// The pixels kept now.
  int64_t pixels() const;

 private:
  struct Entry {
    SDL_Rect rect{0, 0, 0, 0};
    std::vector<DrawOp> last;    ///< the rectangle's draws in the frame it was last redrawn
    size_t held = 0;             ///< how many first draws of `last` the kept pixels hold (0: none)
    size_t keeping = 0;          ///< how many the pixels `Keep` takes now hold
    SDL_Rect dirty{0, 0, 0, 0};  ///< where the frame differs from the kept pixels (while some are held)
    /// The kept pixels, the rectangle's size: pages of their own, given back to the system as soon as
    /// they are let go, so that they never stay resident beyond their use.
    struct Unmap {
      size_t bytes;
      void operator()(uint32_t* p) const;
    };
    std::unique_ptr<uint32_t[], Unmap> pixels;
    bool used = false;
  };
  std::vector<Entry> entries_;
  Entry* current_ = nullptr;
  bool redrew_ = false;
};

}  // namespace engine_sdl
