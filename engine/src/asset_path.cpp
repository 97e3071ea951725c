/*
 * Judges a relative asset name by its text alone, without looking at the disk.
 */
#include "engine/asset_path.h"

#include <string_view>

namespace engine {

bool StaysInsideFolder(const std::string& path) {
  if (path.empty() || path[0] == '/' || path.find('\\') != std::string::npos) return false;
  for (char c : path)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return false;
  // No part between slashes is "..".
  const std::string_view p(path);
  for (size_t start = 0; start <= p.size();) {
    const size_t slash = p.find('/', start);
    const size_t end = slash == std::string_view::npos ? p.size() : slash;
    if (p.substr(start, end - start) == "..") return false;
    // With no slash left this becomes size + 1 and ends the loop; "a/.." fails on its second part,
    // "..a" passes.
    start = end + 1;
  }
  return true;
}

}  // namespace engine
