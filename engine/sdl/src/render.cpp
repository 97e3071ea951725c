#include "engine_sdl/render.h"

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>

#include <algorithm>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <pthread.h>
#include <sched.h>

#include <array>
#include <charconv>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <fstream>
#include <iterator>
#include <mutex>
#include <sstream>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>

#include "engine/asset_path.h"
#include "engine/audio.h"
#include "engine/engine.h"
#include "engine/object.h"
#include "engine/particles.h"
#include "engine/scene.h"
#include "engine_sdl/asset_check.h"
#include "engine_sdl/compose.h"

namespace engine_sdl {

namespace {

// The texture cache keeps art up to this many bytes; beyond it, art not drawn lately goes first.
constexpr size_t kCacheBudget = 32u << 20;
// Art not drawn for this many frames is let go even under the budget.
constexpr uint64_t kIdleFrames = 120;
// No art is rasterised larger than this on a side; bigger drawings are scaled up from it.
constexpr int kMaxRaster = 4096;
// Still art drawn larger than the output is rasterised only where it shows, up to this size as a whole.
constexpr int kMaxCut = 1 << 15;
// A still drawing made within the window's budget is rasterised in bands of at least this many rows.
constexpr int kMinBand = 16;
// A pixel of a smooth composite (about 75 ns here) counts this many against the window's budget, so a
// band of one costs its frame about 2.5 ms.
constexpr size_t kSmoothCost = 2;
// Frames in a row the window keeps its picture while art met for the first time is being made.
constexpr int kHoldFrames = 30;
// The redrawn rectangles' edges lie on a grid of this many pixels, so that a drawing that sways a
// little every frame is redrawn in the same rectangle, and what lies under it is kept (see Underlays).
constexpr int kDamageGrid = 16;
// Captions: font size and margins in pixels of a 1080-high screen.
constexpr float kCaptionFont = 56, kCaptionPadX = 36, kCaptionPadY = 18, kCaptionMargin = 40;

bool IsSvg(const std::string& path) {
  if (path.size() < 4) return false;
  std::string ext = path.substr(path.size() - 4);
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
  return ext == ".svg";
}

// std::lround for a float from 0 up to 2^23, without the library call (a pixel loop's rounding).
inline long RoundHalfUp(float x) {
  const long i = long(x);
  return x - float(i) >= 0.5f ? i + 1 : i;
}

uint8_t Byte(float v) {
  if (!(v > 0)) return 0;
  if (v >= 1) return 255;
  return uint8_t(RoundHalfUp(v * 255));
}

uint32_t Pack(engine::Color c) {
  return uint32_t(Byte(c.r)) << 24 | uint32_t(Byte(c.g)) << 16 | uint32_t(Byte(c.b)) << 8 | Byte(c.a);
}

// The art's colour at (u, v) in 0..1, interpolated between the four nearest texels with their colours
// weighted by alpha, so a turned outline is smooth and its edge does not darken.
uint32_t SampleSmooth(const SDL_Surface* surf, float u, float v) {
  const float fx = u * float(surf->w) - 0.5f, fy = v * float(surf->h) - 0.5f;
  const int x0 = int(std::floor(fx)), y0 = int(std::floor(fy));
  const float ax = fx - float(x0), ay = fy - float(y0);
  uint32_t texels[2][2];
  for (int j = 0; j < 2; ++j) {
    const int y = std::clamp(y0 + j, 0, surf->h - 1);
    const auto* row =
        reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(surf->pixels) + y * surf->pitch);
    for (int i = 0; i < 2; ++i) texels[j][i] = row[std::clamp(x0 + i, 0, surf->w - 1)];
  }
  if (((texels[0][0] | texels[0][1] | texels[1][0] | texels[1][1]) >> 24) == 0) return 0;  // all clear
  float a = 0, r = 0, g = 0, b = 0;
  for (int j = 0; j < 2; ++j) {
    for (int i = 0; i < 2; ++i) {
      const uint32_t t = texels[j][i];
      const float w = (i ? ax : 1 - ax) * (j ? ay : 1 - ay) * float(t >> 24);
      a += w;
      r += w * float((t >> 16) & 0xFF);
      g += w * float((t >> 8) & 0xFF);
      b += w * float(t & 0xFF);
    }
  }
  if (a <= 0) return 0;
  auto channel = [a](float c) { return uint32_t(std::min(RoundHalfUp(std::max(c / a, 0.0f)), 255L)); };
  return uint32_t(std::min(RoundHalfUp(a), 255L)) << 24 | channel(r) << 16 | channel(g) << 8 | channel(b);
}

SDL_Texture* MakeTexture(SDL_Renderer* r, SDL_Surface* s) {
  SDL_Texture* t = SDL_CreateTextureFromSurface(r, s);
  if (t) {
    SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
    // Linear scaling in the software renderer goes through temporary surfaces on every blended copy;
    // art is rasterised near the size it is drawn at, so the nearest texel looks the same there.
    SDL_RendererInfo info;
    bool software = SDL_GetRendererInfo(r, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE);
    SDL_SetTextureScaleMode(t, software ? SDL_ScaleModeNearest : SDL_ScaleModeLinear);
  }
  return t;
}

// A white surface with alpha from `alpha(x, y)`.
template <class F>
SDL_Surface* AlphaSurface(int w, int h, F alpha) {
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
  if (!s) return nullptr;
  for (int y = 0; y < h; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(s->pixels) + y * s->pitch);
    for (int x = 0; x < w; ++x) row[x] = uint32_t(Byte(alpha(x + 0.5f, y + 0.5f))) << 24 | 0xFFFFFFu;
  }
  return s;
}

// A drawing drawn in other proportions than its own (a shade of 960x1080 on a sprite twice as high as
// wide) comes from the rasteriser fitted inside w x h, keeping its aspect. It is rasterised again large
// enough to cover w x h and scaled down to exactly that once, so every frame copies it pixel for pixel
// instead of stretching it. Keeps `fitted` when that fails.
SDL_Surface* Stretched(const std::string& path, SDL_Surface* fitted, int w, int h) {
  const double k = std::max(double(w) / fitted->w, double(h) / fitted->h);
  SDL_Surface* cover = fitted;
  if (k > 1) {
    std::string error;
    const int cw = std::min(kMaxRaster, int(std::ceil(fitted->w * k - 1e-3))),
              ch = std::min(kMaxRaster, int(std::ceil(fitted->h * k - 1e-3)));
    cover = RasteriseFile(path, cw, ch, &error);
    if (!cover) return fitted;
  }
  SDL_Surface* out = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
  if (!out || SDL_SoftStretchLinear(cover, nullptr, out, nullptr) != 0) {
    if (out) SDL_FreeSurface(out);
    if (cover != fitted) SDL_FreeSurface(cover);
    return fitted;
  }
  if (cover != fitted) SDL_FreeSurface(cover);
  SDL_FreeSurface(fitted);
  return out;
}

// Blends straight-alpha ARGB pixels of `src` (the part `s`) over an opaque 32-bit frame at dx, dy, inside
// `clip`, tinted by `rgba` as SDL's copy tints (see BlendRowTinted). Where a surface of art has its row
// spans (see RowSpans) in `userdata`, only those are visited.
void BlendOver(const SDL_Surface* src, SDL_Rect s, SDL_Surface* dst, int dx, int dy, SDL_Rect clip,
               uint32_t rgba) {
  const int cx0 = std::max({dx, clip.x, 0}), y0 = std::max({dy, clip.y, 0});
  const int cx1 = std::min({dx + s.w, clip.x + clip.w, dst->w}),
            y1 = std::min({dy + s.h, clip.y + clip.h, dst->h});
  const auto* spans = static_cast<const uint32_t*>(src->userdata);
  for (int y = y0; y < y1; ++y) {
    int x0 = cx0, x1 = cx1;
    if (spans) {  // source column c lands on output column dx + c - s.x
      const uint32_t span = spans[s.y + y - dy];
      x0 = std::max(x0, dx + int(span >> 16) - s.x);
      x1 = std::min(x1, dx + int(span & 0xFFFF) - s.x);
      if (x1 <= x0) continue;
    }
    const uint32_t* sp = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(src->pixels) +
                                                           (s.y + y - dy) * src->pitch) +
                         s.x + (x0 - dx);
    uint32_t* dp = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(dst->pixels) + y * dst->pitch) + x0;
    if (rgba == 0xFFFFFFFFu)
      BlendRow(sp, dp, x1 - x0);
    else
      BlendRowTinted(sp, dp, x1 - x0, rgba);
  }
}

// Fills the rectangle `r` of an XRGB frame with the colour `rgba` (0xRRGGBBAA) blended over it inside
// `clip`, pixel for pixel as SDL's software renderer fills it: the rectangle's corner and size cut to
// whole pixels (at least one), each channel d' = c * a / 255 + d * (255 - a) / 255 in whole numbers.
void BlendFill(SDL_Surface* dst, SDL_FRect r, uint32_t rgba, SDL_Rect clip) {
  const SDL_Rect whole{int(r.x), int(r.y), std::max(int(r.w), 1), std::max(int(r.h), 1)};
  SDL_Rect frame{0, 0, dst->w, dst->h}, in{}, out{};
  if (!SDL_IntersectRect(&whole, &clip, &in) || !SDL_IntersectRect(&in, &frame, &out)) return;
  const unsigned a = rgba & 0xFF, inva = 255 - a;
  const unsigned cr = (rgba >> 24) * a / 255, cg = ((rgba >> 16) & 0xFF) * a / 255,
                 cb = ((rgba >> 8) & 0xFF) * a / 255;
#if defined(__SSE2__)
  // x / 255 for x up to 255 * 255 is (x + 1 + (x >> 8)) >> 8, four pixels at a time in 16-bit lanes.
  const __m128i zero = _mm_setzero_si128(), one = _mm_set1_epi16(1), k = _mm_set1_epi16(short(inva));
  const __m128i add = _mm_set_epi16(0, short(cr), short(cg), short(cb), 0, short(cr), short(cg), short(cb));
  const __m128i low = _mm_set1_epi32(0x00FFFFFF);
  auto half = [&](__m128i d16) {
    const __m128i m = _mm_mullo_epi16(d16, k);
    return _mm_add_epi16(_mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(m, one), _mm_srli_epi16(m, 8)), 8), add);
  };
#endif
  for (int y = out.y; y < out.y + out.h; ++y) {
    uint32_t* dp = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(dst->pixels) + y * dst->pitch) + out.x;
    int i = 0;
#if defined(__SSE2__)
    for (; i + 4 <= out.w; i += 4) {
      const __m128i dv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dp + i));
      const __m128i v =
          _mm_packus_epi16(half(_mm_unpacklo_epi8(dv, zero)), half(_mm_unpackhi_epi8(dv, zero)));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(dp + i), _mm_and_si128(v, low));
    }
#endif
    for (; i < out.w; ++i) {
      const uint32_t d = dp[i];
      dp[i] = ((d >> 16 & 0xFF) * inva / 255 + cr) << 16 | ((d >> 8 & 0xFF) * inva / 255 + cg) << 8 |
              ((d & 0xFF) * inva / 255 + cb);
    }
  }
}

// Multiplies every pixel of ARGB art by the tint `rgba` (0xRRGGBBAA).
void BakeTint(SDL_Surface* s, uint32_t rgba) {
  const float k[4] = {float(rgba >> 24) / 255, float((rgba >> 16) & 0xFF) / 255,
                      float((rgba >> 8) & 0xFF) / 255, float(rgba & 0xFF) / 255};
  for (int y = 0; y < s->h; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(s->pixels) + y * s->pitch);
    for (int x = 0; x < s->w; ++x) {
      uint32_t c = row[x];
      row[x] = uint32_t(Byte(float(c >> 24) / 255 * k[3])) << 24 |
               uint32_t(Byte(float((c >> 16) & 0xFF) / 255 * k[0])) << 16 |
               uint32_t(Byte(float((c >> 8) & 0xFF) / 255 * k[1])) << 8 | Byte(float(c & 0xFF) / 255 * k[2]);
    }
  }
}

// For each row of straight-alpha ARGB art, the columns from its first pixel not wholly clear to one past
// its last, as first << 16 | last (0 when the row is clear): blending skips what lies outside. The
// caller owns the array.
uint32_t* RowSpans(const SDL_Surface* s) {
  auto* spans = new uint32_t[size_t(s->h)];
  for (int y = 0; y < s->h; ++y) {
    const auto* row =
        reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(s->pixels) + y * s->pitch);
    int first = 0, last = s->w;
    while (first < last && (row[first] >> 24) == 0) ++first;
    while (last > first && (row[last - 1] >> 24) == 0) --last;
    spans[y] = first < last ? uint32_t(first) << 16 | uint32_t(last) : 0;
  }
  return spans;
}

}  // namespace

