#include "engine_sdl/damage.h"

#include <SDL_surface.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#if defined(__unix__) || defined(__APPLE__)
#include <sys/mman.h>
#endif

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
                std::vector<SDL_Rect>* rects, int grid) {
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
  // Merged; then each grown to the grid and to hold whole the whole-only draws it touches, and merged
  // again.
  auto align = [&](SDL_Rect& r) {
    const int x0 = r.x / grid * grid, y0 = r.y / grid * grid;
    const int x1 = (r.x + r.w + grid - 1) / grid * grid, y1 = (r.y + r.h + grid - 1) / grid * grid;
    const SDL_Rect a{x0, y0, x1 - x0, y1 - y0};
    SDL_Rect in;
    if (!SDL_IntersectRect(&a, &view, &in)) return false;
    const bool moved = !SDL_RectEquals(&in, &r);
    r = in;
    return moved;
  };
  for (bool grown = true; grown;) {
    Merge(*rects);
    grown = false;
    if (grid > 1)
      for (SDL_Rect& r : *rects) grown |= align(r);
    if (grown) continue;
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

size_t Underlays::Begin(SDL_Surface* frame, const SDL_Rect& rect, const std::vector<const DrawOp*>& ops,
                        size_t* keep_at) {
  redrew_ = true;
  current_ = nullptr;
  for (Entry& e : entries_)
    if (SDL_RectEquals(&e.rect, &rect)) current_ = &e;
  if (!current_) {
    entries_.emplace_back();
    current_ = &entries_.back();
    current_->rect = rect;
  }
  Entry& e = *current_;
  e.used = true;
  // The draws the rectangle shares, first to last, with the frame it was last redrawn in: those are
  // worth keeping the pixels under.
  size_t same = 0;
  while (same < ops.size() && same < e.last.size() && ops[same]->Same(e.last[same])) ++same;
  e.last.resize(ops.size());
  for (size_t i = 0; i < ops.size(); ++i) {
    e.last[i].look = ops[i]->look;
    e.last[i].bounds = ops[i]->bounds;
  }
  size_t held = 0;
  if (e.held > 0 && e.held <= same) {
    // The frame holds the rectangle as it was drawn last: the kept pixels but where the draws after
    // them went.
    held = e.held;
    const SDL_Rect& d = e.dirty;
    for (int y = d.y; y < d.y + d.h; ++y)
      std::memcpy(static_cast<uint8_t*>(frame->pixels) + y * frame->pitch + d.x * 4,
                  e.pixels.get() + size_t(y - rect.y) * size_t(rect.w) + size_t(d.x - rect.x),
                  size_t(d.w) * 4);
  } else {
    e.held = 0;
  }
  const int64_t area = int64_t(rect.w) * rect.h;
  e.keeping = same;
  *keep_at = same > held && pixels() - (e.pixels ? area : 0) + area <= kMostPixels ? same : ops.size() + 1;
  // Where this frame's draws after the kept pixels go: what the next frame puts back.
  e.dirty = {0, 0, 0, 0};
  for (size_t i = *keep_at <= ops.size() ? *keep_at : held; i < ops.size(); ++i) {
    SDL_Rect in;
    if (!SDL_IntersectRect(&ops[i]->bounds, &rect, &in)) continue;
    if (e.dirty.w > 0)
      SDL_UnionRect(&e.dirty, &in, &e.dirty);
    else
      e.dirty = in;
  }
  return held;
}

void Underlays::Keep(const SDL_Surface* frame) {
  if (!current_) return;
  Entry& e = *current_;
  const SDL_Rect& r = e.rect;
  if (!e.pixels) {
    const size_t bytes = size_t(r.w) * size_t(r.h) * 4;
#if defined(__unix__) || defined(__APPLE__)
    void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) p = nullptr;
#else
    void* p = std::malloc(bytes);
#endif
    if (!p) return;  // nothing kept: the rectangle is drawn whole again
    e.pixels = std::unique_ptr<uint32_t[], Entry::Unmap>(static_cast<uint32_t*>(p), Entry::Unmap{bytes});
  }
  for (int y = 0; y < r.h; ++y)
    std::memcpy(e.pixels.get() + size_t(y) * size_t(r.w),
                static_cast<const uint8_t*>(frame->pixels) + (r.y + y) * frame->pitch + r.x * 4,
                size_t(r.w) * 4);
  e.held = e.keeping;
}

void Underlays::EndFrame() {
  current_ = nullptr;
  if (!redrew_) return;
  redrew_ = false;
  std::erase_if(entries_, [](const Entry& e) { return !e.used; });
  for (Entry& e : entries_) e.used = false;
}

void Underlays::Clear() {
  entries_.clear();
  current_ = nullptr;
  redrew_ = false;
}

int64_t Underlays::pixels() const {
  int64_t n = 0;
  for (const Entry& e : entries_)
    if (e.pixels) n += int64_t(e.rect.w) * e.rect.h;
  return n;
}

void Underlays::Entry::Unmap::operator()(uint32_t* p) const {
#if defined(__unix__) || defined(__APPLE__)
  munmap(p, bytes);
#else
  std::free(p);
#endif
}

}  // namespace engine_sdl
