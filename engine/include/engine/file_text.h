#pragma once
// Reading a whole file the game was given (a scene, a prefab, a script, the settings), with one clear
// reason when it cannot be read: it is missing, a folder, unreadable, or larger than such a file can be.

#include <cstddef>
#include <string>

namespace engine {

/// The largest scene, prefab, script or settings file read: far above any real one.
inline constexpr size_t kMaxInputFileBytes = 16u << 20;

/// Puts the whole of `path` in `text`. False with `why` ("it is a folder", "No such file or directory",
/// "larger than 16 MB") otherwise.
bool ReadFileText(const std::string& path, std::string* text, std::string* why,
                  size_t max_bytes = kMaxInputFileBytes);

}  // namespace engine
