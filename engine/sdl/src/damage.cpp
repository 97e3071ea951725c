#include "engine_sdl/damage.h"

#include <algorithm>

namespace engine_sdl {

namespace {

// How far ahead the pairing of two frames' draws looks for a draw that came or went.
constexpr size_t kLookAhead = 4;
// Beyond this many changed places the frame takes their bounding rectangle.
constexpr size_t kMostPlaces = 64;
// Two rectangles are drawn as one when that redraws at most this many pixels more than both.
constexpr int64_t kMergeSlack = 4096;
// Above this share of the view changed, the whole view is drawn.
constexpr double kMostShare = 0.5;

int64_t Area(const SDL_Rect& r) {
  return int64_t(r.w) * int64_t(r.h);
}

SDL_Rect Union(const SDL_Rect& a, const SDL_Rect& b) {
  SDL_Rect u;
  SDL_UnionRect(&a, &b, &u);
  return u;
}

// Merges rectangles that overlap or lie close, until none do.
void Merge(std::vector<SDL_Rect>& rects) {
  for (bool merged = true; merged;) {
    merged = false;
    for (size_t i = 0; i < rects.size(); ++i) {
      for (size_t j = i + 1; j < rects.size();) {
        const SDL_Rect u = Union(rects[i], rects[j]);
        if (SDL_HasIntersection(&rects[i], &rects[j]) ||
            Area(u) <= Area(rects[i]) + Area(rects[j]) + kMergeSlack) {
          rects[i] = u;
          rects.erase(rects.begin() + std::ptrdiff_t(j));
          merged = true;
        } else {
          ++j;
        }
      }
    }
  }
}

}  // namespace

bool FindDamage(const std::vector<DrawOp>& before, const std::vector<DrawOp>& now, const SDL_Rect& view,
                std::vector<SDL_Rect>* rects) {
  rects->clear();
  const size_t nb = before.size(), nn = now.size();
  size_t head = 0;
  while (head < nb && head < nn && before[head].Same(now[head])) ++head;
  size_t tail = 0;
  while (tail < nb - head && tail < nn - head && before[nb - 1 - tail].Same(now[nn - 1 - tail])) ++tail;
  auto add = [&](const SDL_Rect& r) {
    SDL_Rect in;
    if (SDL_IntersectRect(&r, &view, &in)) rects->push_back(in);
  };
  // In between, the draws of the two frames are paired in order, a draw that came or went skipped
  // over (looking a few draws ahead); every draw left unpaired, or paired with one that differs, is a
  // changed place. A pixel outside them all gets the same paired draws in the same order.
  size_t i = head, j = head;
  const size_t ib = nb - tail, jn = nn - tail;
  while (i < ib || j < jn) {
    if (i < ib && j < jn && before[i].Same(now[j])) {
      ++i, ++j;
      continue;
    }
    size_t skip_new = 0, skip_old = 0;
    for (size_t k = 1; k <= kLookAhead && !skip_new && !skip_old; ++k) {
      if (i < ib && j + k < jn && before[i].Same(now[j + k]))
        skip_new = k;
      else if (j < jn && i + k < ib && before[i + k].Same(now[j]))
        skip_old = k;
    }
    if (skip_new) {
      for (; skip_new; --skip_new) add(now[j++].bounds);
    } else if (skip_old) {
      for (; skip_old; --skip_old) add(before[i++].bounds);
    } else {
      if (i < ib) add(before[i++].bounds);
      if (j < jn) add(now[j++].bounds);
    }
  }
  if (rects->empty()) return true;
  if (rects->size() > kMostPlaces) {
    SDL_Rect all = rects->front();
    for (const SDL_Rect& r : *rects) all = Union(all, r);
    rects->assign(1, all);
  }
  // Merged; then each grown to hold whole the whole-only draws it touches, and merged again.
  for (bool grown = true; grown;) {
    Merge(*rects);
    grown = false;
    for (const DrawOp& op : now) {
      if (!op.whole_only || op.bounds.w <= 0 || op.bounds.h <= 0) continue;
      for (SDL_Rect& r : *rects) {
        if (!SDL_HasIntersection(&r, &op.bounds)) continue;
        const SDL_Rect u = Union(r, op.bounds);
        if (!SDL_RectEquals(&u, &r)) {
          r = u;
          grown = true;
        }
      }
    }
  }
  int64_t area = 0;
  for (const SDL_Rect& r : *rects) area += Area(r);
  if (double(area) > kMostShare * double(Area(view))) {
    rects->clear();
    return false;
  }
  return true;
}

}  // namespace engine_sdl