View Letterbox(int out_w, int out_h, int screen_w, int screen_h) {
  View v;
  if (out_w <= 0 || out_h <= 0 || screen_w <= 0 || screen_h <= 0) return v;
  v.scale = std::min(float(out_w) / float(screen_w), float(out_h) / float(screen_h));
  v.w = float(screen_w) * v.scale;
  v.h = float(screen_h) * v.scale;
  v.x = (float(out_w) - v.w) / 2;
  v.y = (float(out_h) - v.h) / 2;
  return v;
}

int RasterSize(float px) {
  if (!(px > 1)) return 1;
  int v = int(std::ceil(px - 1e-3f));
  int step = v <= 64 ? 8 : v <= 512 ? 16 : 64;
  return std::min(kMaxRaster, (v + step - 1) / step * step);
}

// Swaps the red and blue bytes of every pixel of a 32-bit surface: RGBA to ARGB order and back.
static void SwapRedBlue(SDL_Surface* s) {
  for (int y = 0; y < s->h; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(s->pixels) + y * s->pitch);
    for (int x = 0; x < s->w; ++x) {
      const uint32_t c = row[x];
      row[x] = (c & 0xFF00FF00u) | (c & 0xFFu) << 16 | (c >> 16 & 0xFFu);
    }
  }
}

namespace {

bool ReadWhole(const std::string& path, std::string* bytes, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    *error = "cannot read " + path;
    return false;
  }
  bytes->assign((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return true;
}

// The image in `bytes` rasterised (an SVG at w x h, see RasteriseFile) as an ARGB8888 surface.
SDL_Surface* RasteriseBytes(const std::string& bytes, bool svg, int w, int h, std::string* error) {
  if (svg && bytes.find("<svg") == std::string::npos) {
    // Told apart here: SDL_image's SVG loader leaks a little on this failure.
    *error = "not an SVG drawing (no <svg> element)";
    return nullptr;
  }
  SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), int(bytes.size()));
  SDL_Surface* s = svg ? IMG_LoadSizedSVG_RW(rw, w, h) : IMG_Load_RW(rw, 0);
  SDL_RWclose(rw);
  if (!s || s->w <= 0 || s->h <= 0) {
    *error = s ? "empty image" : IMG_GetError();
    if (s) SDL_FreeSurface(s);
    return nullptr;
  }
  if (s->format->format == SDL_PIXELFORMAT_ABGR8888 && !(s->flags & SDL_PREALLOC)) {
    // The rasteriser's RGBA pixels turned into ARGB where they are, red and blue swapped: no second
    // copy of a large raster, the same pixels as a conversion. The new surface takes the pixels over.
    SwapRedBlue(s);
    SDL_Surface* argb =
        SDL_CreateRGBSurfaceWithFormatFrom(s->pixels, s->w, s->h, 32, s->pitch, SDL_PIXELFORMAT_ARGB8888);
    if (argb) {
      argb->flags = (argb->flags & ~Uint32(SDL_PREALLOC)) | (s->flags & SDL_SIMD_ALIGNED);
      s->flags |= SDL_PREALLOC;
      SDL_FreeSurface(s);
      return argb;
    }
    SwapRedBlue(s);  // back, and converted the usual way
  }
  SDL_Surface* argb = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0);
  SDL_FreeSurface(s);
  if (!argb) *error = SDL_GetError();
  return argb;
}

// A number at the start of `s` (after spaces and commas), moved past; false when there is none.
bool ReadNumber(std::string_view* s, double* v) {
  while (!s->empty() && (std::isspace(static_cast<unsigned char>(s->front())) || s->front() == ','))
    s->remove_prefix(1);
  if (!s->empty() && s->front() == '+') s->remove_prefix(1);
  auto [end, ec] = std::from_chars(s->data(), s->data() + s->size(), *v);
  if (ec != std::errc() || !std::isfinite(*v)) return false;
  s->remove_prefix(size_t(end - s->data()));
  return true;
}

// `bytes` with its root <svg> element showing only the part x, y, w x h of the drawing as it is at
// full_w x full_h: the root's size set to w x h pixels, its viewBox cut to the matching rectangle and
// stretched to fill it. False when the root gives no viewBox, or a size in other proportions than it
// (the drawing would then be placed inside its size, not fill it).
bool CutRoot(std::string* bytes, int full_w, int full_h, int x, int y, int w, int h) {
  const std::string& b = *bytes;
  size_t at = 0;
  for (;; at += 4) {
    at = b.find("<svg", at);
    if (at == std::string::npos || at + 4 >= b.size()) return false;
    const char c = b[at + 4];
    if (std::isspace(static_cast<unsigned char>(c)) || c == '>' || c == '/') break;
  }
  // The root's attributes, all but those of its size and view kept as they are.
  std::string kept;
  std::string_view width, height, view_box;
  size_t i = at + 4, close = std::string::npos;
  while (i < b.size()) {
    while (i < b.size() && std::isspace(static_cast<unsigned char>(b[i]))) ++i;
    if (i >= b.size()) return false;
    if (b[i] == '>' || b[i] == '/') {
      close = i;
      break;
    }
    const size_t name0 = i;
    while (i < b.size() && b[i] != '=' && b[i] != '>' && !std::isspace(static_cast<unsigned char>(b[i]))) ++i;
    const std::string_view name(b.data() + name0, i - name0);
    while (i < b.size() && std::isspace(static_cast<unsigned char>(b[i]))) ++i;
    if (i >= b.size() || b[i] != '=') return false;
    ++i;
    while (i < b.size() && std::isspace(static_cast<unsigned char>(b[i]))) ++i;
    if (i >= b.size() || (b[i] != '"' && b[i] != '\'')) return false;
    const size_t end = b.find(b[i], i + 1);
    if (end == std::string::npos) return false;
    const std::string_view value(b.data() + i + 1, end - i - 1);
    i = end + 1;
    if (name == "width")
      width = value;
    else if (name == "height")
      height = value;
    else if (name == "viewBox")
      view_box = value;
    else if (name != "preserveAspectRatio")
      kept.append(" ").append(b, name0, i - name0);
  }
  if (close == std::string::npos) return false;
  double v[4];
  for (double& d : v)
    if (!ReadNumber(&view_box, &d)) return false;
  if (!(v[2] > 0 && v[3] > 0)) return false;
  // The root's own size, where it gives one, in the viewBox's proportions (the same unit on both).
  if (!width.empty() || !height.empty()) {
    double iw = 0, ih = 0;
    if (!ReadNumber(&width, &iw) || !ReadNumber(&height, &ih) || width != height || !(iw > 0 && ih > 0))
      return false;
    if (std::fabs(iw * v[3] - ih * v[2]) > 1e-6 * iw * v[3]) return false;
  }
  const double kx = v[2] / full_w, ky = v[3] / full_h;
  const double cut[4] = {v[0] + x * kx, v[1] + y * ky, w * kx, h * ky};
  std::string root = "<svg" + kept + " width=\"" + std::to_string(w) + "\" height=\"" + std::to_string(h) +
                     "\" preserveAspectRatio=\"none\" viewBox=\"";
  for (int k = 0; k < 4; ++k) {
    char num[32];
    auto [end, ec] = std::to_chars(num, num + sizeof num, cut[k]);
    if (ec != std::errc()) return false;
    root.append(k ? " " : "").append(num, end);
  }
  root += "\"";
  bytes->replace(at, close - at, root);
  return true;
}

}  // namespace

SDL_Surface* RasteriseFile(const std::string& path, int w, int h, std::string* error) {
  std::string bytes;
  if (!ReadWhole(path, &bytes, error)) return nullptr;
  return RasteriseBytes(bytes, IsSvg(path), w, h, error);
}

SDL_Surface* RasteriseSvgPart(const std::string& path, int full_w, int full_h, int x, int y, int w, int h,
                              std::string* error) {
  error->clear();
  std::string bytes;
  if (!ReadWhole(path, &bytes, error)) return nullptr;
  if (w <= 0 || h <= 0 || full_w <= 0 || full_h <= 0 || !CutRoot(&bytes, full_w, full_h, x, y, w, h))
    return nullptr;
  SDL_Surface* s = RasteriseBytes(bytes, true, w, h, error);
  if (s && (s->w != w || s->h != h)) {
    SDL_FreeSurface(s);
    error->clear();  // not drawn as asked: the caller rasterises it whole
    return nullptr;
  }
  return s;
}

// Art met for the first time, rasterised on worker threads of the lowest priority: they run in the
// time the frames leave, and the frame meeting the art is not made to wait for it.
struct Renderer::Pool {
  struct Job {
    ArtKey key;
    std::string path;
    bool svg = false, try_cut = false, keep_surface = false;
  };
  struct Made {
    Job job;
    SDL_Surface* surface = nullptr;
    std::string error;
    bool uncut = false;  ///< the drawing's root cannot be cut to a part
  };

  /// The making of raster `key` of the art in `sprites_dir`, as the workers or the drawing do it.
  static Job JobOf(const ArtKey& key, const std::string& sprites_dir,
                   const std::map<std::string, bool>& uncut, bool keep_surface) {
    const std::string& image = std::get<0>(key);
    return Job{key, sprites_dir + "/" + image, IsSvg(image), !uncut.count(image), keep_surface};
  }

  explicit Pool(int threads) {
    for (int i = 0; i < threads; ++i) threads_.emplace_back([this] { Run(); });
  }
  ~Pool() {
    {
      std::lock_guard<std::mutex> lock(m_);
      stop_ = true;
    }
    cv_.notify_all();
    for (std::thread& t : threads_) t.join();
    for (Made& d : done_) SDL_FreeSurface(d.surface);
  }
  void Add(Job job) {
    {
      std::lock_guard<std::mutex> lock(m_);
      jobs_.push_back(std::move(job));
    }
    cv_.notify_one();
  }
  // Makes what is queued here and waits for what the threads are making.
  void Finish() {
    std::unique_lock<std::mutex> lock(m_);
    while (!jobs_.empty()) {
      Job job = std::move(jobs_.front());
      jobs_.pop_front();
      lock.unlock();
      Made d = Make(std::move(job));
      lock.lock();
      done_.push_back(std::move(d));
    }
    idle_.wait(lock, [this] { return busy_ == 0; });
  }
  std::vector<Made> Take() {
    std::lock_guard<std::mutex> lock(m_);
    std::vector<Made> out;
    out.swap(done_);
    return out;
  }

  // The raster of a job: made by the workers, and by ArtTexture when it makes art at once, so the pixels
  // are the same either way (a part is RasteriseSvgPart's, as ArtPart makes it at once).
  static Made Make(Job job) {
    Made d;
    const auto& k = job.key;
    const int w = std::get<1>(k), h = std::get<2>(k);
    if (std::get<6>(k) > 0) {  // a part of still art
      d.surface = RasteriseSvgPart(job.path, w, h, std::get<4>(k), std::get<5>(k), std::get<6>(k),
                                   std::get<7>(k), &d.error);
      d.uncut = !d.surface && d.error.empty();
    } else {
      if (job.svg && job.try_cut) {
        d.surface = RasteriseSvgPart(job.path, w, h, 0, 0, w, h, &d.error);
        d.uncut = !d.surface && d.error.empty();
      }
      if (!d.surface) d.surface = RasteriseFile(job.path, w, h, &d.error);
      if (d.surface && job.svg && (d.surface->w != w || d.surface->h != h))
        d.surface = Stretched(job.path, d.surface, w, h);
    }
    if (d.surface && std::get<3>(k) != 0xFFFFFFFFu) BakeTint(d.surface, std::get<3>(k));
    d.job = std::move(job);
    return d;
  }

 private:
  void Run() {
    sched_param param{};
    pthread_setschedparam(pthread_self(), SCHED_IDLE, &param);
    for (;;) {
      Job job;
      {
        std::unique_lock<std::mutex> lock(m_);
        cv_.wait(lock, [this] { return stop_ || !jobs_.empty(); });
        if (stop_) return;
        job = std::move(jobs_.front());
        jobs_.pop_front();
        ++busy_;
      }
      Made d = Make(std::move(job));
      {
        std::lock_guard<std::mutex> lock(m_);
        done_.push_back(std::move(d));
        --busy_;
      }
      idle_.notify_all();
    }
  }

  std::mutex m_;
  std::condition_variable cv_, idle_;
  std::deque<Job> jobs_;
  int busy_ = 0;  ///< jobs the threads are making
  std::vector<Made> done_;
  bool stop_ = false;
  std::vector<std::thread> threads_;
};

void Renderer::FinishAhead() {
  if (pool_) pool_->Finish();
}

void Renderer::RasteriseAhead(bool on, int workers) {
  if (!on) {
    pool_.reset();
    flying_.clear();
    return;
  }
  if (pool_) return;
  // One worker on a single core (it runs while the frame sleeps), up to three where there are more.
  cpu_set_t cpus;
  int n = 1;
  if (workers >= 0)
    n = workers;
  else if (sched_getaffinity(0, sizeof cpus, &cpus) == 0)
    n = std::clamp(CPU_COUNT(&cpus) - 1, 1, 3);
  pool_ = std::make_unique<Pool>(n);
}

