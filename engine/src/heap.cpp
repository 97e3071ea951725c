#include "engine/heap.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#if defined(__linux__) && defined(__GLIBC__)
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>
#endif

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define DENTAL_OWN_HEAP 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define DENTAL_OWN_HEAP 1
#endif
#endif

namespace engine {

namespace {

size_t Prepare(size_t bytes) {
#if defined(__linux__) && defined(__GLIBC__) && !defined(DENTAL_OWN_HEAP)
  // Blocks up to 4 MB (a scene file's text, an arena's block, a physics world) come from the heap, and
  // freed memory stays there: the next scene takes it again, already resident.
  mallopt(M_MMAP_THRESHOLD, 4 << 20);
  mallopt(M_TRIM_THRESHOLD, 256 << 20);
  mallopt(M_TOP_PAD, 1 << 20);
  // The room is taken as blocks of the heap (each under the threshold), made resident together, and
  // freed: they merge into the heap's free top, where the first scenes' objects are made.
  constexpr size_t kBlock = 64 * 1024 - 64;
  std::vector<void*> blocks;
  blocks.reserve(bytes / kBlock + 1);
  uintptr_t lo = UINTPTR_MAX, hi = 0;
  for (size_t made = 0; made < bytes; made += kBlock) {
    void* b = std::malloc(kBlock);
    if (!b) break;
    blocks.push_back(b);
    lo = std::min(lo, reinterpret_cast<uintptr_t>(b));
    hi = std::max(hi, reinterpret_cast<uintptr_t>(b) + kBlock);
  }
  size_t resident = 0;
  if (!blocks.empty()) {
    const auto page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    lo = (lo + page - 1) & ~(page - 1);
    hi &= ~(page - 1);
#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23
#endif
    if (hi > lo) {
      // Faulted in by the kernel in one call; where it cannot (an older system), a write to each page.
      if (madvise(reinterpret_cast<void*>(lo), hi - lo, MADV_POPULATE_WRITE) != 0)
        for (uintptr_t p = lo; p < hi; p += page) {
          volatile char* at = reinterpret_cast<volatile char*>(p);
          *at = *at;  // (a page may start inside the heap's own notes: its byte stays as it is)
        }
      resident = hi - lo;
    }
  }
  for (void* b : blocks) std::free(b);
  return resident;
#else
  (void)bytes;
  return 0;
#endif
}

}  // namespace

size_t PrepareHeap(size_t bytes) {
  static const size_t resident = Prepare(bytes);
  return resident;
}

}  // namespace engine
