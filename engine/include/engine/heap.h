#pragma once
// The C library's heap, made ready once per process for a headless run: its room is made resident at
// once (one system call) and what is freed stays in the heap, so that the first load of each scene
// takes memory already touched instead of a page fault per new page (about 2.5 us each here).

#include <cstddef>

namespace engine {

/// Makes `bytes` of heap resident and keeps freed memory in the heap from now on (blocks under 4 MB come
/// from it, and it is not given back to the system). Does the work once per process (later calls do
/// nothing); nothing under a sanitizer, which has its own heap. Returns the bytes made resident.
size_t PrepareHeap(size_t bytes);

/// The room a headless run of the road needs: about what its scenes and their loads take at most.
inline constexpr size_t kHeadlessHeap = size_t{4} << 20;

}  // namespace engine