void Renderer::Ahead(const ArtKey& key, bool keep_surface, bool any_size, bool wait) {
  if (wait) waiting_frame_ = frame_;
  if (flying_.count(key)) return;
  const std::string& image = std::get<0>(key);
  if (any_size) {
    auto it = flying_.lower_bound(ArtKey{image, 0, 0, 0, 0, 0, 0, 0});
    if (it != flying_.end() && std::get<0>(it->first) == image) return;
  }
  flying_[key] = keep_surface;
  pool_->Add(Pool::JobOf(key, sprites_dir_, uncut_, keep_surface));
}

void Renderer::Collect() {
  if (!pool_) return;
  for (Pool::Made& d : pool_->Take()) {
    const ArtKey& key = d.job.key;
    const std::string& image = std::get<0>(key);
    flying_.erase(key);
    if (d.uncut) uncut_[image] = true;
    SDL_Surface* s = d.surface;
    if (!s) {
      if (std::get<6>(key) == 0) failed_[image] = d.error;  // as when it is met at once
      continue;
    }
    ++rasterisations_;
    Keep(key, s, d.job.keep_surface);  // one made meanwhile under the key gives way to a new entry
  }
}

Renderer::TextureEntry* Renderer::Keep(const ArtKey& key, SDL_Surface* s, bool keep_surface) {
  if (auto it = textures_.find(key); it != textures_.end()) LetGo(it);
  TextureEntry e;
  e.used = frame_;
  if (!keep_surface && direct_) {
    // Blended from its own pixels onto the software frame; the renderer's texture is made only if the
    // art is ever drawn by the renderer (turned or tinted at its own size, in part), so it is not held
    // twice.
    e.pixels = s;
    if (s->w <= 0xFFFF) s->userdata = RowSpans(s);
    e.bytes = size_t(s->w) * size_t(s->h) * 4;
  } else {
    e.texture = MakeTexture(r_, s);
    e.bytes = size_t(s->w) * size_t(s->h) * 4 * (keep_surface ? 2 : 1);
    if (keep_surface)
      e.surface = s;
    else
      SDL_FreeSurface(s);
    if (!e.texture) {
      Free(e);
      return nullptr;
    }
  }
  bytes_ += e.bytes;
  return &(textures_[key] = e);
}

bool Renderer::HoldFrame() {
  const bool hold = pool_ && waiting_frame_ == frame_ && presented_ && held_ < kHoldFrames;
  after_hold_ = !hold && held_ > 0;
  held_ = hold ? held_ + 1 : 0;
  presented_ = presented_ || !hold;
  return hold;
}

// Where a quad lands in output pixels: its centre, size, world rotation (degrees, counter-clockwise)
// and mirroring.
struct Renderer::Placement {
  float cx = 0, cy = 0, w = 0, h = 0;
  float angle = 0;
  bool flip_x = false, flip_y = false;

  // A point of the quad's local space (centre origin, y up, unmirrored) in output pixels.
  SDL_FPoint Point(float lx, float ly) const {
    if (flip_x) lx = -lx;
    if (flip_y) ly = -ly;
    float a = engine::DegToRad(angle), c = std::cos(a), s = std::sin(a);
    return {cx + lx * c - ly * s, cy - (lx * s + ly * c)};
  }
  // An output pixel as texture coordinates of the quad (0..1 inside it, v down).
  void Local(float sx, float sy, float* u, float* v) const {
    float dx = sx - cx, dy = cy - sy;
    float a = engine::DegToRad(angle), c = std::cos(a), s = std::sin(a);
    float lx = dx * c + dy * s, ly = -dx * s + dy * c;
    if (flip_x) lx = -lx;
    if (flip_y) ly = -ly;
    *u = lx / w + 0.5f;
    *v = 0.5f - ly / h;
  }
};

namespace {

// Placement::Local with the turn's cosine and sine worked out once, for a pixel loop: the same
// arithmetic, so the same results.
struct Turned {
  float cx, cy, w, h, c, s;
  bool flip_x, flip_y;
  template <class P>
  explicit Turned(const P& p) : cx(p.cx), cy(p.cy), w(p.w), h(p.h), flip_x(p.flip_x), flip_y(p.flip_y) {
    const float a = engine::DegToRad(p.angle);
    c = std::cos(a);
    s = std::sin(a);
  }
  void Local(float sx, float sy, float* u, float* v) const {
    float dx = sx - cx, dy = cy - sy;
    float lx = dx * c + dy * s, ly = -dx * s + dy * c;
    if (flip_x) lx = -lx;
    if (flip_y) ly = -ly;
    *u = lx / w + 0.5f;
    *v = 0.5f - ly / h;
  }
  // Narrows the output columns `from` .. `to` of the row whose pixel centres lie at `sy` to those whose
  // centres may lie inside the quad, `margin` pixels more on either side (the bounds are worked out in
  // double, the margin holds any rounding of Local's).
  void Columns(float sy, int margin, int* from, int* to) const {
    double lo = -1e9, hi = 1e9;  // dx = sx - cx
    const double dy = double(cy) - double(sy), m = margin;
    // -w/2 - m <= dx * c + dy * s <= w/2 + m and -h/2 - m <= -dx * s + dy * c <= h/2 + m.
    auto keep = [&](double k, double b, double half) {
      if (std::fabs(k) < 1e-9) {
        if (std::fabs(b) > half + m) lo = 1, hi = 0;
        return;
      }
      double a0 = (-half - m - b) / k, a1 = (half + m - b) / k;
      if (a0 > a1) std::swap(a0, a1);
      lo = std::max(lo, a0);
      hi = std::min(hi, a1);
    };
    keep(c, dy * s, double(w) / 2);
    keep(-s, dy * c, double(h) / 2);
    if (!(hi >= lo)) {
      *to = *from;
      return;
    }
    const double first = std::floor(double(cx) + lo - 0.5) - m,
                 last = std::ceil(double(cx) + hi - 0.5) + m + 1;
    *from = int(std::clamp(first, double(*from), double(*to)));
    *to = int(std::clamp(last, double(*from), double(*to)));
  }
};

}  // namespace

Renderer::Renderer(SDL_Renderer* renderer, std::string assets_dir, std::string font_path)
    : r_(renderer), sprites_dir_(std::move(assets_dir) + "/sprites"), font_path_(std::move(font_path)) {
  SDL_RendererInfo info;
  software_ = SDL_GetRendererInfo(r_, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE);
  if (TTF_Init() != 0) throw RenderError(std::string("cannot start the font library: ") + TTF_GetError());
  std::ifstream probe(font_path_, std::ios::binary);
  TTF_Font* f = probe ? TTF_OpenFont(font_path_.c_str(), 24) : nullptr;
  if (!f) {
    std::string why = probe ? TTF_GetError() : "cannot read the file";
    TTF_Quit();
    throw RenderError("font \"" + font_path_ + "\": " + why);
  }
  fonts_[24] = f;
}

std::map<Renderer::ArtKey, Renderer::TextureEntry>::iterator Renderer::LetGo(
    std::map<ArtKey, TextureEntry>::iterator it) {
  bytes_ -= it->second.bytes;
  let_go_ += it->second.bytes;
  Free(it->second);
  return textures_.erase(it);
}

void Renderer::Free(TextureEntry& e) {
  if (e.texture) SDL_DestroyTexture(e.texture);
  if (e.surface) SDL_FreeSurface(e.surface);
  if (e.pixels) {
    delete[] static_cast<uint32_t*>(e.pixels->userdata);
    SDL_FreeSurface(e.pixels);
  }
  e = {};
}

Renderer::~Renderer() {
  pool_.reset();  // the workers stopped before what they draw into goes
  for (auto& [k, e] : textures_) Free(e);
  for (auto& [k, p] : pending_) SDL_FreeSurface(p.surface);
  for (auto& [k, e] : texts_) SDL_DestroyTexture(e.texture);
  for (auto& [k, e] : boxes_) SDL_DestroyTexture(e.texture);
  for (auto& [k, c] : composites_) {
    if (c.texture) SDL_DestroyTexture(c.texture);
    if (c.surface) SDL_FreeSurface(c.surface);
    if (c.smooth) SDL_FreeSurface(c.smooth);
  }
  if (white_) SDL_DestroyTexture(white_);
  if (dot_) SDL_DestroyTexture(dot_);
  for (auto& [px, f] : fonts_) TTF_CloseFont(f);
  TTF_Quit();
}

SDL_Texture* Renderer::White() {
  if (!white_) {
    SDL_Surface* s = AlphaSurface(4, 4, [](float, float) { return 1.0f; });
    white_ = MakeTexture(r_, s);
    SDL_FreeSurface(s);
  }
  return white_;
}

SDL_Texture* Renderer::Dot() {
  if (!dot_) {
    // A soft round dot: solid in the middle, fading out over the outer half.
    constexpr int n = 64;
    SDL_Surface* s = AlphaSurface(n, n, [](float x, float y) {
      float d = std::hypot(x - n / 2.0f, y - n / 2.0f) / (n / 2.0f);
      float t = std::clamp((1 - d) / 0.5f, 0.0f, 1.0f);
      return t * t * (3 - 2 * t);
    });
    dot_ = MakeTexture(r_, s);
    SDL_FreeSurface(s);
  }
  return dot_;
}

TTF_Font* Renderer::Font(int px) {
  auto it = fonts_.find(px);
  if (it != fonts_.end()) return it->second;
  TTF_Font* f = TTF_OpenFont(font_path_.c_str(), px);
  if (f) TTF_SetFontWrappedAlign(f, TTF_WRAPPED_ALIGN_CENTER);
  fonts_[px] = f;
  return f;
}

bool Renderer::AtRest(uint64_t key, float w, float h, uint32_t rgba, bool* tint_at_rest) {
  auto [it, fresh] = memo_.try_emplace(key, Memo{w, h, rgba, frame_});
  Memo& m = it->second;
  // Something not drawn in the frame before is taken as still: a screenshot gets the exact drawing.
  const bool seen_last = !fresh && m.frame + 1 == frame_;
  const bool size_still = !seen_last || (std::fabs(m.w - w) < 0.01f && std::fabs(m.h - h) < 0.01f);
  *tint_at_rest = !seen_last || m.rgba == rgba;
  m = {w, h, rgba, frame_};
  return size_still;
}

