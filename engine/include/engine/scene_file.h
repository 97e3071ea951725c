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

  /// Files whose documents are made ahead of their loads (`ReadAhead`), in this order; a file already
  /// kept is passed over. Only when documents are kept.
  void ReadAheadFiles(std::vector<std::string> paths);
  /// Goes on making documents ahead, about `bytes` of text this call: a call reads the next file's
  /// text, the calls after it read its document a slice each. The document is kept as one a load made;
  /// a load after it reads the file and compares the text as always, so a file that changed meanwhile
  /// is read anew, and one that cannot be read or is not plainly valid JSON is left to its load, which
  /// says what is wrong. False when nothing is left to make.
  bool ReadAhead(size_t bytes);
  bool reading_ahead() const { return ahead_next_ < ahead_.size() || ahead_reader_ != nullptr; }
  /// True inside ReadAhead on this thread (its text and document are a load's work, done early: the
  /// allocation benchmark counts them apart).
  static bool making_ahead();

 private:
  struct Entry {
    std::string text;
    JsonDocument doc;  // its strings point into `text`
  };
  std::vector<std::string> ahead_;  // files to make documents of ahead
  size_t ahead_next_ = 0;
  std::string ahead_path_;  // the file being made ahead, its text and the reader of its document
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
