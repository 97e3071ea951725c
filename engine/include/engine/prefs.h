#pragma once
// The persisted preferences store: string keys to integers or strings, kept in the data directory.
// A key never written reads 0 or "". Every write (outside a Batch, and unless the store writes behind)
// replaces the file at once (temporary file, rename over the old one), so the file holds the new value
// when the write returns; a kill at any moment leaves the old file or the new one. The wait for the disk
// itself (fsync of the file and of its folder, which only a power loss needs) is left to a thread of the
// store's own, so no frame waits for it; several writes close together share one, and the store's end waits
// for the last. A write of the value a key already holds, while the file is still the one the store saved
// last, has nothing to write. A damaged file is kept aside and the store starts empty with one warning.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace engine {

class Trace;

class Prefs {
 public:
  /// Opens the store in `dir` (file "prefs.json"; the folder is made if missing). An empty `dir` keeps
  /// the store in memory only. `warn` receives the one warning about a damaged or unreadable file.
  explicit Prefs(std::string dir = "", std::function<void(const std::string&)> warn = {});
  /// Waits for the disk to hold the last write (see WaitFlushed).
  ~Prefs();
  Prefs(Prefs&&) noexcept;
  Prefs& operator=(Prefs&&) = delete;

  /// Every write is also reported here (kind "pref", fields key and value, and saved: false when the
  /// file could not be written). Not owned.
  void SetTrace(Trace* trace) { trace_ = trace; }

  /// The integer under `key`; 0 if never written or if it holds a string.
  int GetInt(std::string_view key) const;
  /// The string under `key`; "" if never written or if it holds an integer.
  std::string GetString(std::string_view key) const;
  void SetInt(std::string_view key, int value);
  void SetString(std::string_view key, std::string value);
  /// True while this thread is in SetInt or SetString: a write of the preferences (a new key's room, the
  /// file). The allocation benchmark counts what a write allocates apart, as it does a store's I/O.
  static bool writing();

  /// Writes made while a batch is open reach the file together, in one save when the outermost batch
  /// closes (their trace records follow then, in the order of the writes): for several keys set at one
  /// moment. Until then the file does not hold them.
  class Batch {
   public:
    explicit Batch(Prefs& prefs);
    ~Batch();
    Batch(const Batch&) = delete;
    Batch& operator=(const Batch&) = delete;

   private:
    Prefs& prefs_;
  };

  /// From now on a write does not wait for the file at all (the window: on a busy disk even a rename can
  /// hold a frame for tens of milliseconds): each save hands the file's whole text to the store's thread,
  /// which replaces the file (temporary file, rename) at once and flushes it after a pause. The file holds a
  /// write once WaitFlushed returns, and at the store's end. A save that fails there is warned about, once
  /// for a run of failures, at the next write, WaitFlushed or the end; the trace records of the writes
  /// cannot say it (they are made before the file is written).
  void WriteBehind() { write_behind_ = true; }

  /// Waits until the disk holds every write made so far (the flush a power loss needs). False when a flush
  /// (or, writing behind, a save) failed since the last call; that failure is also warned about once, here
  /// or at the next write.
  bool WaitFlushed();

  /// Where the store lives ("" in memory).
  const std::string& file() const { return file_; }
  /// Where a damaged file was set aside at opening, or "".
  const std::string& set_aside() const { return set_aside_; }

 private:
  void Load();
  bool Save();  ///< false when the file could not be written
  /// True when the file is still the one the last save wrote (so it holds every value as it is now).
  bool FileAsSaved() const;
  /// After a key took its value (`same`: the value it held): saves, or leaves it to the open batch.
  void Wrote(std::string_view key, bool same);
  using Value = std::variant<int, std::string>;
  /// The trace record of a write of `key`.
  void Traced(std::string_view key, const Value& value, bool saved);
  /// Warns about a flush (or, writing behind, a save) that failed since the last look; false if one did.
  bool ReportFlushProblem();
  /// Takes a save's outcome (`problem` "" when it was written): a run of failed saves is warned about
  /// once, and a save written ends the run. True when it was written.
  bool SaveOutcome(const std::string& problem);
  class Flusher;
  std::string dir_;
  std::string file_;
  std::string set_aside_;
  std::function<void(const std::string&)> warn_;
  Trace* trace_ = nullptr;
  bool save_failure_reported_ = false;  ///< a full disk warns once, not on every toggle
  bool write_behind_ = false;           ///< see WriteBehind
  /// The file as the last save left it (each save makes a new one): its device, inode, size and change
  /// time; none when the last save failed or the file could not be looked at after it.
  struct FileId {
    uint64_t dev = 0, ino = 0, size = 0;
    int64_t ctime_s = 0, ctime_ns = 0;
    friend bool operator==(const FileId&, const FileId&) = default;
    /// The file at `path` now; none when it cannot be looked at.
    static std::optional<FileId> Of(const std::string& path);
  };
  std::optional<FileId> saved_file_;
  std::map<std::string, Value, std::less<>> values_;
  std::unique_ptr<Flusher> flusher_;  ///< made at the first save
  struct Unsaved {
    std::string key;
    Value value;
    bool nothing_to_write;
  };
  int batch_depth_ = 0;
  std::vector<Unsaved> batch_;  ///< the open batch's writes, in order
  bool batch_save_ = false;     ///< one of them has something to write
};

}  // namespace engine