Renderer::TextureEntry* Renderer::ArtTexture(const std::string& image, float w_px, float h_px, uint64_t memo,
                                             uint32_t* rgba, bool keep_surface, const Placement* at,
                                             Part* part) {
  const bool svg = IsSvg(image);
  // Art that keeps its size is rasterised at exactly that size (sharp, and copied pixel for pixel);
  // art whose size changes (a scale tween) at sizes rounded up to a step, so it is not rasterised anew
  // every frame. The software renderer also gets a still tint baked into the pixels: its tinted copies
  // are several times slower than plain ones.
  bool tint_still = false;
  bool still = memo != 0 && AtRest(memo, w_px, h_px, rgba ? *rgba : 0xFFFFFFFFu, &tint_still);
  auto exact = [](float px) { return std::clamp(int(std::ceil(px - 0.05f)), 1, kMaxRaster); };
  // Moving art is rasterised no larger than the output on its longer side: a zoom past that shows it
  // for a moment only, and a raster of several times the screen would cost the frame a second.
  const float moving_cap = std::max(1.0f, float(std::max(out_w_, out_h_))) / std::max(w_px, h_px);
  float fit = 1;
  int w = 0, h = 0;
  auto size = [&] {
    fit = still || !(moving_cap < 1) ? 1 : moving_cap;
    // In the window, large moving art (a background as a zoom starts) is rasterised within twice the
    // frame's budget, drawn a little soft while it moves; it gets its sharp raster once it stops.
    const float moving_px = w_px * h_px * fit * fit;
    if (!still && budget_ && moving_px > float(2 * budget_)) fit *= std::sqrt(float(2 * budget_) / moving_px);
    w = svg ? (still ? exact(w_px) : RasterSize(w_px * fit)) : 0;
    h = svg ? (still ? exact(h_px) : RasterSize(h_px * fit)) : 0;
  };
  size();
  const uint32_t bake =
      software_ && rgba && tint_still && *rgba != 0xFFFFFFFFu && !keep_surface ? *rgba : 0xFFFFFFFFu;
  if (part) *part = {};
  if (part && at && svg && still && !keep_surface && at->angle == 0 && !at->flip_x && !at->flip_y) {
    // Still art larger than the output (a zoom that stopped): only the part inside the view is
    // rasterised, at the drawing's exact size, however large that is. While it moves across the
    // screen it is drawn from a raster of it whole (below), and its part is made where it stops.
    auto [place, fresh] = places_.try_emplace(memo, Place{at->cx, at->cy, frame_});
    const bool placed_still = fresh || place->second.frame + 1 != frame_ ||
                              (place->second.x == at->cx && place->second.y == at->cy);
    place->second = {at->cx, at->cy, frame_};
    const int fw = int(std::ceil(w_px - 0.05f)), fh = int(std::ceil(h_px - 0.05f));
    if ((fw > out_w_ || fh > out_h_) && fw <= kMaxCut && fh <= kMaxCut && !uncut_.count(image)) {
      if (TextureEntry* e = ArtPart(image, fw, fh, bake, *at, placed_still, part)) {
        if (bake != 0xFFFFFFFFu) *rgba = 0xFFFFFFFFu;
        return e;
      }
      if (part->w == -1) return nullptr;  // nothing of it shows
      if (part->w == -2) {                // moving, or its part not made yet: drawn as moving art
        still = false;
        size();
      }
      *part = {};
    }
  }
  ArtKey key{image, w, h, bake, 0, 0, 0, 0};
  auto it = textures_.find(key);
  if (it != textures_.end() && (!keep_surface || it->second.surface)) {
    it->second.used = frame_;
    if (bake != 0xFFFFFFFFu) *rgba = 0xFFFFFFFFu;
    return &it->second;
  }
  if (bake != 0xFFFFFFFFu) {
    // A still tint is baked into a copy of the untinted raster of the same size where there is one:
    // a raster is tinted only after it is made, so these are the pixels rasterising the drawing again
    // would give, for one pass over them (a fade that pauses every few frames made a new raster each
    // time).
    auto plain = textures_.find(ArtKey{image, w, h, 0xFFFFFFFFu, 0, 0, 0, 0});
    SDL_Surface* from = plain == textures_.end() ? nullptr
                        : plain->second.pixels   ? plain->second.pixels
                                                 : plain->second.surface;
    if (SDL_Surface* s =
            from ? SDL_CreateRGBSurfaceWithFormat(0, from->w, from->h, 32, SDL_PIXELFORMAT_ARGB8888)
                 : nullptr) {
      for (int y = 0; y < from->h; ++y)
        std::memcpy(static_cast<uint8_t*>(s->pixels) + y * s->pitch,
                    static_cast<const uint8_t*>(from->pixels) + y * from->pitch, size_t(from->w) * 4);
      BakeTint(s, bake);
      if (TextureEntry* kept = Keep(key, s, keep_surface)) {
        *rgba = 0xFFFFFFFFu;
        return kept;
      }
    }
  }
  if (svg && !still) {
    // A drawing changing size (a zoom, a scale tween) is drawn from a raster of the same art kept
    // nearby while it moves, rather than rasterised again every few frames; it gets its exact size
    // once it holds still.
    if (TextureEntry* near = NearRaster(image, w_px * fit, h_px * fit, keep_surface)) {
      near->used = frame_;
      return near;
    }
    // With the workers, drawn from the raster nearest in size while they make one at this size.
    // (A mask composite samples the pixels a software frame is blended from as well as a surface.)
    TextureEntry* any = pool_ && !failed_.count(image) ? AnyRaster(image, w_px, h_px) : nullptr;
    if (any && (!keep_surface || any->surface || any->pixels)) {
      Ahead(key, keep_surface, true, false);
      any->used = frame_;
      return any;
    }
  }
  if (failed_.count(image) || !engine::StaysInsideFolder(image)) return nullptr;
  SDL_Surface* made = nullptr;
  if (pool_ && svg && still && keep_surface) {
    // Art of a composite at the size it holds now: made on the workers, composited meanwhile from the
    // raster of it nearest in size (its surface, or the pixels it is blended from).
    TextureEntry* other = AnyRaster(image, w_px, h_px, true);
    if (!other && direct_) other = AnyRaster(image, w_px, h_px);
    if (other && (other->surface || other->pixels)) {
      Ahead(key, true, false, false);
      other->used = frame_;
      return other;
    }
  }
  if (budget_ && svg && still && !keep_surface && !uncut_.count(image)) {
    // In the window, a still drawing that has a raster of it to show meanwhile is made a band of rows
    // at a time, within the frame's budget, so that no frame waits for a large raster.
    if (TextureEntry* other = AnyRaster(image, w_px, h_px)) {
      if (pool_) {  // made whole on the workers, drawn from the other raster meanwhile
        Ahead(key, false, false, false);
        other->used = frame_;
        return other;
      }
      bool cannot = false;
      made = Progress(key, w, h, Part{0, 0, w, h}, &cannot);
      if (!made && !cannot) {
        other->used = frame_;
        return other;
      }
      if (made) ++rasterisations_;
    }
  }
  if (!made && pool_ && !AnyRaster(image, w_px, h_px)) {
    // Met for the first time: made on the workers while the window keeps its picture.
    Ahead(key, keep_surface, !still, true);
    return nullptr;
  }
  SDL_Surface* s = made;
  std::string error;
  if (s) {
    if (svg && (s->w != w || s->h != h)) s = Stretched(sprites_dir_ + "/" + image, s, w, h);
    if (s && bake != 0xFFFFFFFFu) BakeTint(s, bake);
  } else {
    // Made here at once, by the same calls as on the workers.
    Pool::Made d = Pool::Make(Pool::JobOf(key, sprites_dir_, uncut_, keep_surface));
    ++rasterisations_;
    Spend(size_t(w) * size_t(h));
    if (d.uncut) uncut_[image] = true;
    s = d.surface;
    error = std::move(d.error);
  }
  if (!s) {
    failed_[image] = error;  // the asset check names it at scene load; drawing just leaves it out
    return nullptr;
  }
  // An entry there is one without the surface a mask composite needs: replaced.
  TextureEntry* kept = Keep(key, s, keep_surface);
  if (kept && bake != 0xFFFFFFFFu) *rgba = 0xFFFFFFFFu;
  return kept;
}

Renderer::TextureEntry* Renderer::ArtPart(const std::string& image, int fw, int fh, uint32_t bake,
                                          const Placement& at, bool placed_still, Part* part) {
  // Where the whole raster would land (as a raster drawn pixel for pixel is placed), and what of it
  // lies inside the view.
  const int dx = int(std::lround(at.cx - float(fw) / 2)), dy = int(std::lround(at.cy - float(fh) / 2));
  const int x0 = std::max(clip_.x - dx, 0), x1 = std::min(clip_.x + clip_.w - dx, fw);
  const int y0 = std::max(clip_.y - dy, 0), y1 = std::min(clip_.y + clip_.h - dy, fh);
  if (x1 <= x0 || y1 <= y0) {
    part->w = -1;
    return nullptr;
  }
  // A part held already that covers it (the drawing moved a little since).
  const auto same = [&](const ArtKey& k) {
    return std::get<0>(k) == image && std::get<1>(k) == fw && std::get<2>(k) == fh && std::get<3>(k) == bake;
  };
  const auto first = textures_.lower_bound(ArtKey{image, fw, fh, bake, 0, 0, 1, 0});
  for (auto it = first; it != textures_.end() && same(it->first); ++it) {
    const int px = std::get<4>(it->first), py = std::get<5>(it->first), pw = std::get<6>(it->first),
              ph = std::get<7>(it->first);
    if (pw > 0 && px <= x0 && py <= y0 && px + pw >= x1 && py + ph >= y1) {
      it->second.used = frame_;
      *part = {dx + px, dy + py, pw, ph};
      return &it->second;
    }
  }
  // Cut on a grid, so that a drawing moving by a few pixels finds its part again.
  constexpr int g = 16;
  const int cx0 = x0 / g * g, cy0 = y0 / g * g;
  const int cx1 = std::min(fw, (x1 + g - 1) / g * g), cy1 = std::min(fh, (y1 + g - 1) / g * g);
  if ((cx0 == 0 && cy0 == 0 && cx1 == fw && cy1 == fh) || failed_.count(image) ||
      !engine::StaysInsideFolder(image))
    return nullptr;
  if (!placed_still) {
    part->w = -2;
    return nullptr;
  }
  const ArtKey key{image, fw, fh, bake, cx0, cy0, cx1 - cx0, cy1 - cy0};
  SDL_Surface* s = nullptr;
  if (budget_ && AnyRaster(image, float(fw), float(fh))) {
    // Made a band at a time (see ArtTexture), or on the workers; the drawing is drawn as moving art
    // until it is done.
    if (pool_) {
      Ahead(key, false, false, false);
      part->w = -2;
      return nullptr;
    }
    bool cannot = false;
    s = Progress(key, fw, fh, Part{cx0, cy0, cx1 - cx0, cy1 - cy0}, &cannot);
    if (!s && !cannot) {
      part->w = -2;
      return nullptr;
    }
  }
  if (!s && pool_ && !AnyRaster(image, float(fw), float(fh))) {
    Ahead(key, false, false, true);  // met for the first time (see ArtTexture)
    part->w = -1;
    return nullptr;
  }
  if (!s) {
    std::string error;
    s = RasteriseSvgPart(sprites_dir_ + "/" + image, fw, fh, cx0, cy0, cx1 - cx0, cy1 - cy0, &error);
    Spend(size_t(cx1 - cx0) * size_t(cy1 - cy0));
    if (!s) {
      if (error.empty()) uncut_[image] = true;  // its root cannot be cut: rasterised whole from now on
      return nullptr;
    }
  }
  ++rasterisations_;
  if (bake != 0xFFFFFFFFu) BakeTint(s, bake);
  // Other parts of the drawing at this size that are not on screen now go.
  for (auto it = first; it != textures_.end() && same(it->first);) {
    if (it->second.used != frame_) {
      it = LetGo(it);
    } else {
      ++it;
    }
  }
  TextureEntry* kept = Keep(key, s, false);
  if (kept) *part = {dx + cx0, dy + cy0, cx1 - cx0, cy1 - cy0};
  return kept;
}

bool Renderer::Spend(size_t pixels) {
  if (budget_frame_ != frame_) {
    budget_frame_ = frame_;
    budget_left_ = budget_;
  }
  const bool fits = pixels <= budget_left_;
  budget_left_ -= std::min(budget_left_, pixels);
  return fits;
}

SDL_Surface* Renderer::Progress(const ArtKey& key, int fw, int fh, Part cut, bool* cannot) {
  Spend(0);
  Pending& p = pending_[key];
  p.used = frame_;
  if (!p.surface) p.surface = SDL_CreateRGBSurfaceWithFormat(0, cut.w, cut.h, 32, SDL_PIXELFORMAT_ARGB8888);
  bool failed = !p.surface;
  while (!failed && p.rows < cut.h && budget_left_ > 0) {
    const int rows = std::min(cut.h - p.rows, std::max(kMinBand, int(budget_left_ / size_t(cut.w))));
    if (size_t(rows) * size_t(cut.w) > budget_left_ && budget_left_ < budget_) break;  // next frame
    std::string error;
    SDL_Surface* band = RasteriseSvgPart(sprites_dir_ + "/" + std::get<0>(key), fw, fh, cut.x, cut.y + p.rows,
                                         cut.w, rows, &error);
    Spend(size_t(rows) * size_t(cut.w));
    if (!band) {
      failed = true;
      break;
    }
    for (int y = 0; y < rows; ++y)
      std::memcpy(static_cast<uint8_t*>(p.surface->pixels) + (p.rows + y) * p.surface->pitch,
                  static_cast<const uint8_t*>(band->pixels) + y * band->pitch, size_t(cut.w) * 4);
    SDL_FreeSurface(band);
    p.rows += rows;
  }
  if (!failed && p.rows < cut.h) return nullptr;  // more next frame
  SDL_Surface* done = p.surface;
  if (failed && done) SDL_FreeSurface(done);
  pending_.erase(key);
  *cannot = failed;
  return failed ? nullptr : done;
}

Renderer::TextureEntry* Renderer::AnyRaster(const std::string& image, float w_px, float h_px,
                                            bool keep_surface) {
  TextureEntry* best = nullptr;
  float best_off = 0;
  for (auto it = textures_.lower_bound(ArtKey{image, 0, 0, 0, 0, 0, 0, 0});
       it != textures_.end() && std::get<0>(it->first) == image; ++it) {
    if (keep_surface && !it->second.surface) continue;
    if (std::get<3>(it->first) != 0xFFFFFFFFu || std::get<6>(it->first) != 0) continue;
    const float off = std::fabs(std::log(float(std::get<1>(it->first)) / w_px)) +
                      std::fabs(std::log(float(std::get<2>(it->first)) / h_px));
    if (!best || off < best_off) best = &it->second, best_off = off;
  }
  return best;
}

Renderer::TextureEntry* Renderer::NearRaster(const std::string& image, float w_px, float h_px,
                                             bool keep_surface) {
  // Up to twice as large or as small in each direction; the nearest in proportion wins.
  TextureEntry* best = nullptr;
  float best_off = 0;
  for (auto it = textures_.lower_bound(ArtKey{image, 0, 0, 0, 0, 0, 0, 0});
       it != textures_.end() && std::get<0>(it->first) == image; ++it) {
    if (std::get<3>(it->first) != 0xFFFFFFFFu) continue;  // a tint baked in
    if (std::get<6>(it->first) != 0) continue;            // a part of the drawing only
    if (keep_surface && !it->second.surface) continue;
    const float rw = float(std::get<1>(it->first)) / w_px, rh = float(std::get<2>(it->first)) / h_px;
    if (!(rw >= 0.5f && rw <= 2 && rh >= 0.5f && rh <= 2)) continue;
    const float off = std::fabs(std::log(rw)) + std::fabs(std::log(rh));
    if (!best || off < best_off) best = &it->second, best_off = off;
  }
  return best;
}

