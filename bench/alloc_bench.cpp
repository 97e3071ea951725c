// Heap allocations per frame, counted by this binary's own global operator new, in three plays:
//   the shared workload (workload_scene.h, 2,000 tweens), after 120 frames of warming up, over 600 frames;
//   each treatment room loaded alone and left waiting for a touch, over seconds 10 to 15 after its arrival;
//   the road of four patients with intros played by the autoplay player.
// Only allocations inside Engine::Step are counted, and frames that load a scene are left out (a load
// builds a scene). No trace is written. On the road, the autoplay player's own turns (outside the
// engine's frame) are counted apart, and so are the writes of the preferences inside a frame
// (engine::Prefs::writing(): a new key's room and the file, I/O as a trace write is), and the scene
// documents made ahead of their loads (engine::SceneDocuments::making_ahead(): a load's work, done
// early): they are printed on lines of their own and are not in the figures. The analytics store's writes run
// on its worker.
//
//   alloc_bench
// prints the counts and the figures allocs_per_frame_workload, allocs_per_frame_idle_treatment (the worst
// room) and allocs_per_frame_road.

#include <execinfo.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>

#include "engine/engine.h"
#include "engine/prefs.h"
#include "engine/scene.h"
#include "engine/scene_file.h"
#include "game.h"
#include "road_run.h"
#include "services/analytics.h"
#include "workload_scene.h"

