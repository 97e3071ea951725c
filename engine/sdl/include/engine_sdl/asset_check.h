#pragma once
// The check a scene's art and sound files get when the scene is loaded: every sprite, UI image, mask and
// particle image (under assets/sprites) and every sound clip (under assets/sounds) that the scene names
// must be there, and, where the run draws or plays, must rasterise or decode. The first problem is one
// error naming the scene, the object and the file:
//   scene "GamePlay Pinguin": object "Table": sprite "pinguin/table.svg": file not found

#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "engine/scene_file.h"

namespace engine {
class Scene;
}

namespace engine_sdl {

/// A scene names a file that is missing, broken or outside its folder.
class AssetError : public engine::SceneFileError {
 public:
  using engine::SceneFileError::SceneFileError;
};

/// The decode check of one file at `path` (`file` as the scene names it): "" when it rasterises or
/// decodes, else what is wrong. The check itself (SdlDecodeProblem, asset_decode.cpp) lives with the
/// drawing libraries, so that a check of existence alone needs none of them; DecodeProblem reaches it
/// (app/modules/: directly, or in the loaded drawing module).
std::string DecodeProblem(const std::string& path, const std::string& file, bool sound);
std::string SdlDecodeProblem(const std::string& path, const std::string& file, bool sound);

class AssetChecker {
 public:
  enum class Mode {
    kExists,  ///< the files are there (every headless run)
    kDecode,  ///< and they rasterise or decode (the window, and headless runs that draw)
  };
  AssetChecker(std::string assets_dir, Mode mode);
  ~AssetChecker();
  AssetChecker(const AssetChecker&) = delete;
  AssetChecker& operator=(const AssetChecker&) = delete;

  /// Checks every object of `scene`, active or not. Throws AssetError at the first problem.
  void Check(const engine::Scene& scene);

  /// Starts making the decode check of every SVG drawing under assets/sprites ahead, on a thread of
  /// the lowest priority (it runs while the game's own thread waits for its next frame), so that a
  /// scene's load finds the verdicts made. A file not checked yet when a scene names it is checked then,
  /// as without this; the errors are the same. Only in kDecode mode; once.
  void DecodeAhead();
  /// Waits until every verdict ahead is made (for tests).
  void WaitAhead();

 private:
  /// "" when the file is fine, else what is wrong with it. Remembered per file (by folder and name).
  const std::string& Problem(const std::string& folder, const std::string& file, bool sound);

  /// True when the folder listing of `path` (under assets) shows a regular file there; false when it
  /// does not say (the file is then looked at itself). Each folder is listed once per checker.
  bool ListedAsFile(const std::string& path);

  std::string assets_dir_;
  Mode mode_;
  // folder (as in the path, with its '/') -> the names of the regular files in it; none for a folder
  // that could not be listed
  std::unordered_map<std::string, std::unique_ptr<std::unordered_set<std::string>>> listed_;
  std::string folder_key_;                             // the folder being looked up
  std::unordered_map<std::string, std::string> seen_;  // "sprites/a/b.svg" -> its problem
  std::string key_;                                    // the key being looked up, kept for its capacity
  struct Ahead;
  std::unique_ptr<Ahead> ahead_;  // the verdicts made ahead, and their thread
};

}  // namespace engine_sdl