SDL_Texture* Renderer::Texture(TextureEntry* e) {
  if (!e->texture && e->pixels) {
    e->texture = MakeTexture(r_, e->pixels);
    if (e->texture) {
      const size_t more = size_t(e->pixels->w) * size_t(e->pixels->h) * 4;
      e->bytes += more;
      bytes_ += more;
    }
  }
  return e->texture;
}

Renderer::TextureEntry* Renderer::TextTexture(const std::string& text, int px) {
  auto key = std::make_pair(text, px);
  auto it = texts_.find(key);
  if (it != texts_.end()) {
    it->second.used = frame_;
    return &it->second;
  }
  TTF_Font* f = Font(px);
  if (!f) return nullptr;
  // Wrapped only at line breaks of the text itself.
  SDL_Surface* s = TTF_RenderUTF8_Blended_Wrapped(f, text.c_str(), SDL_Color{255, 255, 255, 255}, 0);
  if (!s) return nullptr;
  TextureEntry e;
  e.texture = MakeTexture(r_, s);
  e.bytes = size_t(s->w) * size_t(s->h) * 4;
  e.used = frame_;
  SDL_FreeSurface(s);
  if (!e.texture) return nullptr;
  return &(texts_[key] = e);
}

namespace {

// The whole pixels a fractional rectangle may touch, with `margin` more on every side.
SDL_Rect Around(float x0, float y0, float x1, float y1, int margin) {
  auto whole = [](double v) { return int(std::clamp(v, -1e6, 1e6)); };
  if (!(std::isfinite(x0) && std::isfinite(y0) && std::isfinite(x1) && std::isfinite(y1)))
    return {-1000000, -1000000, 2000000, 2000000};
  const int l = whole(std::floor(std::min(x0, x1))) - margin,
            t = whole(std::floor(std::min(y0, y1))) - margin;
  const int r = whole(std::ceil(std::max(x0, x1))) + margin, b = whole(std::ceil(std::max(y0, y1))) + margin;
  return {l, t, r - l, b - t};
}

SDL_Rect Around(const SDL_FRect& f, int margin) {
  return Around(f.x, f.y, f.x + f.w, f.y + f.h, margin);
}

void Put(int32_t* to, const SDL_Rect& r) {
  to[0] = r.x, to[1] = r.y, to[2] = r.w, to[3] = r.h;
}
void Put(float* to, const SDL_FRect& r) {
  to[0] = r.x, to[1] = r.y, to[2] = r.w, to[3] = r.h;
}
SDL_Rect RectOf(const int32_t* v) {
  return {v[0], v[1], v[2], v[3]};
}
SDL_FRect FRectOf(const float* v) {
  return {v[0], v[1], v[2], v[3]};
}

// Where the part `s` of `src` drawn at `dst` has pixels not wholly clear, by its row spans (see
// RowSpans) when it has them: a draw's place is no larger than what it changes.
SDL_Rect Visible(const SDL_Surface* src, const SDL_Rect& s, const SDL_Rect& dst) {
  const auto* spans = static_cast<const uint32_t*>(src->userdata);
  if (!spans || s.y < 0 || s.y + s.h > src->h) return dst;
  int x0 = s.x + s.w, x1 = s.x, y0 = -1, y1 = -1;
  for (int y = 0; y < s.h; ++y) {
    const uint32_t span = spans[s.y + y];
    const int a = std::max(int(span >> 16), s.x), b = std::min(int(span & 0xFFFF), s.x + s.w);
    if (b <= a) continue;
    x0 = std::min(x0, a);
    x1 = std::max(x1, b);
    if (y0 < 0) y0 = y;
    y1 = y + 1;
  }
  if (y0 < 0) return {dst.x, dst.y, 0, 0};
  return {dst.x + x0 - s.x, dst.y + y0, x1 - x0, y1 - y0};
}

}  // namespace

void Renderer::DrawQuad(SDL_Texture* tex, const Placement& p, const float* src_frac, uint32_t rgba,
                        TextureEntry* art, TextureEntry* source) {
  // The pixels of what is drawn where they are at hand (the art's own, or the surface kept beside its
  // texture): a software frame gets them blended in here, scaled, turned and tinted as they need.
  const TextureEntry* own = art ? art : source;
  SDL_Surface* pixels = own ? (own->pixels ? own->pixels : own->surface) : nullptr;
  const uint8_t a = rgba & 0xFF;
  if (a == 0 || p.w <= 0 || p.h <= 0) return;
  float u0 = 0, v0 = 0, u1 = 1, v1 = 1;
  if (src_frac) u0 = src_frac[0], v0 = src_frac[1], u1 = src_frac[2], v1 = src_frac[3];
  if (u1 <= u0 || v1 <= v0) return;
  const bool whole = !src_frac || tex == white_;
  const bool straight = p.angle == 0 && !p.flip_x && !p.flip_y;
  // The part of the quad that shows, where it lies in the whole quad.
  const float lx0 = (u0 - 0.5f) * p.w, lx1 = (u1 - 0.5f) * p.w;
  const float ly0 = (0.5f - v1) * p.h, ly1 = (0.5f - v0) * p.h;
  DrawOp op;
  op.look.rgba = rgba;
  if (straight && tex == white_) {
    // A plain rectangle: a fill, which the software renderer does far faster than a stretched copy.
    // A half-clear one (a shade, a dimming screen) is blended here, with the software renderer's own
    // rectangle and arithmetic, several times faster than its per-pixel loop.
    SDL_FRect dst{p.cx + lx0, p.cy - ly1, lx1 - lx0, ly1 - ly0};
    op.look.kind = a != 255 && direct_ && direct_->format->format == SDL_PIXELFORMAT_RGB888
                       ? DrawOp::kBlendFill
                       : DrawOp::kFill;
    Put(op.look.fdst, dst);
    op.bounds = Around(dst, 2);
    Emit(op);
    return;
  }
  int tw = 0, th = 0;
  if (tex)
    SDL_QueryTexture(tex, nullptr, nullptr, &tw, &th);
  else if (pixels)
    tw = pixels->w, th = pixels->h;
  else
    return;
  op.look.content = art             ? Serial(art)
                    : source        ? Serial(source)
                    : tex == white_ ? 1
                    : tex == dot_   ? 2
                                    : ++serials_;  // unknown pixels: never the same as before
  // The renderer's own copies need the art as its texture (made now if it was not yet).
  auto texture = [&]() {
    if (!tex && art) tex = Texture(art);
    op.texture = tex;
    return tex != nullptr;
  };
  SDL_Rect src{0, 0, tw, th};
  if (!whole) {
    src.x = int(std::lround(u0 * float(tw)));
    src.y = int(std::lround(v0 * float(th)));
    src.w = std::max(1, int(std::lround(u1 * float(tw))) - src.x);
    src.h = std::max(1, int(std::lround(v1 * float(th))) - src.y);
  }
  Put(op.look.src, src);
  SDL_FPoint c = p.Point((lx0 + lx1) / 2, (ly0 + ly1) / 2);
  const float w = lx1 - lx0, h = ly1 - ly0;
  const bool direct = direct_ && pixels && direct_->format->BytesPerPixel == 4 &&
                      pixels->format->format == SDL_PIXELFORMAT_ARGB8888;
  auto blend_quad = [&](float cx, float cy, float qw, float qh) {
    op.look.kind = DrawOp::kBlendQuad;
    op.surface = pixels;
    op.look.fdst[0] = cx, op.look.fdst[1] = cy, op.look.fdst[2] = qw, op.look.fdst[3] = qh;
    op.look.angle = p.angle;
    op.look.flip = (p.flip_x ? 1 : 0) | (p.flip_y ? 2 : 0);
  };
  const bool own_size = std::fabs(float(src.w) - w) < 1 && std::fabs(float(src.h) - h) < 1;
  if (straight && own_size) {
    // Art rasterised at the size it is drawn: copied pixel for pixel, the fast path.
    SDL_Rect dst{int(std::lround(c.x - float(src.w) / 2)), int(std::lround(c.y - float(src.h) / 2)), src.w,
                 src.h};
    Put(op.look.dst, dst);
    op.bounds = dst;
    if (direct) {  // tinted too, with SDL's own arithmetic
      op.look.kind = DrawOp::kBlendOver;
      op.surface = pixels;
      op.bounds = Visible(pixels, src, dst);
    } else if (texture()) {
      op.look.kind = DrawOp::kCopy;
    } else {
      return;
    }
    Emit(op);
    return;
  }
  SDL_FRect dst{c.x - w / 2, c.y - h / 2, w, h};
  op.bounds = Around(dst, 2);
  if (!straight) {
    // The turned rectangle's corners, and a few pixels for the rotation's rounding.
    const float rad = engine::DegToRad(p.angle), cs = std::fabs(std::cos(rad)), sn = std::fabs(std::sin(rad));
    const float hw = (w * cs + h * sn) / 2, hh = (w * sn + h * cs) / 2;
    op.bounds = Around(c.x - hw, c.y - hh, c.x + hw, c.y + hh, 3);
  }
  // Art drawn at another size than its raster's (a zoom, a scale tween) is scaled, turned, mirrored and
  // tinted straight into a software frame, with no copy made on the way. At its own size, turned art
  // goes through the renderer's own copy, as a renderer without the frame draws it (tinted art is
  // blended above with the renderer's own arithmetic).
  if (direct && !own_size) {
    blend_quad(c.x, c.y, w, h);
    Emit(op);
    return;
  }
  Put(op.look.fdst, dst);
  if (!texture()) return;
  op.whole_only = true;
  if (straight) {
    op.look.kind = DrawOp::kCopyScaled;
  } else {
    op.look.kind = DrawOp::kCopyTurned;
    op.look.angle = p.angle;
    op.look.flip = (p.flip_x ? SDL_FLIP_HORIZONTAL : 0) | (p.flip_y ? SDL_FLIP_VERTICAL : 0);
    op.look.origin = tex == white_;  // the whole texture
  }
  Emit(op);
}

void Renderer::Emit(DrawOp& op) {
  SDL_Rect in{0, 0, 0, 0};
  if (!SDL_IntersectRect(&op.bounds, &view_clip_, &in)) in = {0, 0, 0, 0};
  op.bounds = in;
  ops_.push_back(op);
  if (!deferred_) Run(ops_.back());
}

