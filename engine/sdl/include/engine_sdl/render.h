#pragma once
// Draws the running scene through an SDL renderer: sprites (SVG art rasterised once per pixel size and
// cached), sprite masks, particles, UI images with their fill, text, and the captions of the voices
// playing. The same code draws into the window and into a memory surface for headless screenshots.
//
// Order: the camera's background, then sprites and particle emitters by sorting order (then hierarchy
// order), then the canvases by sorting order, each in hierarchy order, then the captions.

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "engine/math.h"
#include "engine_sdl/damage.h"

struct SDL_Renderer;
struct SDL_Surface;
struct SDL_Texture;
typedef struct _TTF_Font TTF_Font;

namespace engine {
class Engine;
class GameObject;
struct Sprite;
struct UIImage;
struct Text;
class ParticleEmitter;
}  // namespace engine

namespace engine_sdl {

inline constexpr const char* kDefaultFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

class RenderError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

/// Where the engine's screen (e.g. 1920x1080) lands in an output of another size: scaled to fit whole,
/// centred, with bars on the sides that do not match (letterbox).
struct View {
  float scale = 1;
  float x = 0, y = 0;  ///< top-left of the engine screen in output pixels
  float w = 0, h = 0;  ///< its size in output pixels
};
View Letterbox(int out_w, int out_h, int screen_w, int screen_h);

/// Reads an image file whole and rasterises it: an SVG at `w` x `h` pixels (0: its own size, keeping the
/// aspect when only one is 0), any other format at its own size. Returns an ARGB8888 surface (the caller
/// frees it), or nullptr with the reason in `error`.
SDL_Surface* RasteriseFile(const std::string& path, int w, int h, std::string* error);

/// The part `x`, `y`, `w` x `h` (in pixels) of an SVG drawing rasterised at `full_w` x `full_h`, drawn
/// alone: the drawing's root viewBox cut to that rectangle, so the pixels outside cost nothing. The
/// drawing is stretched to `full_w` x `full_h` as a whole. nullptr with the reason in `error` when the
/// file does not rasterise, or when its root element gives no viewBox in the proportions of its size
/// (then the caller rasterises it whole).
SDL_Surface* RasteriseSvgPart(const std::string& path, int full_w, int full_h, int x, int y, int w, int h,
                              std::string* error);

/// The pixel size art of `px` pixels is rasterised at: rounded up to a step, so a scale tween does not
/// rasterise again every frame.
int RasterSize(float px);

class Renderer {
 public:
  /// Draws through `renderer` (not owned). Art comes from `assets_dir`/sprites. Throws RenderError when
  /// the font cannot be read, naming its path.
  Renderer(SDL_Renderer* renderer, std::string assets_dir, std::string font_path = kDefaultFont);
  ~Renderer();
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  /// Draws the engine's running scene into the renderer's whole output, letterboxed.
  void Draw(engine::Engine& engine);

  /// Tells a software renderer the surface it draws into (not owned; 32-bit XRGB, as SoftwareTarget
  /// makes it). Untinted art copied pixel for pixel is then blended onto it here, four pixels at a time,
  /// several times faster than the renderer's own copy.
  void DrawInto(SDL_Surface* frame) { direct_ = frame; }

  /// Whether a frame draws only what changed since the frame before (off by default: every frame is
  /// drawn whole). Only a software frame drawn into through DrawInto, which keeps its pixels between
  /// frames, is drawn so; the first frame, and any after a change of the output, the letterbox, the
  /// camera, the background or the scene, are drawn whole.
  void SetPartial(bool on) { partial_ = on; }
  /// The next frame is drawn whole (the output's pixels were lost, or are to be shown anew).
  void Invalidate() { invalid_ = true; }
  /// What the last Draw changed, in output pixels: the whole output when it drew the frame whole,
  /// nothing when nothing on screen changed.
  const std::vector<SDL_Rect>& changed() const { return changed_; }

  /// Whether the voices' captions are drawn (on by default).
  void SetCaptions(bool on) { captions_ = on; }

  /// Pixels of art rasterised a frame where it can wait (0, the default: no limit). With a budget, a
  /// still drawing that has some raster of it to show meanwhile (a zoom that stopped) gets its exact
  /// raster a band of rows per frame, so no frame waits long for it; a drawing met for the first time is
  /// still rasterised at once.
  void SetRasterBudget(size_t pixels) { budget_ = pixels; }

