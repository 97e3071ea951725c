#pragma once
// Slot vectors with a free list, as the scene's objects, scheduled calls and tweens keep them: a freed
// slot is reused, and a generation count in the slot tells a stale handle from a live one.

#include <cstdint>
#include <vector>

namespace engine {

/// The index of a free slot of `items`, reusing one from `free_list` or adding a default one.
template <class T>
uint32_t AcquireSlot(std::vector<T>& items, std::vector<uint32_t>& free_list) {
  if (!free_list.empty()) {
    uint32_t slot = free_list.back();
    free_list.pop_back();
    return slot;
  }
  items.emplace_back();
  return static_cast<uint32_t>(items.size() - 1);
}

}  // namespace engine