namespace {
// Only the thread that runs the frame counts: the analytics store's and the uploader's workers allocate on
// their own time, not the frame's.
thread_local bool g_counting = false;
long g_allocations = 0;
long g_pref_writes = 0;  // allocations inside a write of the preferences, counted apart
long g_made_ahead = 0;   // allocations of scene documents made ahead of their loads, counted apart
// ALLOC_BENCH_SHOW=N (and ALLOC_BENCH_SKIP=K): the call stacks of N allocations counted (after the first
// K) go to standard error (raw addresses, for addr2line), to find where they come from.
long g_show = 0, g_skip = 0;

// The stacks of the frame being counted, shown once it is known not to load a scene.
constexpr int kKept = 64, kDepth = 24;
void* g_stacks[kKept][kDepth];
int g_depths[kKept];
int g_kept = 0;

void Note() {
  if (!g_counting) return;
  if (engine::Prefs::writing()) {
    ++g_pref_writes;
    return;
  }
  if (engine::SceneDocuments::making_ahead()) {
    ++g_made_ahead;
    return;
  }
  ++g_allocations;
  if (g_show <= 0 || g_kept >= kKept || g_skip-- > 0) return;
  g_depths[g_kept] = backtrace(g_stacks[g_kept], kDepth);
  ++g_kept;
}

// Ends a frame: its stacks go out when it counts (`shown`), else they are dropped.
void EndFrame(bool shown) {
  for (int i = 0; shown && i < g_kept && g_show > 0; ++i, --g_show) {
    backtrace_symbols_fd(g_stacks[i], g_depths[i], STDERR_FILENO);
    (void)!write(STDERR_FILENO, "--\n", 3);
  }
  g_kept = 0;
}

void* Allocate(std::size_t n) {
  Note();
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void* AllocateAligned(std::size_t n, std::align_val_t a) {
  Note();
  const std::size_t align = static_cast<std::size_t>(a);
  const std::size_t rounded = n == 0 ? align : (n + align - 1) / align * align;
  if (void* p = std::aligned_alloc(align, rounded)) return p;
  throw std::bad_alloc();
}

// Counts the allocations of what `fn` does.
template <class F>
long Count(F&& fn) {
  const long before = g_allocations;
  g_counting = true;
  fn();
  g_counting = false;
  return g_allocations - before;
}

struct Tally {
  long allocations = 0, frames = 0;
  double per_frame() const { return frames ? double(allocations) / double(frames) : 0; }
};
}  // namespace

void* operator new(std::size_t n) {
  return Allocate(n);
}
void* operator new[](std::size_t n) {
  return Allocate(n);
}
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
  try {
    return Allocate(n);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept {
  try {
    return Allocate(n);
  } catch (...) {
    return nullptr;
  }
}
void* operator new(std::size_t n, std::align_val_t a) {
  return AllocateAligned(n, a);
}
void* operator new[](std::size_t n, std::align_val_t a) {
  return AllocateAligned(n, a);
}
void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete[](void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
  std::free(p);
}
void operator delete(void* p, std::align_val_t) noexcept {
  std::free(p);
}
void operator delete[](void* p, std::align_val_t) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
  std::free(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept {
  std::free(p);
}

int main() {
  if (const char* show = std::getenv("ALLOC_BENCH_SHOW")) g_show = std::strtol(show, nullptr, 10);
  if (const char* skip = std::getenv("ALLOC_BENCH_SKIP")) g_skip = std::strtol(skip, nullptr, 10);
  // The shared workload.
  Tally workload;
  {
    bench::Workload w(2000);
    long f = 0;
    for (; f < 120; ++f) w.Frame(f);
    for (; f < 720; ++f, ++workload.frames) {
      workload.allocations += Count([&] { w.Frame(f); });
      EndFrame(true);
    }
  }
  std::printf("workload: %ld allocations in %ld frames: %.3f a frame\n", workload.allocations,
              workload.frames, workload.per_frame());

  // Each treatment room waiting for a touch.
  double idle_worst = 0;
  for (const char* scene : {"GamePlay Pinguin", "GamePlay Panda", "GamePlay Piggy", "GamePlay Squirrel"}) {
    const std::unique_ptr<engine::Engine> owned = bench::SceneEngine(scene);
    engine::Engine& engine = *owned;
    Tally idle;
    for (int f = 0; f < 15 * 60; ++f) {
      if (f < 10 * 60) {
        engine.Step(1.0 / 60);
        continue;
      }
      const uint32_t serial = engine.scene()->serial();
      const long n = Count([&] { engine.Step(1.0 / 60); });
      EndFrame(engine.scene()->serial() == serial);
      if (engine.scene()->serial() != serial) {
        std::printf("idle \"%s\": left for \"%s\" after %.2f s\n", scene, engine.scene()->name().c_str(),
                    engine.unscaled_time());
        break;
      }
      idle.allocations += n;
      ++idle.frames;
    }
    std::printf("idle \"%s\": %ld allocations in %ld frames: %.3f a frame\n", scene, idle.allocations,
                idle.frames, idle.per_frame());
    if (idle.per_frame() > idle_worst) idle_worst = idle.per_frame();
  }

  // The road.
  Tally road, player;
  long load_frames = 0;
  const long pref_writes_before = g_pref_writes;
  {
    bench::Road r(4);
    while (true) {
      bool more = false;
      player.allocations += Count([&] { more = r.Tick(); });
      EndFrame(false);  // the player's turns are counted, not shown
      ++player.frames;
      if (!more) break;
      bool loaded = false;
      const long n = Count([&] { loaded = r.Step(); });
      EndFrame(!loaded);
      if (loaded) {
        ++load_frames;
        continue;
      }
      road.allocations += n;
      ++road.frames;
    }
    // The analytics calls' nodes (made with the store; more only when more calls wait than it has).
    if (services::EventStore* store = services::AnalyticsOf(r.engine()).store())
      std::printf("road, the analytics store: %zu nodes made for its calls' queue\n", store->nodes_made());
  }
  std::printf("road: %ld allocations in %ld frames (%ld frames that load left out): %.3f a frame\n",
              road.allocations, road.frames, load_frames, road.per_frame());
  std::printf("road, writes of the preferences inside frames (their I/O, counted apart): %ld allocations\n",
              g_pref_writes - pref_writes_before);
  std::printf(
      "road, scene documents made ahead of their loads (a load's work, counted apart): %ld allocations\n",
      g_made_ahead);
  std::printf("road, the autoplay player's turns: %ld allocations in %ld turns: %.3f a turn\n",
              player.allocations, player.frames, player.per_frame());

  std::printf("FIGURE allocs_per_frame_workload %.3f count\n", workload.per_frame());
  std::printf("FIGURE allocs_per_frame_idle_treatment %.3f count\n", idle_worst);
  std::printf("FIGURE allocs_per_frame_road %.3f count\n", road.per_frame());
  return 0;
}