  /// Art is rasterised on worker threads of the lowest priority instead of in the frame that asks for
  /// it: art met for the first time (no raster of it at any size yet, a new scene's drawings) is left
  /// out until it is made and HoldFrame says to keep showing the picture shown before; art with some
  /// raster of it already (a zoom, a scale tween, a zoom's end) is drawn from that raster meanwhile.
  /// Off by default (headless drawings wait for nothing, and no budget applies then). `workers` -1: one a
  /// core but one, one to three; 0: none, the art is made only by FinishAhead (tests).
  void RasteriseAhead(bool on, int workers = -1);
  /// Makes the art handed to the workers now, on this thread, and waits for what they are making.
  void FinishAhead();
  /// Asked once a frame after Draw: whether the frame just drawn waits for art still being made, so
  /// that the window keeps the picture it shows instead of presenting it. Never before a first frame
  /// was presented, and for a few frames at most in a row.
  bool HoldFrame();
  /// Whether the frame HoldFrame last let through follows held frames (drawn but not shown): a window
  /// that shows only what a frame changed shows that one whole.
  bool AfterHold() const { return after_hold_; }
  /// Whether the frame last drawn left out art the workers are still making (a first frame, or one let
  /// through after the longest hold).
  bool LeftOut() const { return pool_ && waiting_frame_ == frame_; }

  /// Textures held in the cache (art, text, mask composites), for tests and the benchmark.
  size_t cached_textures() const { return textures_.size() + texts_.size() + composites_.size(); }
  /// Bytes of art held in the cache.
  size_t cached_bytes() const { return bytes_; }
  /// Bytes of art the cache let go since the last call: the window hands such memory back to the
  /// system a few megabytes at a time.
  size_t TakeBytesLetGo() { return std::exchange(let_go_, 0); }
  /// Art rasterisations done so far (a cache miss each).
  uint64_t rasterisations() const { return rasterisations_; }
  /// Pixels kept of what redrawn rectangles hold under their first draws.
  int64_t kept_pixels() const { return underlays_.pixels(); }

 private:
  struct Art;
  struct Pool;
  struct Placement;
  struct Item;
  struct TextureEntry {
    SDL_Texture* texture = nullptr;
    SDL_Surface* surface = nullptr;  ///< kept only for art that a mask composite samples
    SDL_Surface* pixels = nullptr;   ///< the art's own pixels, blended straight onto a software frame
    size_t bytes = 0;
    uint64_t used = 0;
    uint64_t serial = 0;  ///< names its pixels among a frame's draws (0: not named yet)
  };
  /// Image, pixel size, baked tint, and the part of that raster held (x, y, w, h; w 0: all of it).
  using ArtKey = std::tuple<std::string, int, int, uint32_t, int, int, int, int>;
  struct Memo {
    float w, h;
    uint32_t rgba;
    uint64_t frame;
  };
  struct Projection {
    bool camera = false, ortho = true;
    engine::Vec3 eye;
    float ortho_size = 5.4f, tan_half = 0.5f;
    float gx = 0, gy = 0, sw = 1920, sh = 1080;  ///< the engine's game view, in screen pixels
  };

  /// A rectangle in pixels.
  struct Part {
    int x = 0, y = 0, w = 0, h = 0;
  };
  /// Art of `image` for `w_px` x `h_px` output pixels. `memo` (0: none) names the drawing across frames,
  /// so art at rest gets its exact size; `rgba` is the tint, set to white when the art has it baked in.
  /// Given where the drawing lands (`at`, upright), still art larger than the output may come as only
  /// the part of it that shows: then `part` is where that part lands in output pixels (w 0: all of it).
  TextureEntry* ArtTexture(const std::string& image, float w_px, float h_px, uint64_t memo, uint32_t* rgba,
                           bool keep_surface, const Placement* at = nullptr, Part* part = nullptr);
  /// The part of still art `image` at `fw` x `fh` pixels that shows inside the view, drawn at `at`
  /// (see ArtTexture); nullptr when it is not to be cut (`part` w -1: nothing of it shows).
  TextureEntry* ArtPart(const std::string& image, int fw, int fh, uint32_t bake, const Placement& at,
                        bool placed_still, Part* part);
  /// Hands the making of raster `key` (with `keep_surface` as in ArtTexture) to the workers, unless it
  /// or, for moving art (`any_size`), any raster of the same drawing is being made already. With
  /// `wait`, the frame waits for it (it has nothing of the drawing to show meanwhile).
  void Ahead(const ArtKey& key, bool keep_surface, bool any_size, bool wait);
  /// Takes the rasters the workers made into the cache (each a new entry).
  void Collect();
  /// Holds the raster `s` (owned from now on) in the cache under `key` as a new entry, in place of any
  /// entry there: its pixels for a software frame (unless `keep_surface`), else a texture (and, with
  /// `keep_surface`, the surface too). nullptr when no texture could be made.
  TextureEntry* Keep(const ArtKey& key, SDL_Surface* s, bool keep_surface);
  /// Takes `pixels` from the frame's rasterising budget; whether they fitted in what was left.
  bool Spend(size_t pixels);
  /// Makes the part `cut` of the raster `key` (its drawing at `fw` x `fh`) a band of rows at a time
  /// within the frame's budget: the finished raster (the caller owns it), or nullptr while it is not
  /// done, or when a band did not rasterise (`cannot` set; the caller then rasterises it at once).
  SDL_Surface* Progress(const ArtKey& key, int fw, int fh, Part cut, bool* cannot);
  /// The raster of `image` held whole (untinted) nearest in size to `w_px` x `h_px`, at any size (with
  /// `keep_surface`, one that keeps its surface).
  TextureEntry* AnyRaster(const std::string& image, float w_px, float h_px, bool keep_surface = false);
  /// A raster of `image` already made, near enough to `w_px` x `h_px` to draw a moving drawing from
  /// (with `keep_surface`, one that keeps its surface, for a mask composite).
  TextureEntry* NearRaster(const std::string& image, float w_px, float h_px, bool keep_surface = false);
  /// Whether the drawing `key` kept its size since the frame before (and, in `tint_at_rest`, its tint).
  bool AtRest(uint64_t key, float w, float h, uint32_t rgba, bool* tint_at_rest);
  void SetCamera(engine::Engine& engine);
  /// A world point in output pixels, with the output pixels per world unit there; false when the
  /// camera cannot see it (behind a perspective camera).
  bool Project(engine::Vec3 world, float* x, float* y, float* ppu) const;
  SDL_Texture* White();
  SDL_Texture* Dot();
  TTF_Font* Font(int px);
  TextureEntry* TextTexture(const std::string& text, int px);

