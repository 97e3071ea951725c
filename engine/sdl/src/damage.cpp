#include "engine_sdl/damage.h"

#include <algorithm>

namespace engine_sdl {

namespace {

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
  const size_t mb = nb - head - tail, mn = nn - head - tail;
  if (mb == mn) {
    // The same number of draws in between: only those that differ, in their old and new places.
    for (size_t i = head; i < head + mb; ++i) {
      if (before[i].Same(now[i])) continue;
      add(before[i].bounds);
      add(now[i].bounds);
    }
  } else {
    // Draws came or went: everything in between, old and new.
    for (size_t i = head; i < head + mb; ++i) add(before[i].bounds);
    for (size_t i = head; i < head + mn; ++i) add(now[i].bounds);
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
