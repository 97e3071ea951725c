#include "engine_sdl/compose.h"

#include <SDL_surface.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

namespace engine_sdl {

namespace {

#if defined(__x86_64__) && defined(__GNUC__)
// Eight pixels at a time with AVX2, where the processor has it: the same arithmetic as the SSE2 loop
// below (so the same pixels), twice as wide. Returns how many pixels of the row it did.
__attribute__((target("avx2"))) __m256i BlendHalf8(__m256i s16, __m256i d16) {
  __m256i a =
      _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(s16, _MM_SHUFFLE(3, 3, 3, 3)), _MM_SHUFFLE(3, 3, 3, 3));
  a = _mm256_add_epi16(a, _mm256_srli_epi16(a, 7));
  return _mm256_srli_epi16(
      _mm256_add_epi16(_mm256_mullo_epi16(s16, a),
                       _mm256_mullo_epi16(d16, _mm256_sub_epi16(_mm256_set1_epi16(256), a))),
      8);
}

__attribute__((target("avx2"))) int BlendRow8(const uint32_t* sp, uint32_t* dp, int n) {
  const __m256i zero = _mm256_setzero_si256(), opaque = _mm256_set1_epi32(255);
  int i = 0;
  for (; i + 8 <= n; i += 8) {
    const __m256i sv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(sp + i));
    const __m256i alpha = _mm256_srli_epi32(sv, 24);
    if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(alpha, zero)) == -1) continue;  // eight clear pixels
    if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(alpha, opaque)) == -1) {        // eight solid ones
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(dp + i), sv);
      continue;
    }
    const __m256i dv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(dp + i));
    const __m256i lo = BlendHalf8(_mm256_unpacklo_epi8(sv, zero), _mm256_unpacklo_epi8(dv, zero));
    const __m256i hi = BlendHalf8(_mm256_unpackhi_epi8(sv, zero), _mm256_unpackhi_epi8(dv, zero));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dp + i), _mm256_packus_epi16(lo, hi));
  }
  return i;
}

bool HaveAvx2() {
  static const bool have = __builtin_cpu_supports("avx2");
  return have;
}
#endif

}  // namespace

void BlendRow(const uint32_t* sp, uint32_t* dp, int n) {
  auto blend1 = [](uint32_t sp, uint32_t dp) {
    uint32_t a = sp >> 24;
    if (a == 0) return dp;
    if (a == 255) return sp;
    a += a >> 7;
    uint32_t rb = ((sp & 0xFF00FFu) * a + (dp & 0xFF00FFu) * (256 - a)) >> 8 & 0xFF00FFu;
    uint32_t g = ((sp & 0xFF00u) * a + (dp & 0xFF00u) * (256 - a)) >> 8 & 0xFF00u;
    return 0xFF000000u | rb | g;
  };
  int i = 0;
#if defined(__x86_64__) && defined(__GNUC__)
  if (HaveAvx2()) i = BlendRow8(sp, dp, n);
#endif
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128(), opaque = _mm_set1_epi32(255), k256 = _mm_set1_epi16(256);
  for (; i + 4 <= n; i += 4) {
    const __m128i sv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(sp + i));
    const __m128i alpha = _mm_srli_epi32(sv, 24);
    if (_mm_movemask_epi8(_mm_cmpeq_epi32(alpha, zero)) == 0xFFFF) continue;  // four clear pixels
    if (_mm_movemask_epi8(_mm_cmpeq_epi32(alpha, opaque)) == 0xFFFF) {        // four solid ones
      _mm_storeu_si128(reinterpret_cast<__m128i*>(dp + i), sv);
      continue;
    }
    const __m128i dv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dp + i));
    auto half = [&](__m128i s16, __m128i d16) {
      __m128i a =
          _mm_shufflehi_epi16(_mm_shufflelo_epi16(s16, _MM_SHUFFLE(3, 3, 3, 3)), _MM_SHUFFLE(3, 3, 3, 3));
      a = _mm_add_epi16(a, _mm_srli_epi16(a, 7));
      return _mm_srli_epi16(
          _mm_add_epi16(_mm_mullo_epi16(s16, a), _mm_mullo_epi16(d16, _mm_sub_epi16(k256, a))), 8);
    };
    const __m128i lo = half(_mm_unpacklo_epi8(sv, zero), _mm_unpacklo_epi8(dv, zero));
    const __m128i hi = half(_mm_unpackhi_epi8(sv, zero), _mm_unpackhi_epi8(dv, zero));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dp + i), _mm_packus_epi16(lo, hi));
  }
#endif
  for (; i < n; ++i) dp[i] = blend1(sp[i], dp[i]);
}