void Renderer::Run(const DrawOp& op) {
  const DrawOp::Look& l = op.look;
  const SDL_Rect clip{clip_.x, clip_.y, clip_.w, clip_.h};
  const uint32_t rgba = l.rgba;
  auto mods = [&](SDL_Texture* t) {
    SDL_SetTextureColorMod(t, rgba >> 24, (rgba >> 16) & 0xFF, (rgba >> 8) & 0xFF);
    SDL_SetTextureAlphaMod(t, rgba & 0xFF);
  };
  switch (l.kind) {
    case DrawOp::kBlendFill:
      SDL_RenderFlush(r_);
      BlendFill(direct_, FRectOf(l.fdst), rgba, clip);
      return;
    case DrawOp::kFill: {
      const SDL_FRect dst = FRectOf(l.fdst);
      SDL_SetRenderDrawBlendMode(r_, (rgba & 0xFF) == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
      SDL_SetRenderDrawColor(r_, rgba >> 24, (rgba >> 16) & 0xFF, (rgba >> 8) & 0xFF, rgba & 0xFF);
      SDL_RenderFillRectF(r_, &dst);
      SDL_SetRenderDrawBlendMode(r_, SDL_BLENDMODE_BLEND);
      return;
    }
    case DrawOp::kBlendOver:
      SDL_RenderFlush(r_);  // what the renderer has queued goes first
      BlendOver(op.surface, RectOf(l.src), direct_, l.dst[0], l.dst[1], clip, rgba);
      return;
    case DrawOp::kBlendQuad:
      SDL_RenderFlush(r_);
      BlendQuad(
          op.surface, RectOf(l.src),
          Quad{l.fdst[0], l.fdst[1], l.fdst[2], l.fdst[3], l.angle, (l.flip & 1) != 0, (l.flip & 2) != 0},
          rgba, direct_, clip, &scratch_row_);
      return;
    case DrawOp::kCopy: {
      const SDL_Rect src = RectOf(l.src), dst = RectOf(l.dst);
      mods(op.texture);
      SDL_RenderCopy(r_, op.texture, &src, &dst);
      return;
    }
    case DrawOp::kCopyScaled: {
      const SDL_Rect src = RectOf(l.src);
      const SDL_FRect dst = FRectOf(l.fdst);
      mods(op.texture);
      SDL_RenderCopyF(r_, op.texture, &src, &dst);
      return;
    }
    case DrawOp::kCopyTurned: {
      const SDL_Rect src = RectOf(l.src);
      const SDL_FRect dst = FRectOf(l.fdst);
      mods(op.texture);
      SDL_RenderCopyExF(r_, op.texture, l.origin ? nullptr : &src, &dst, -l.angle, nullptr,
                        SDL_RendererFlip(l.flip));
      return;
    }
    case DrawOp::kRadial:
      RunRadial(op);
      return;
  }
}

void Renderer::SetCamera(engine::Engine& engine) {
  // The main camera's projection, worked out once a frame (finding the camera walks the scene). The
  // same mapping as Engine::WorldToScreen, which the tests hold it to.
  const engine::Engine::ScreenArea g = engine.game_view();
  proj_ = {};
  proj_.gx = g.x;
  proj_.gy = g.y;
  proj_.sw = g.w;
  proj_.sh = g.h;
  if (engine::GameObject* cam = engine.main_camera()) {
    proj_.camera = true;
    proj_.ortho = cam->camera()->orthographic;
    proj_.eye = cam->position();
    proj_.ortho_size = cam->camera()->orthographic_size;
    proj_.tan_half = std::tan(engine::DegToRad(cam->camera()->field_of_view) / 2);
  }
}

bool Renderer::Project(engine::Vec3 world, float* x, float* y, float* ppu) const {
  float sx = world.x, sy = world.y, k = 1;
  if (proj_.camera) {
    const float depth = world.z - proj_.eye.z;
    if (!proj_.ortho && depth <= 1e-4f) return false;  // behind a perspective camera
    const float half_h = proj_.ortho ? proj_.ortho_size : depth * proj_.tan_half;
    const float half_w = half_h * (proj_.sw / proj_.sh);
    if (half_h == 0) return false;
    sx = proj_.gx + ((world.x - proj_.eye.x) / half_w + 1) / 2 * proj_.sw;
    sy = proj_.gy + (1 - (world.y - proj_.eye.y) / half_h) / 2 * proj_.sh;
    k = proj_.sh / (2 * std::fabs(half_h));
  }
  *x = view_.x + sx * view_.scale;
  *y = view_.y + sy * view_.scale;
  *ppu = k * view_.scale;
  return true;
}

namespace {

uint64_t MemoKey(const engine::GameObject& o, int kind) {
  const engine::ObjectId id = o.id();
  return (uint64_t(id.scene) << 44 ^ uint64_t(id.index) << 16 ^ uint64_t(id.generation) << 4) |
         uint64_t(kind + 1);
}

}  // namespace

void Renderer::DrawSprite(engine::Engine& engine, const engine::Sprite& s) {
  const engine::GameObject& o = s.object();
  engine::Vec3 pos = o.position();
  Placement p;
  float ppu = 0;
  if (!Project(pos, &p.cx, &p.cy, &ppu)) return;
  engine::Vec3 scale = o.lossy_scale();
  p.w = std::fabs(s.size.x * scale.x) * ppu;
  p.h = std::fabs(s.size.y * scale.y) * ppu;
  p.angle = o.world_rotation_z();
  p.flip_x = scale.x < 0;
  p.flip_y = scale.y < 0;
  if (p.w < 0.01f || p.h < 0.01f || !(s.color.a > 0)) return;
  if (s.mask_interaction != engine::MaskInteraction::kNone) {
    DrawMasked(engine, s, p, true);
    return;
  }
  if (direct_ && !s.image.empty() && (p.angle != 0 || p.flip_x || p.flip_y)) {
    // Turned or mirrored art that holds still is turned once here and then blended as it is; art that
    // turns every frame goes through the renderer's rotation.
    auto [it, fresh] = turns_.try_emplace(MemoKey(o, 3), Turn{});
    Turn now{p.angle, p.w, p.h, Pack(s.color), p.flip_x, p.flip_y, frame_};
    const Turn last = it->second;
    const bool seen_last = !fresh && last.frame + 1 == frame_;
    const bool same = last.angle == now.angle && last.w == now.w && last.h == now.h &&
                      last.rgba == now.rgba && last.flip_x == now.flip_x && last.flip_y == now.flip_y;
    now.turning = seen_last && !same;
    it->second = now;
    // In the window, art that stopped turning just now is drawn as while it turned until its turned
    // composite is made, a band of rows a frame.
    if ((!seen_last || same) && DrawMasked(engine, s, p, false, budget_ && seen_last && last.turning)) return;
  }
  SDL_Texture* tex = White();
  TextureEntry* art = nullptr;
  uint32_t rgba = Pack(s.color);
  if (!s.image.empty()) {
    Part part;
    art = ArtTexture(s.image, p.w, p.h, MemoKey(o, 0), &rgba, false, &p, &part);
    if (!art) return;
    tex = art->texture;
    if (part.w > 0) {  // only the part that shows, drawn where it lies
      p.cx = float(part.x) + float(part.w) / 2;
      p.cy = float(part.y) + float(part.h) / 2;
      p.w = float(part.w);
      p.h = float(part.h);
    }
  }
  DrawQuad(tex, p, nullptr, rgba, art);
}

bool Renderer::DrawMasked(engine::Engine& engine, const engine::Sprite& s, const Placement& p, bool use_masks,
                          bool banded) {
  // Sprite masks have no counterpart in SDL's blend modes (the software renderer has no custom ones), so
  // the masked sprite is composited here: each output pixel samples the sprite's art and the masks'
  // shapes. The result is kept while nothing about it changes.
  struct Shape {
    Placement p;
    SDL_Surface* surface;  // nullptr: the whole rectangle
  };
  std::vector<Shape> masks;
  std::vector<float> sig{p.cx,
                         p.cy,
                         p.w,
                         p.h,
                         p.angle,
                         float(p.flip_x),
                         float(p.flip_y),
                         float(Pack(s.color) >> 8),
                         float(Pack(s.color) & 0xFF),
                         float(s.mask_interaction == engine::MaskInteraction::kVisibleInsideMask)};
  std::vector<engine::GameObject*> objects;
  if (use_masks) objects = engine.scene()->objects();
  for (engine::GameObject* o : objects) {
    const engine::SpriteMask* m = o->mask();
    if (!m || !m->enabled || !o->active_in_hierarchy()) continue;
    engine::Vec3 scale = o->lossy_scale();
    float cx = 0, cy = 0, ppu = 0;
    if (!Project(o->position(), &cx, &cy, &ppu)) continue;
    Shape ms{{cx, cy, std::fabs(m->size.x * scale.x) * ppu, std::fabs(m->size.y * scale.y) * ppu,
              o->world_rotation_z(), scale.x < 0, scale.y < 0},
             nullptr};
    if (ms.p.w < 0.01f || ms.p.h < 0.01f) continue;
    if (!m->image.empty()) {
      TextureEntry* e = ArtTexture(m->image, ms.p.w, ms.p.h, MemoKey(*o, 1), nullptr, true);
      if (!e) continue;
      ms.surface = e->surface ? e->surface : e->pixels;
    }
    masks.push_back(ms);
    sig.insert(sig.end(), {ms.p.cx, ms.p.cy, ms.p.w, ms.p.h, ms.p.angle, float(ms.p.flip_x),
                           float(ms.p.flip_y), float(reinterpret_cast<uintptr_t>(ms.surface) & 0xFFFFFF)});
  }
  SDL_Surface* art = nullptr;
  if (!s.image.empty()) {
    TextureEntry* e = ArtTexture(s.image, p.w, p.h, MemoKey(s.object(), 0), nullptr, true);
    if (!e) return true;
    art = e->surface ? e->surface : e->pixels;
    sig.push_back(float(reinterpret_cast<uintptr_t>(art) & 0xFFFFFF));
  }

  // The output pixels the sprite covers, inside the view.
  float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
  for (auto [lx, ly] : {std::pair{-1, -1}, {1, -1}, {1, 1}, {-1, 1}}) {
    SDL_FPoint q = p.Point(float(lx) * p.w / 2, float(ly) * p.h / 2);
    x0 = std::min(x0, q.x), y0 = std::min(y0, q.y), x1 = std::max(x1, q.x), y1 = std::max(y1, q.y);
  }
  int bx0 = std::max(int(std::floor(x0)), int(std::floor(game_.x)));
  int by0 = std::max(int(std::floor(y0)), int(std::floor(game_.y)));
  int bx1 = std::min(int(std::ceil(x1)), int(std::ceil(game_.x + game_.w)));
  int by1 = std::min(int(std::ceil(y1)), int(std::ceil(game_.y + game_.h)));
  if (bx1 <= bx0 || by1 <= by0) return true;

  const engine::ObjectId id = s.object().id();
  const uint64_t key = uint64_t(id.scene) << 40 ^ uint64_t(id.index) << 20 ^ id.generation;
  auto [at, fresh] = composites_.try_emplace(key);
  Composite& comp = at->second;
  comp.used = frame_;
  const int w = bx1 - bx0, h = by1 - by0;
  const bool inside = use_masks && s.mask_interaction == engine::MaskInteraction::kVisibleInsideMask;
  // The smooth composite's rows y_begin .. y_end: each pixel samples the art between its four nearest
  // texels, and the masks' shapes.
  auto smooth = [&](SDL_Surface* out, int y_begin, int y_end) {
    const float tr = s.color.r, tg = s.color.g, tb = s.color.b, ta = std::clamp(s.color.a, 0.0f, 1.0f);
    auto sample = [](SDL_Surface* surf, float u, float v) -> uint32_t {
      int x = std::clamp(int(u * float(surf->w)), 0, surf->w - 1);
      int y = std::clamp(int(v * float(surf->h)), 0, surf->h - 1);
      return reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(surf->pixels) +
                                               y * surf->pitch)[x];
    };
    const Turned turned(p);
    std::vector<Turned> turned_masks;
    for (const Shape& m : masks) turned_masks.emplace_back(m.p);
    for (int y = y_begin; y < y_end; ++y) {
      auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(out->pixels) + y * out->pitch);
      // The columns where the row may meet the quad, two pixels wider than it on either side: the
      // pixels beyond stay clear without being looked at.
      int from = bx0, to = bx0 + w;
      turned.Columns(float(by0 + y) + 0.5f, 2, &from, &to);
      from = std::clamp(from - bx0, 0, w);
      to = std::clamp(to - bx0, from, w);
      std::fill(row, row + from, 0u);
      std::fill(row + to, row + w, 0u);
      for (int x = from; x < to; ++x) {
        const float sx = float(bx0 + x) + 0.5f, sy = float(by0 + y) + 0.5f;
        float u, v;
        turned.Local(sx, sy, &u, &v);
        if (u < 0 || u >= 1 || v < 0 || v >= 1) {
          row[x] = 0;
          continue;
        }
        float cover = 0;
        for (size_t k = 0; k < masks.size(); ++k) {
          const Shape& m = masks[k];
          float mu, mv;
          turned_masks[k].Local(sx, sy, &mu, &mv);
          if (mu < 0 || mu >= 1 || mv < 0 || mv >= 1) continue;
          cover = std::max(cover, m.surface ? float(sample(m.surface, mu, mv) >> 24) / 255.0f : 1.0f);
          if (cover >= 1) break;
        }
        if (!inside) cover = 1 - cover;
        uint32_t texel = art ? SampleSmooth(art, u, v) : 0xFFFFFFFFu;
        float a = float(texel >> 24) / 255.0f * ta * cover;
        row[x] = uint32_t(Byte(a)) << 24 | uint32_t(Byte(float((texel >> 16) & 0xFF) / 255.0f * tr)) << 16 |
                 uint32_t(Byte(float((texel >> 8) & 0xFF) / 255.0f * tg)) << 8 |
                 Byte(float(texel & 0xFF) / 255.0f * tb);
      }
    }
  };
  // Makes the next band of rows of the smooth composite within the frame's budget; once it is whole it
  // becomes the composite shown (true).
  auto smooth_band = [&] {
    if (!comp.smooth) comp.smooth = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!comp.smooth) return false;
    Spend(0);
    const int rows =
        std::min(h - comp.smooth_rows, std::max(kMinBand, int(budget_left_ / (kSmoothCost * size_t(w)))));
    Spend(kSmoothCost * size_t(rows) * size_t(w));
    smooth(comp.smooth, comp.smooth_rows, comp.smooth_rows + rows);
    comp.smooth_rows += rows;
    if (comp.smooth_rows < h) return false;
    if (comp.surface) SDL_FreeSurface(comp.surface);
    comp.surface = std::exchange(comp.smooth, nullptr);
    comp.smooth_rows = 0;
    comp.spans.reset(RowSpans(comp.surface));
    comp.surface->userdata = comp.spans.get();
    comp.serial = 0;
    comp.rough = false;
    comp.made = frame_;
    return true;
  };
  // A composite that changed since the frame before (the drawing moves, turns or zooms) is made by the
  // texel under each pixel, as moving art is drawn; once the drawing holds still it is made smooth.
  const bool changed = (!comp.texture && !comp.surface) || comp.signature != sig;
  // In the window (with a budget) a composite met for the first time is made so too, and smooth a band
  // of rows a frame from the next, so that no frame waits for all of its smooth pixels.
  const bool moving = changed && (!fresh || budget_) && comp.made != frame_;
  const bool settle = !changed && comp.rough && comp.made != frame_;
  if (comp.smooth && comp.signature != sig) {  // a smooth composite begun for another look
    SDL_FreeSurface(comp.smooth);
    comp.smooth = nullptr;
    comp.smooth_rows = 0;
  }
  if ((banded || (budget_ && comp.smooth && comp.signature == sig)) && !comp.surface && !comp.texture) {
    // A drawing that stopped turning just now: its smooth composite is made a band of rows a frame,
    // within the budget, and the caller draws it as while it turned until it is done.
    if (comp.smooth && (comp.signature != sig || comp.smooth->w != w || comp.smooth->h != h)) {
      SDL_FreeSurface(comp.smooth);
      comp.smooth = nullptr;
      comp.smooth_rows = 0;
    }
    comp.signature = sig;
    if (!smooth_band()) return false;
  } else if (settle && budget_ && comp.surface && comp.surface->w == w && comp.surface->h == h) {
    // In the window the smooth composite of a drawing that stopped is made a band of rows a frame,
    // within the frame's budget; the rough one is shown until it is done.
    smooth_band();
  } else if (changed || settle) {
    if (comp.texture) SDL_DestroyTexture(comp.texture);
    if (comp.surface) SDL_FreeSurface(comp.surface);
    if (comp.smooth) SDL_FreeSurface(comp.smooth);
    comp.texture = nullptr;
    comp.surface = nullptr;
    comp.smooth = nullptr;
    comp.smooth_rows = 0;
    comp.spans.reset();
    comp.signature = sig;
    comp.serial = 0;
    comp.made = frame_;
    comp.rough = moving;
    SDL_Surface* out = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!out) return true;
    if (moving) {
      std::vector<engine_sdl::MaskShape> shapes;
      for (const Shape& m : masks)
        shapes.push_back({Quad{m.p.cx, m.p.cy, m.p.w, m.p.h, m.p.angle, m.p.flip_x, m.p.flip_y}, m.surface});
      ComposeMasked(art, Quad{p.cx, p.cy, p.w, p.h, p.angle, p.flip_x, p.flip_y}, Pack(s.color), shapes,
                    inside, out, bx0, by0);
    } else {
      smooth(out, 0, h);
    }
    if (direct_) {
      comp.surface = out;  // blended straight onto the software frame, only where it is not clear
      comp.spans.reset(RowSpans(out));
      out->userdata = comp.spans.get();
      // Met for the first time: its smooth composite is begun at once, and shown in place of the rough
      // one when it fits in what is left of the frame's budget.
      if (fresh && budget_) smooth_band();
    } else {
      comp.texture = SDL_CreateTextureFromSurface(r_, out);
      SDL_FreeSurface(out);
      if (!comp.texture) return true;
      SDL_SetTextureBlendMode(comp.texture, SDL_BLENDMODE_BLEND);
    }
  }
  DrawOp op;
  if (!comp.serial) comp.serial = ++serials_;
  op.look.content = comp.serial;
  op.look.rgba = 0xFFFFFFFFu;
  const SDL_Rect dst{bx0, by0, bx1 - bx0, by1 - by0};
  Put(op.look.src, SDL_Rect{0, 0, dst.w, dst.h});
  Put(op.look.dst, dst);
  op.bounds = dst;
  if (comp.surface) {
    op.look.kind = DrawOp::kBlendOver;
    op.look.src[2] = comp.surface->w;
    op.look.src[3] = comp.surface->h;
    op.bounds.w = comp.surface->w;
    op.bounds.h = comp.surface->h;
    op.bounds = Visible(comp.surface, RectOf(op.look.src), op.bounds);
    op.surface = comp.surface;
  } else {
    op.look.kind = DrawOp::kCopy;
    op.texture = comp.texture;
  }
  Emit(op);
  return true;
}