  /// Draws `tex`, or the art `art` (its pixels blended straight onto a software frame where they can
  /// be, else its texture, made then). `source` is the entry `tex` belongs to, when not `art`'s.
  void DrawQuad(SDL_Texture* tex, const Placement& p, const float* src_frac, uint32_t rgba,
                TextureEntry* art = nullptr, TextureEntry* source = nullptr);
  /// The frame's drawings, in order: each recorded, and drawn at once unless the frame is deferred.
  void Walk(engine::Engine& engine);
  /// Records a draw, and draws it unless the frame is deferred.
  void Emit(DrawOp& op);
  /// Does one recorded draw, inside `clip_`.
  void Run(const DrawOp& op);
  /// Draws what changed since the frame before, from the frame's deferred draws: false, with nothing
  /// drawn, when the walk rasterised art (the cache may have let go of what an earlier draw holds).
  bool DrawChanged(engine::Engine& engine, const SDL_Rect& view, uint32_t bg);
  /// The serial of `e`'s pixels, named now if they were not yet.
  uint64_t Serial(TextureEntry* e) { return e->serial ? e->serial : (e->serial = ++serials_); }
  /// The texture of `e`, made from its pixels the first time it is asked for.
  SDL_Texture* Texture(TextureEntry* e);
  void Free(TextureEntry& e);
  /// Takes art out of the cache (its bytes counted as let go); the entry after it.
  std::map<ArtKey, TextureEntry>::iterator LetGo(std::map<ArtKey, TextureEntry>::iterator it);
  void DrawSprite(engine::Engine& engine, const engine::Sprite& s);
  /// Composites a sprite on the CPU into one image of the output pixels it covers: through the masks
  /// (`use_masks`), or just turned and mirrored.
  /// With `banded` (a drawing that stopped turning just now, in the window), its smooth composite is made
  /// a band of rows a frame: false while it is not done, and the caller draws the sprite another way.
  bool DrawMasked(engine::Engine& engine, const engine::Sprite& s, const Placement& p, bool use_masks,
                  bool banded = false);
  void DrawParticles(const engine::GameObject& o);
  void DrawImage(engine::Engine& engine, const engine::UIImage& im);
  void DrawRadial(SDL_Texture* tex, const Placement& p, float amount, int origin, uint32_t rgba,
                  TextureEntry* source);
  void RunRadial(const DrawOp& op);
  void DrawText(engine::Engine& engine, const engine::Text& t);
  void DrawCaptions(engine::Engine& engine);
  void Evict();