void BlendRowTinted(const uint32_t* sp, uint32_t* dp, int n, uint32_t rgba) {
  // SDL's own blend of a modulated copy, in whole numbers: s = s * mod / 255 (alpha too), the colour
  // then premultiplied, s * a / 255, and d' = s + (255 - a) * d / 255. x / 255 for x up to 255 * 255 is
  // (x + 1 + (x >> 8)) >> 8. A tint of 255 in a channel leaves it as it is, as SDL's skipped step does.
  const uint32_t mr = rgba >> 24, mg = (rgba >> 16) & 0xFF, mb = (rgba >> 8) & 0xFF, ma = rgba & 0xFF;
  auto div255 = [](uint32_t x) { return (x + 1 + (x >> 8)) >> 8; };
  auto blend1 = [&](uint32_t s, uint32_t d) {
    if ((s >> 24) == 0) return d;
    const uint32_t a = div255((s >> 24) * ma);
    const uint32_t r = div255(div255(((s >> 16) & 0xFF) * mr) * a) + div255((255 - a) * ((d >> 16) & 0xFF));
    const uint32_t g = div255(div255(((s >> 8) & 0xFF) * mg) * a) + div255((255 - a) * ((d >> 8) & 0xFF));
    const uint32_t b = div255(div255((s & 0xFF) * mb) * a) + div255((255 - a) * (d & 0xFF));
    return r << 16 | g << 8 | b;
  };
  int i = 0;
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128(), one = _mm_set1_epi16(1), k255 = _mm_set1_epi16(255);
  const __m128i mod =
      _mm_set_epi16(short(ma), short(mr), short(mg), short(mb), short(ma), short(mr), short(mg), short(mb));
  const __m128i low = _mm_set1_epi32(0x00FFFFFF);
  auto div = [&](__m128i x) {
    return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(x, one), _mm_srli_epi16(x, 8)), 8);
  };
  auto half = [&](__m128i s16, __m128i d16) {
    const __m128i m = div(_mm_mullo_epi16(s16, mod));
    const __m128i a =
        _mm_shufflehi_epi16(_mm_shufflelo_epi16(m, _MM_SHUFFLE(3, 3, 3, 3)), _MM_SHUFFLE(3, 3, 3, 3));
    return _mm_add_epi16(div(_mm_mullo_epi16(m, a)), div(_mm_mullo_epi16(d16, _mm_sub_epi16(k255, a))));
  };
  for (; i + 4 <= n; i += 4) {
    const __m128i sv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(sp + i));
    if (_mm_movemask_epi8(_mm_cmpeq_epi32(_mm_srli_epi32(sv, 24), zero)) == 0xFFFF) continue;  // all clear
    const __m128i dv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dp + i));
    const __m128i lo = half(_mm_unpacklo_epi8(sv, zero), _mm_unpacklo_epi8(dv, zero));
    const __m128i hi = half(_mm_unpackhi_epi8(sv, zero), _mm_unpackhi_epi8(dv, zero));
    // A wholly clear texel leaves the frame's pixel whole (its unused top byte too), as the loop below.
    const __m128i out = _mm_and_si128(_mm_packus_epi16(lo, hi), low);
    const __m128i clear = _mm_cmpeq_epi32(_mm_srli_epi32(sv, 24), zero);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dp + i),
                     _mm_or_si128(_mm_and_si128(clear, dv), _mm_andnot_si128(clear, out)));
  }
#endif
  for (; i < n; ++i) dp[i] = blend1(sp[i], dp[i]);
}

namespace {

// Texel coordinates in fixed point: this many bits below the texel.
constexpr int kFraction = 24;
constexpr double kOne = double(int64_t(1) << kFraction);

int64_t FloorDiv(int64_t a, int64_t n) {  // n > 0
  const int64_t q = a / n;
  return (a % n != 0 && a < 0) ? q - 1 : q;
}
int64_t CeilDiv(int64_t a, int64_t n) {  // n > 0
  return -FloorDiv(-a, n);
}

// The columns x (a half-open range) where a + x * d lies in 0 .. limit - 1.
void Inside(int64_t a, int64_t d, int64_t limit, int64_t* lo, int64_t* hi) {
  if (d == 0) {
    if (a < 0 || a >= limit) *lo = *hi = 0;
    return;
  }
  if (d > 0) {
    *lo = std::max(*lo, CeilDiv(-a, d));
    *hi = std::min(*hi, CeilDiv(limit - a, d));
  } else {
    *lo = std::max(*lo, FloorDiv(a - limit, -d) + 1);
    *hi = std::min(*hi, FloorDiv(a, -d) + 1);
  }
}

// c * t / 255, rounded, for c and t in 0..255.
inline uint32_t Mul255(uint32_t c, uint32_t t) {
  const uint32_t v = c * t + 127;
  return (v + 1 + (v >> 8)) >> 8;
}

// Multiplies a row of straight-alpha ARGB texels by the tint (each channel by its own, 0..255).
void TintRow(uint32_t* p, int n, uint32_t tr, uint32_t tg, uint32_t tb, uint32_t ta) {
  for (int i = 0; i < n; ++i) {
    const uint32_t c = p[i];
    const uint32_t a = Mul255(c >> 24, ta);
    p[i] = a == 0 ? 0
                  : a << 24 | Mul255(c >> 16 & 0xFF, tr) << 16 | Mul255(c >> 8 & 0xFF, tg) << 8 |
                        Mul255(c & 0xFF, tb);
  }
}

// Output pixels mapped onto the texels of a part `pw` x `ph` of art drawn over a quad: an output
// pixel's centre (px, py) in the quad's own space (centre origin, y up), mirrored, and so in texels:
// tx = kx * (dx * c + dy * s) + pw / 2, ty = -ky * (dy * c - dx * s) + ph / 2 with dx = px - cx,
// dy = cy - py. Along a row both step by a constant, in fixed point from column 0, so what a pixel
// maps to depends on the pixel alone.
struct Mapping {
  double c = 1, s = 0, kx = 0, ky = 0, cx = 0, cy = 0, pw = 0, ph = 0;
  double ex = 0, ey = 0;  ///< half the extent of the turned quad on x and y
  int64_t dtx = 0, dty = 0, limit_x = 0, limit_y = 0;