void Renderer::DrawParticles(const engine::GameObject& o) {
  const engine::ParticleEmitter& e = *o.emitter();
  if (e.particles().empty()) return;
  // Particles live in the plane of their emitter.
  const float z = o.position().z;
  SDL_Texture* dot = e.def.image.empty() ? Dot() : nullptr;
  for (const engine::Particle& q : e.particles()) {
    Placement p;
    float ppu = 0;
    if (!Project({q.position.x, q.position.y, z}, &p.cx, &p.cy, &ppu)) continue;
    p.w = p.h = e.SizeOf(q) * ppu;
    if (p.w < 0.2f) continue;
    SDL_Texture* tex = dot;
    TextureEntry* t = nullptr;
    if (!tex) {
      t = ArtTexture(e.def.image, p.w, p.h, 0, nullptr, false);
      if (!t) return;
      tex = Texture(t);
      if (!tex) return;
    }
    DrawQuad(tex, p, nullptr, Pack(e.ColorOf(q)), nullptr, t);
  }
}

void Renderer::DrawImage(engine::Engine& engine, const engine::UIImage& im) {
  const engine::GameObject& o = im.object();
  float r[4];
  if (!engine.ScreenRectOf(o, r) || !(im.color.a > 0)) return;
  const engine::GameObject* root = engine::Engine::LayoutCanvasOf(o);
  engine::Vec3 s = o.lossy_scale(), rs = root->lossy_scale();
  Placement p;
  p.cx = view_.x + (r[0] + r[2] / 2) * view_.scale;
  p.cy = view_.y + (r[1] + r[3] / 2) * view_.scale;
  p.w = r[2] * view_.scale;
  p.h = r[3] * view_.scale;
  p.angle = o.world_rotation_z() - root->world_rotation_z();
  p.flip_x = (s.x < 0) != (rs.x < 0);
  p.flip_y = (s.y < 0) != (rs.y < 0);
  if (p.w < 0.01f || p.h < 0.01f) return;
  SDL_Texture* tex = White();
  TextureEntry* art = nullptr;
  uint32_t rgba = Pack(im.color);
  if (!im.image.empty()) {
    art = ArtTexture(im.image, p.w, p.h, MemoKey(o, 2), &rgba, false);
    if (!art) return;
    tex = art->texture;
  }
  // The fill is drawn clamped to 0..1 (the tool bars set 1.001 to mean full).
  float f = std::isnan(im.fill_amount) ? 0 : std::clamp(im.fill_amount, 0.0f, 1.0f);
  float frac[4] = {0, 0, 1, 1};
  switch (im.fill_method) {
    case engine::FillMethod::kNone:
      DrawQuad(tex, p, nullptr, rgba, art);
      return;
    case engine::FillMethod::kHorizontal:
      if (im.fill_origin == 1)
        frac[0] = 1 - f;
      else
        frac[2] = f;
      break;
    case engine::FillMethod::kVertical:
      if (im.fill_origin == 1)
        frac[3] = f;  // from the top
      else
        frac[1] = 1 - f;  // from the bottom
      break;
    case engine::FillMethod::kRadial360:
      if (art) tex = Texture(art);
      if (tex) DrawRadial(tex, p, f, im.fill_origin, rgba, art);
      return;
  }
  if (f <= 0) return;
  if (art && !(tex = Texture(art))) return;  // a filled bar: the renderer's own copy
  DrawQuad(tex, p, f >= 1 ? nullptr : frac, rgba, nullptr, art);
}

void Renderer::DrawRadial(SDL_Texture* tex, const Placement& p, float amount, int origin, uint32_t rgba,
                          TextureEntry* source) {
  if (amount <= 0 || (rgba & 0xFF) == 0) return;
  if (amount >= 1) {
    DrawQuad(tex, p, nullptr, rgba, nullptr, source);
    return;
  }
  DrawOp op;
  op.look.kind = DrawOp::kRadial;
  op.look.content = source ? Serial(source) : tex == white_ ? 1 : ++serials_;
  op.look.rgba = rgba;
  op.look.fdst[0] = p.cx, op.look.fdst[1] = p.cy, op.look.fdst[2] = p.w, op.look.fdst[3] = p.h;
  op.look.angle = p.angle;
  op.look.flip = (p.flip_x ? 1 : 0) | (p.flip_y ? 2 : 0);
  op.look.amount = amount;
  op.look.origin = origin;
  op.texture = tex;
  op.whole_only = true;
  const float rad = engine::DegToRad(p.angle), cs = std::fabs(std::cos(rad)), sn = std::fabs(std::sin(rad));
  const float hw = (p.w * cs + p.h * sn) / 2, hh = (p.w * sn + p.h * cs) / 2;
  op.bounds = Around(p.cx - hw, p.cy - hh, p.cx + hw, p.cy + hh, 3);
  Emit(op);
}

void Renderer::RunRadial(const DrawOp& op) {
  const DrawOp::Look& l = op.look;
  SDL_Texture* tex = op.texture;
  const float amount = l.amount;
  const int origin = l.origin;
  const uint32_t rgba = l.rgba;
  Placement p;
  p.cx = l.fdst[0], p.cy = l.fdst[1], p.w = l.fdst[2], p.h = l.fdst[3];
  p.angle = l.angle;
  p.flip_x = (l.flip & 1) != 0;
  p.flip_y = (l.flip & 2) != 0;
  // A pie swept clockwise from the origin side (0 bottom, 1 right, 2 top, 3 left), cut by the rectangle.
  const float hw = p.w / 2, hh = p.h / 2;
  const float start = std::array<float, 4>{-90, 0, 90, 180}[size_t(std::clamp(origin, 0, 3))];
  const float sweep = amount * 360;
  std::vector<float> angles{start, start - sweep};
  const float corner = std::atan2(hh, hw) * 57.29578f;
  for (float c : {corner, 180 - corner, 180 + corner, 360 - corner}) {
    // Every corner passed on the way, at its angle along the clockwise sweep.
    for (float k : {-720.0f, -360.0f, 0.0f, 360.0f}) {
      float a = c + k;
      if (a < start && a > start - sweep) angles.push_back(a);
    }
  }
  std::sort(angles.begin(), angles.end(), std::greater<float>());
  std::vector<SDL_Vertex> verts;
  SDL_Color col{Uint8(rgba >> 24), Uint8((rgba >> 16) & 0xFF), Uint8((rgba >> 8) & 0xFF), Uint8(rgba & 0xFF)};
  auto vertex = [&](float lx, float ly) {
    SDL_FPoint q = p.Point(lx, ly);
    verts.push_back({q, col, {lx / p.w + 0.5f, 0.5f - ly / p.h}});
  };
  vertex(0, 0);
  for (float a : angles) {
    float rad = engine::DegToRad(a), dx = std::cos(rad), dy = std::sin(rad);
    float t = std::min(std::fabs(dx) > 1e-6f ? hw / std::fabs(dx) : 1e30f,
                       std::fabs(dy) > 1e-6f ? hh / std::fabs(dy) : 1e30f);
    vertex(dx * t, dy * t);
  }
  std::vector<int> idx;
  for (size_t i = 1; i + 1 < verts.size(); ++i) idx.insert(idx.end(), {0, int(i), int(i + 1)});
  SDL_SetTextureColorMod(tex, 255, 255, 255);  // the vertex colour tints
  SDL_SetTextureAlphaMod(tex, 255);
  SDL_RenderGeometry(r_, tex, verts.data(), int(verts.size()), idx.data(), int(idx.size()));
}

void Renderer::DrawText(engine::Engine& engine, const engine::Text& t) {
  const engine::GameObject& o = t.object();
  const engine::GameObject* root = engine::Engine::LayoutCanvasOf(o);
  float r[4];
  if (t.text.empty() || !root || !engine.ScreenRectOf(o, r) || !(t.color.a > 0)) return;
  float rel = std::fabs(o.lossy_scale().y / (root->lossy_scale().y != 0 ? root->lossy_scale().y : 1));
  int px = int(std::lround(t.font_size * engine.CanvasScale(*root->canvas()) * rel * view_.scale));
  if (px < 1) return;
  TextureEntry* e = TextTexture(t.text, std::min(px, 512));
  if (!e) return;
  int tw = 0, th = 0;
  SDL_QueryTexture(e->texture, nullptr, nullptr, &tw, &th);
  Placement p{view_.x + (r[0] + r[2] / 2) * view_.scale,
              view_.y + (r[1] + r[3] / 2) * view_.scale,
              float(tw),
              float(th),
              o.world_rotation_z() - root->world_rotation_z(),
              false,
              false};
  DrawQuad(e->texture, p, nullptr, Pack(t.color), nullptr, e);
}

