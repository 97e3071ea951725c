#pragma once
// Scene files (scenes/*.json): the object tree with its components, behaviours and their field
// bindings, button wiring by operation name, and configured tweens. The loader checks everything and
// reports the first problem as an error naming the file, the object and the field.

#include <memory>
#include <stdexcept>
#include <string>

namespace engine {

class Engine;
class Scene;

/// A scene file that cannot be loaded. what(): `scenes/x.json: object "A/B": field "tag": unknown tag "Q"`.
class SceneFileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

/// Reads the scene file at `path` and builds scene `name` for `engine`, not yet started. Throws
/// SceneFileError on any problem; nothing of a half-built scene survives.
std::unique_ptr<Scene> LoadSceneFile(Engine& engine, const std::string& name, const std::string& path);

/// The same from JSON text; `file` names it in errors.
std::unique_ptr<Scene> LoadSceneText(Engine& engine, const std::string& name, const std::string& text,
                                     const std::string& file);

}  // namespace engine