  /// False when nothing of the quad can show.
  bool Set(const Quad& q, int part_w, int part_h) {
    if (part_w <= 0 || part_h <= 0 || !(q.w > 0 && q.h > 0)) return false;
    if (!std::isfinite(q.cx) || !std::isfinite(q.cy) || !std::isfinite(q.w) || !std::isfinite(q.h) ||
        !std::isfinite(q.angle))
      return false;
    const double rad = double(q.angle) * (3.14159265358979323846 / 180);
    c = q.angle == 0 ? 1 : std::cos(rad);
    s = q.angle == 0 ? 0 : std::sin(rad);
    kx = double(part_w) / double(q.w) * (q.flip_x ? -1 : 1);
    ky = double(part_h) / double(q.h) * (q.flip_y ? -1 : 1);
    if (std::fabs(kx) > 1e6 || std::fabs(ky) > 1e6) return false;  // far below a pixel
    cx = q.cx, cy = q.cy, pw = part_w, ph = part_h;
    const double hw = double(q.w) / 2, hh = double(q.h) / 2;
    ex = std::fabs(hw * c) + std::fabs(hh * s);
    ey = std::fabs(hw * s) + std::fabs(hh * c);
    dtx = std::llround(kx * c * kOne);
    dty = std::llround(ky * s * kOne);
    limit_x = int64_t(part_w) << kFraction;
    limit_y = int64_t(part_h) << kFraction;
    return true;
  }
  /// The texels at column 0 of row y; false when the row lies so far off that none is on screen.
  bool Row(int y, int64_t* ax, int64_t* ay) const {
    const double dx0 = 0.5 - cx, dy = cy - (double(y) + 0.5);
    const double vx = kx * (dx0 * c + dy * s) + pw / 2, vy = -ky * (dy * c - dx0 * s) + ph / 2;
    if (!(std::fabs(vx) < 1e11 && std::fabs(vy) < 1e11)) return false;
    *ax = std::llround(vx * kOne);
    *ay = std::llround(vy * kOne);
    return true;
  }
  /// Cuts the columns lo .. hi of a row starting at ax, ay to those inside the part.
  void Span(int64_t ax, int64_t ay, int64_t* lo, int64_t* hi) const {
    Inside(ax, dtx, limit_x, lo, hi);
    Inside(ay, dty, limit_y, lo, hi);
  }
  /// The output rectangle the quad may touch, inside `clip` and the output's w x h; false when empty.
  bool Bounds(SDL_Rect clip, int w, int h, int* x0, int* x1, int* y0, int* y1) const {
    const double fx0 = std::max(double(std::max(clip.x, 0)), std::floor(cx - ex) - 1);
    const double fx1 = std::min(double(std::min(clip.x + clip.w, w)), std::ceil(cx + ex) + 1);
    const double fy0 = std::max(double(std::max(clip.y, 0)), std::floor(cy - ey) - 1);
    const double fy1 = std::min(double(std::min(clip.y + clip.h, h)), std::ceil(cy + ey) + 1);
    if (!(fx1 > fx0 && fy1 > fy0)) return false;
    *x0 = int(fx0), *x1 = int(fx1), *y0 = int(fy0), *y1 = int(fy1);
    return true;
  }
};

inline const uint32_t* Texel(const SDL_Surface* s, int64_t tx, int64_t ty) {
  return reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(s->pixels) +
                                           int(ty >> kFraction) * s->pitch) +
         int(tx >> kFraction);
}

}  // namespace