void Renderer::DrawCaptions(engine::Engine& engine) {
  std::vector<std::string> lines;
  for (engine::GameObject* o : engine.scene()->objects())
    if (o->sound() && !o->sound()->caption.empty() && o->sound()->IsPlaying())
      lines.push_back(o->sound()->caption);
  if (lines.empty()) return;
  const float k = game_.h / 1080;
  const int px = std::max(8, int(std::lround(kCaptionFont * k)));
  float bottom = game_.y + game_.h - kCaptionMargin * k;
  // The newest voice is the last in scene order only by chance; stack them all, first at the bottom.
  for (const std::string& line : lines) {
    TextureEntry* e = TextTexture(line, px);
    if (!e) continue;
    int tw = 0, th = 0;
    SDL_QueryTexture(e->texture, nullptr, nullptr, &tw, &th);
    const float scale = std::min(1.0f, game_.w * 0.9f / float(tw));  // a long line shrinks to fit
    const float w = float(tw) * scale, h = float(th) * scale;
    const int bw = int(std::ceil(w + 2 * kCaptionPadX * k)), bh = int(std::ceil(h + 2 * kCaptionPadY * k));
    auto& box = boxes_[{bw, bh}];
    if (!box.texture) {
      const float rad = std::min(float(bh) / 2, 28 * k);
      SDL_Surface* s = AlphaSurface(bw, bh, [&](float x, float y) {
        float dx = std::max({rad - x, x - (float(bw) - rad), 0.0f});
        float dy = std::max({rad - y, y - (float(bh) - rad), 0.0f});
        return std::clamp(rad - std::hypot(dx, dy) + 0.5f, 0.0f, 1.0f);
      });
      box.texture = MakeTexture(r_, s);
      SDL_FreeSurface(s);
      if (!box.texture) continue;
    }
    box.used = frame_;
    const float cx = game_.x + game_.w / 2, cy = bottom - float(bh) / 2;
    DrawQuad(box.texture, {cx, cy, float(bw), float(bh), 0, false, false}, nullptr, 0x2A1E16DDu, nullptr,
             &box);
    DrawQuad(e->texture, {cx, cy, w, h, 0, false, false}, nullptr, 0xFFFFFFFFu, nullptr, e);
    bottom -= float(bh) + 12 * k;
  }
}

void Renderer::Walk(engine::Engine& engine) {
  engine::Scene* scene = engine.scene();
  // World drawings: sprites and particle emitters by sorting order, then hierarchy order.
  struct WorldItem {
    int order;
    const engine::GameObject* object;
    bool sprite;
  };
  std::vector<WorldItem> world;
  scene->VisitInOrder([&](engine::GameObject& o) {
    if (!o.active_in_hierarchy()) return;
    if (o.sprite() && o.sprite()->enabled) world.push_back({o.sprite()->sorting_order, &o, true});
    if (o.emitter()) world.push_back({o.emitter()->def.sorting_order, &o, false});
  });
  std::stable_sort(world.begin(), world.end(),
                   [](const WorldItem& a, const WorldItem& b) { return a.order < b.order; });
  for (const WorldItem& it : world) {
    if (it.sprite)
      DrawSprite(engine, *it.object->sprite());
    else
      DrawParticles(*it.object);
  }

  // Screen canvases over every sprite, layer by layer as they are hit-tested, each in hierarchy order.
  for (engine::GameObject* layer : engine.CanvasLayers()) {
    engine::Engine::VisitLayer(*layer, [&](engine::GameObject& o) {
      if (o.image() && o.image()->enabled) DrawImage(engine, *o.image());
      if (o.text() && o.text()->enabled) DrawText(engine, *o.text());
    });
  }
  if (captions_) DrawCaptions(engine);
}

bool Renderer::DrawChanged(engine::Engine& engine, const SDL_Rect& view, uint32_t bg) {
  // The walk decides every drawing's size and raster as a whole frame's would; its draws are kept and
  // done afterwards, where they overlap what changed. A walk that rasterised art is undone (the sizes
  // and turns it remembered put back) and walked again, as the cache may have let go of a raster an
  // earlier draw of it holds; when that one rasterises too, the frame is drawn whole.
  clip_ = {view.x, view.y, view.w, view.h};
  for (int walks = 0;; ++walks) {
    memo_saved_ = memo_;
    turns_saved_ = turns_;
    const uint64_t made = rasterisations_;
    deferred_ = true;
    Walk(engine);
    deferred_ = false;
    if (rasterisations_ == made) break;
    memo_.swap(memo_saved_);
    turns_.swap(turns_saved_);
    ops_.clear();
    if (walks == 1) return false;
  }
  if (!FindDamage(ops_before_, ops_, view, &changed_, kDamageGrid)) {
    changed_.assign(1, view);
    underlays_.Clear();
  }
  for (const SDL_Rect& r : changed_) {
    // The background, then every draw that overlaps the rectangle, cut to it; what the rectangle held
    // under its first draws in the frame before, while they stay the same, is put back instead.
    rect_ops_.clear();
    for (const DrawOp& op : ops_)
      if (SDL_HasIntersection(&op.bounds, &r)) rect_ops_.push_back(&op);
    SDL_RenderSetClipRect(r_, &r);
    SDL_RenderFlush(r_);
    clip_ = {r.x, r.y, r.w, r.h};
    size_t keep_at = 0;
    const size_t held = underlays_.Begin(direct_, r, rect_ops_, &keep_at);
    if (!held) {
      SDL_SetRenderDrawBlendMode(r_, SDL_BLENDMODE_NONE);
      SDL_SetRenderDrawColor(r_, bg >> 24, (bg >> 16) & 0xFF, (bg >> 8) & 0xFF, 255);
      SDL_RenderFillRect(r_, &r);
      SDL_SetRenderDrawBlendMode(r_, SDL_BLENDMODE_BLEND);
    }
    for (size_t i = held; i <= rect_ops_.size(); ++i) {
      if (i == keep_at) {
        SDL_RenderFlush(r_);  // what the renderer has queued is in the pixels kept
        underlays_.Keep(direct_);
      }
      if (i < rect_ops_.size()) Run(*rect_ops_[i]);
    }
  }
  underlays_.EndFrame();
  return true;
}

void Renderer::Draw(engine::Engine& engine) {
  ++frame_;
  Collect();  // the rasters the workers made since, each a new entry, before anything is recorded
  int ow = 0, oh = 0;
  SDL_GetRendererOutputSize(r_, &ow, &oh);
  out_w_ = ow;
  out_h_ = oh;
  auto screen = engine.platform().screen_size();
  view_ = Letterbox(ow, oh, screen.width, screen.height);
  const engine::Engine::ScreenArea g = engine.game_view();
  game_ = {view_.scale, view_.x + g.x * view_.scale, view_.y + g.y * view_.scale, g.w * view_.scale,
           g.h * view_.scale};
  SetCamera(engine);

  engine::Scene* scene = engine.scene();
  engine::GameObject* cam = scene ? engine.main_camera() : nullptr;
  SDL_Rect clip{int(std::lround(game_.x)), int(std::lround(game_.y)), int(std::lround(game_.w)),
                int(std::lround(game_.h))};
  uint32_t bg = cam ? Pack(cam->camera()->background) : 0x000000FFu;

  // What the whole frame depends on beyond its draws: while it stays, only what the draws changed is
  // drawn again.
  const float look[] = {float(ow),
                        float(oh),
                        view_.scale,
                        view_.x,
                        view_.y,
                        view_.w,
                        view_.h,
                        game_.x,
                        game_.y,
                        game_.w,
                        game_.h,
                        float(proj_.camera),
                        float(proj_.ortho),
                        proj_.eye.x,
                        proj_.eye.y,
                        proj_.eye.z,
                        proj_.ortho_size,
                        proj_.tan_half,
                        proj_.gx,
                        proj_.gy,
                        proj_.sw,
                        proj_.sh,
                        float(bg >> 8),
                        float(bg & 0xFF),
                        float(scene ? scene->serial() : 0),
                        float(reinterpret_cast<uintptr_t>(direct_) & 0xFFFFFF),
                        float(reinterpret_cast<uintptr_t>(direct_) >> 24 & 0xFFFFFF)};
  const bool same_frame = frame_look_.size() == std::size(look) &&
                          std::equal(std::begin(look), std::end(look), frame_look_.begin());
  const bool partial = partial_ && direct_ && scene && !invalid_ && same_frame;
  frame_look_.assign(std::begin(look), std::end(look));
  invalid_ = false;
  std::swap(ops_, ops_before_);
  ops_.clear();
  changed_.clear();
  view_clip_ = clip;
  if (partial && DrawChanged(engine, clip, bg)) {
    SDL_RenderSetClipRect(r_, nullptr);
    SDL_RenderFlush(r_);
    Evict();
    return;
  }

  changed_.push_back({0, 0, ow, oh});
  underlays_.Clear();
  SDL_RenderSetClipRect(r_, nullptr);
  SDL_SetRenderDrawBlendMode(r_, SDL_BLENDMODE_NONE);
  // Black bars around the view; the camera's background inside it (one pass when there are no bars).
  const bool bars = clip.x > 0 || clip.y > 0 || clip.w < ow || clip.h < oh;
  SDL_SetRenderDrawColor(r_, bars ? 0 : bg >> 24, bars ? 0 : (bg >> 16) & 0xFF, bars ? 0 : (bg >> 8) & 0xFF,
                         255);
  SDL_RenderClear(r_);
  if (!scene) return;
  SDL_RenderSetClipRect(r_, &clip);
  clip_ = {clip.x, clip.y, clip.w, clip.h};
  if (bars) {
    SDL_SetRenderDrawColor(r_, bg >> 24, (bg >> 16) & 0xFF, (bg >> 8) & 0xFF, 255);
    SDL_RenderFillRect(r_, &clip);
  }
  SDL_SetRenderDrawBlendMode(r_, SDL_BLENDMODE_BLEND);
  Walk(engine);
  SDL_RenderSetClipRect(r_, nullptr);
  SDL_RenderFlush(r_);
  Evict();
}

void Renderer::Evict() {
  // Composites and texts not drawn this frame are cheap to make again; art is kept while it fits.
  for (auto it = composites_.begin(); it != composites_.end();) {
    if (it->second.used != frame_) {
      if (it->second.texture) SDL_DestroyTexture(it->second.texture);
      if (it->second.surface) SDL_FreeSurface(it->second.surface);
      if (it->second.smooth) SDL_FreeSurface(it->second.smooth);
      it = composites_.erase(it);
    } else {
      ++it;
    }
  }
  auto drop_idle = [this](auto& cache, uint64_t idle) {
    for (auto it = cache.begin(); it != cache.end();) {
      if (it->second.used + idle < frame_) {
        SDL_DestroyTexture(it->second.texture);
        it = cache.erase(it);
      } else {
        ++it;
      }
    }
  };
  for (auto it = turns_.begin(); it != turns_.end();)
    it = it->second.frame == frame_ ? std::next(it) : turns_.erase(it);
  for (auto it = memo_.begin(); it != memo_.end();)
    it = it->second.frame == frame_ ? std::next(it) : memo_.erase(it);
  for (auto it = places_.begin(); it != places_.end();)
    it = it->second.frame == frame_ ? std::next(it) : places_.erase(it);
  for (auto it = pending_.begin(); it != pending_.end();) {  // a raster no longer wanted at that size
    if (it->second.used != frame_) {
      SDL_FreeSurface(it->second.surface);
      it = pending_.erase(it);
    } else {
      ++it;
    }
  }
  drop_idle(texts_, 60);
  drop_idle(boxes_, 60);
  for (auto it = textures_.begin(); it != textures_.end();) {
    if (it->second.used + kIdleFrames < frame_) {
      it = LetGo(it);
    } else {
      ++it;
    }
  }
  while (bytes_ > kCacheBudget) {
    auto oldest = textures_.end();
    for (auto it = textures_.begin(); it != textures_.end(); ++it)
      if (it->second.used != frame_ && (oldest == textures_.end() || it->second.used < oldest->second.used))
        oldest = it;
    if (oldest == textures_.end()) break;  // everything is on screen now
    LetGo(oldest);
  }
}

SoftwareTarget::SoftwareTarget(int w, int h) {
  // No alpha in the frame itself: blended copies onto it take SDL's fast path.
  surface_ = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGB888);
  if (!surface_) throw RenderError(std::string("cannot make a drawing surface: ") + SDL_GetError());
  renderer_ = SDL_CreateSoftwareRenderer(surface_);
  if (!renderer_) {
    SDL_FreeSurface(surface_);
    throw RenderError(std::string("cannot make a software renderer: ") + SDL_GetError());
  }
}

SoftwareTarget::~SoftwareTarget() {
  SDL_DestroyRenderer(renderer_);
  SDL_FreeSurface(surface_);
}

uint32_t SoftwareTarget::Pixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= surface_->w || y >= surface_->h) return 0;
  uint32_t argb = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(surface_->pixels) +
                                                    y * surface_->pitch)[x];
  return argb << 8 | 0xFF;  // the frame has no alpha of its own: it is opaque
}

bool SavePng(SDL_Renderer* renderer, const std::string& path, std::string* error) {
  int w = 0, h = 0;
  if (SDL_GetRendererOutputSize(renderer, &w, &h) != 0 || w <= 0 || h <= 0) {
    *error = std::string("cannot read the frame: ") + SDL_GetError();
    return false;
  }
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
  if (!s) {
    *error = SDL_GetError();
    return false;
  }
  bool ok = SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, s->pixels, s->pitch) == 0;
  if (!ok) *error = std::string("cannot read the frame: ") + SDL_GetError();
  if (ok && IMG_SavePNG(s, path.c_str()) != 0) {
    ok = false;
    *error = "cannot write " + path + ": " + IMG_GetError();
  }
  SDL_FreeSurface(s);
  return ok;
}

}  // namespace engine_sdl
