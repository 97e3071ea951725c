#pragma once
// Scene files (scenes/*.json): the object tree with its components, behaviours and their field
// bindings, button wiring by operation name, and configured tweens. The loader checks everything and
// reports the first problem as an error naming the file, the object and the field.

#include <memory>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/json_value.h"

namespace engine {

class Engine;
class Scene;

/// A scene file that cannot be loaded. what(): `scenes/x.json: object "A/B": field "tag": unknown tag "Q"`.
class SceneFileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

/// The scene files and prefabs an engine has read, each with its document: a file whose text is the same
/// as when it was read last takes the document made then (reading the text costs a small part of parsing
/// it, and the same text gives the same document), so a scene loaded again is not parsed again.
class SceneDocuments {
 public:
  /// `keep`: documents are kept from one load to the next; else each load's go when it is done.
  explicit SceneDocuments(bool keep = true) : keep_(keep) {}
  /// Room for the text of the file being read (kept from one read to the next).
  std::string& reading() { return reading_; }
  /// The document of `text`, just read from the file at `path`: the one made the last time that file
  /// held this text, else a new one (which takes the text). Throws JsonReadError.
  const JsonDocument& Document(const std::string& path, std::string& text);
  /// A load is done: documents it replaced are freed, and past a bound of text all are forgotten.
  void EndLoad();

  /// Scene files whose documents are made ahead of their loads (`ReadAhead`), in this order, each with
  /// the prefabs it names (read next, as a load finds them: inside the folder of the file that names
  /// them); a file already kept is passed over. Only when documents are kept.
  void ReadAheadFiles(const std::vector<std::string>& paths);
  /// Goes on making documents ahead, about `bytes` of text this call: a call reads the next file's
  /// text, the calls after it read its document a slice each. The document is kept as one a load made;
  /// a load after it reads the file and compares the text as always, so a file that changed meanwhile
  /// is read anew, and one that cannot be read or is not plainly valid JSON is left to its load, which
  /// says what is wrong. False when nothing is left to make.
  bool ReadAhead(size_t bytes);
  /// Whether the document of the file at `path` (as a load names it) is kept.
  bool kept(const std::string& path) const { return by_path_.count(path) != 0; }
  bool reading_ahead() const { return ahead_next_ < ahead_.size() || ahead_reader_ != nullptr; }
  /// True inside ReadAhead on this thread (its text and document are a load's work, done early: the
  /// allocation benchmark counts them apart).
  static bool making_ahead();

 private:
  struct Entry {
    std::string text;
    JsonDocument doc;  // its strings point into `text`
  };
  struct Ahead {
    std::string path;    // as a load names it: the scene file's folder and `shown`
    size_t folder = 0;   // the scene file's folder: path's first `folder` characters
    std::string inside;  // the folder the file's prefab names start from ("" for a scene file)
  };
  void QueuePrefabs(const JsonValue& v, const Ahead& from, size_t& at);
  std::vector<Ahead> ahead_;  // files to make documents of ahead
  size_t ahead_next_ = 0;
  Ahead ahead_file_;  // the file being made ahead, its text and the reader of its document
  std::unique_ptr<Entry> ahead_entry_;
  std::unique_ptr<JsonSliceReader> ahead_reader_;
  std::unordered_map<std::string, std::unique_ptr<Entry>> by_path_;
  std::vector<std::unique_ptr<Entry>> replaced_;  // kept while the load that replaced them may hold them
  std::string reading_;
  size_t bytes_ = 0;  // the text the documents were made from
  bool keep_;
};

/// Reads the scene file at `path` and builds scene `name` for `engine`, not yet started. Throws
/// SceneFileError on any problem; nothing of a half-built scene survives.
std::unique_ptr<Scene> LoadSceneFile(Engine& engine, const std::string& name, const std::string& path);

/// The same from JSON text; `file` names it in errors.
std::unique_ptr<Scene> LoadSceneText(Engine& engine, const std::string& name, const std::string& text,
                                     const std::string& file);

}  // namespace engine