void BlendQuad(const SDL_Surface* src, SDL_Rect part, const Quad& q, uint32_t rgba, SDL_Surface* dst,
               SDL_Rect clip, std::vector<uint32_t>* scratch) {
  const uint32_t ta = rgba & 0xFF;
  Mapping m;
  int x0, x1, y0, y1;
  if (ta == 0 || !m.Set(q, part.w, part.h) || !m.Bounds(clip, dst->w, dst->h, &x0, &x1, &y0, &y1)) return;
  const bool tinted = rgba != 0xFFFFFFFFu;
  const uint32_t tr = rgba >> 24, tg = rgba >> 16 & 0xFF, tb = rgba >> 8 & 0xFF;
  scratch->resize(size_t(x1 - x0));
  uint32_t* row = scratch->data();
  const auto* base = static_cast<const uint8_t*>(src->pixels) + part.y * src->pitch + part.x * 4;
  for (int y = y0; y < y1; ++y) {
    int64_t ax, ay, lo = x0, hi = x1;
    if (!m.Row(y, &ax, &ay)) continue;
    m.Span(ax, ay, &lo, &hi);
    if (hi <= lo) continue;
    const int n = int(hi - lo);
    int64_t tx = ax + lo * m.dtx, ty = ay + lo * m.dty;
    if (m.dty == 0) {  // upright: the whole row from one row of texels
      const auto* sp = reinterpret_cast<const uint32_t*>(base + int(ty >> kFraction) * src->pitch);
      for (int i = 0; i < n; ++i, tx += m.dtx) row[i] = sp[tx >> kFraction];
    } else {
      for (int i = 0; i < n; ++i, tx += m.dtx, ty += m.dty)
        row[i] = reinterpret_cast<const uint32_t*>(base + int(ty >> kFraction) * src->pitch)[tx >> kFraction];
    }
    if (tinted) TintRow(row, n, tr, tg, tb, ta);
    BlendRow(row, reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(dst->pixels) + y * dst->pitch) + lo, n);
  }
}

void ComposeMasked(const SDL_Surface* art, const Quad& q, uint32_t rgba, const std::vector<MaskShape>& masks,
                   bool inside, SDL_Surface* out, int ox, int oy) {
  for (int y = 0; y < out->h; ++y)
    std::fill_n(reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(out->pixels) + y * out->pitch), out->w, 0u);
  Mapping m;
  const int aw = art ? art->w : 1, ah = art ? art->h : 1;
  if (!m.Set(q, aw, ah)) return;
  std::vector<Mapping> shapes(masks.size());
  for (size_t k = 0; k < masks.size(); ++k)
    if (!shapes[k].Set(masks[k].q, masks[k].alpha ? masks[k].alpha->w : 1,
                       masks[k].alpha ? masks[k].alpha->h : 1))
      shapes[k].limit_x = 0;  // covers nothing
  const uint32_t tr = rgba >> 24, tg = rgba >> 16 & 0xFF, tb = rgba >> 8 & 0xFF, ta = rgba & 0xFF;
  std::vector<int64_t> starts(masks.size() * 2);
  for (int y = 0; y < out->h; ++y) {
    int64_t ax, ay, lo = ox, hi = int64_t(ox) + out->w;
    if (!m.Row(oy + y, &ax, &ay)) continue;
    m.Span(ax, ay, &lo, &hi);
    if (hi <= lo) continue;
    for (size_t k = 0; k < shapes.size(); ++k)
      if (!shapes[k].Row(oy + y, &starts[2 * k], &starts[2 * k + 1])) starts[2 * k] = INT64_MIN / 4;
    auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(out->pixels) + y * out->pitch);
    for (int64_t x = lo; x < hi; ++x) {
      uint32_t cover = 0;
      for (size_t k = 0; k < shapes.size() && cover < 255; ++k) {
        const Mapping& sm = shapes[k];
        if (starts[2 * k] == INT64_MIN / 4) continue;
        const int64_t mx = starts[2 * k] + x * sm.dtx, my = starts[2 * k + 1] + x * sm.dty;
        if (mx < 0 || mx >= sm.limit_x || my < 0 || my >= sm.limit_y) continue;
        cover = std::max(cover, masks[k].alpha ? *Texel(masks[k].alpha, mx, my) >> 24 : 255u);
      }
      if (!inside) cover = 255 - cover;
      if (cover == 0) continue;
      const uint32_t t = art ? *Texel(art, ax + x * m.dtx, ay + x * m.dty) : 0xFFFFFFFFu;
      const uint32_t a = Mul255(Mul255(t >> 24, ta), cover);
      if (a == 0) continue;
      row[x - ox] =
          a << 24 | Mul255(t >> 16 & 0xFF, tr) << 16 | Mul255(t >> 8 & 0xFF, tg) << 8 | Mul255(t & 0xFF, tb);
    }
  }
}

}  // namespace engine_sdl