  SDL_Renderer* r_;
  bool captions_ = true;
  bool software_ = false;
  SDL_Surface* direct_ = nullptr;
  struct {
    int x, y, w, h;
  } clip_{0, 0, 0, 0};
  Projection proj_;
  std::map<uint64_t, Memo> memo_;
  struct Turn {
    float angle = 0, w = 0, h = 0;
    uint32_t rgba = 0;
    bool flip_x = false, flip_y = false;
    uint64_t frame = 0;
    bool turning = false;  ///< it had turned (or changed size or tint) since the frame before that
  };
  std::map<uint64_t, Turn> turns_;  ///< how turned sprites were drawn the frame before
  // Drawing only what changed: the draws of this frame and of the one before, what the whole frame
  // depends on beyond them, and the sizes and turns as they stood before a deferred walk.
  bool partial_ = false, invalid_ = false, deferred_ = false;
  std::vector<DrawOp> ops_, ops_before_;
  std::vector<SDL_Rect> changed_;
  Underlays underlays_;                  ///< what redrawn rectangles hold under their first draws
  std::vector<const DrawOp*> rect_ops_;  ///< the draws of the rectangle being redrawn
  std::vector<float> frame_look_;
  std::map<uint64_t, Memo> memo_saved_;
  std::map<uint64_t, Turn> turns_saved_;
  SDL_Rect view_clip_{0, 0, 0, 0};
  uint64_t serials_ = 2;  ///< 1 and 2 are the plain white square and the particles' dot
  std::string sprites_dir_;
  std::string font_path_;
  std::vector<uint32_t> scratch_row_;  ///< a scaled, turned or tinted blend's row of texels
  int out_w_ = 0, out_h_ = 0;          ///< the output's size in pixels
  View view_;                          ///< the engine's screen in output pixels
  View game_;  ///< the engine's game view in output pixels: drawn into, bars around it
  uint64_t frame_ = 0;
  uint64_t rasterisations_ = 0;
  size_t bytes_ = 0;
  size_t let_go_ = 0;  // bytes of art the cache let go (LetGo) since TakeBytesLetGo
  SDL_Texture* white_ = nullptr;
  SDL_Texture* dot_ = nullptr;
  std::map<int, TTF_Font*> fonts_;
  std::map<ArtKey, TextureEntry> textures_;
  std::map<std::string, std::string> failed_;  ///< art that did not rasterise: not tried every frame
  std::map<std::string, bool> uncut_;          ///< drawings whose root cannot be cut to a part
  struct Place {
    float x = 0, y = 0;
    uint64_t frame = 0;
  };
  std::map<uint64_t, Place> places_;  ///< where still art cut to a part was drawn the frame before
  struct Pending {
    SDL_Surface* surface = nullptr;
    int rows = 0;  ///< rows made so far
    uint64_t used = 0;
  };
  std::map<ArtKey, Pending> pending_;  ///< still art being made a band at a time
  std::unique_ptr<Pool> pool_;         ///< the workers rasterising art met for the first time
  std::map<ArtKey, bool> flying_;      ///< rasters the workers are making
  uint64_t waiting_frame_ = 0;         ///< the last frame that left out art being made
  int held_ = 0;                       ///< frames held in a row
  bool presented_ = false;             ///< a frame was presented
  bool after_hold_ = false;            ///< the frame let through follows held ones
  size_t budget_ = 0, budget_left_ = 0;
  uint64_t budget_frame_ = 0;
  std::map<std::pair<std::string, int>, TextureEntry> texts_;
  struct Composite {
    std::vector<float> signature;
    SDL_Texture* texture = nullptr;
    SDL_Surface* surface = nullptr;  ///< instead of the texture, for a software frame
    uint64_t used = 0;
    uint64_t serial = 0;                ///< names its pixels among a frame's draws (0: not named yet)
    std::unique_ptr<uint32_t[]> spans;  ///< the surface's row spans (its userdata)
    uint64_t made = 0;                  ///< the frame it was made in
    bool rough = false;                 ///< made by the texel under each pixel, while it moved
    SDL_Surface* smooth = nullptr;      ///< its smooth composite, being made a band of rows a frame
    int smooth_rows = 0;                ///< rows of it made so far
  };
  std::map<uint64_t, Composite> composites_;
  std::map<std::pair<int, int>, TextureEntry> boxes_;
};

/// A renderer that draws into a memory surface, with no video device (headless screenshots, tests).
class SoftwareTarget {
 public:
  SoftwareTarget(int w, int h);
  ~SoftwareTarget();
  SoftwareTarget(const SoftwareTarget&) = delete;
  SoftwareTarget& operator=(const SoftwareTarget&) = delete;
  SDL_Renderer* renderer() const { return renderer_; }
  SDL_Surface* surface() const { return surface_; }
  /// The pixel at x, y as 0xRRGGBBAA.
  uint32_t Pixel(int x, int y) const;

 private:
  SDL_Surface* surface_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
};

/// Reads what the renderer drew (before it is presented) and writes it as a PNG file.
bool SavePng(SDL_Renderer* renderer, const std::string& path, std::string* error);

}  // namespace engine_sdl
