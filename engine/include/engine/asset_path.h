#pragma once
// The one rule for a file named by a scene (a drawing, a sound, a prefab): a relative path that stays
// inside its folder, so a scene file cannot make the game open files elsewhere.

#include <string>

namespace engine {

/// True for a path that is not empty, not absolute, has no ".." part, no backslash and no control
/// characters.
bool StaysInsideFolder(const std::string& path);

}  // namespace engine
