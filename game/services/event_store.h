#pragma once
// The analytics event store: one SQLite file in the data directory (or a database in memory when the
// run keeps no files), one row per analytics call with its service, kind, name, parameters, the
// session and the moment. The main thread only queues a call (well under a microsecond); a worker
// thread opens the file and, every few milliseconds, writes what was queued in one transaction, in WAL
// mode, so a crash or a kill loses at most the calls being written. Rows stay until the uploader marks
// them sent.

#include <sqlite3.h>

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace services {

/// A parameter of a call as it is handed over: its name (text that lives for the run, as a literal
/// does) and a text or a number. The store copies the text; nothing else is kept.
struct Param {
  Param(const char* n, std::string_view t) : name(n), text(t), is_text(true) {}
  Param(const char* n, const char* t) : Param(n, std::string_view(t)) {}
  Param(const char* n, double v) : name(n), number(v) {}
  const char* name;
  std::string_view text;
  double number = 0;
  bool is_text = false;
};

/// A stored row, as the uploader and the report read it.
struct StoredEvent {
  int64_t id = 0;
  std::string session;
  std::string service, kind, name;
  std::string params;  ///< JSON: an array of [name, value] pairs, in call order
  double at = 0;
  double run_time = 0;
  bool sent = false;
};

class EventStore {
 public:
  enum class Status { kOpening, kOpen, kFailed };
  using Warn = std::function<void(const std::string&)>;

  /// Starts the worker, which opens (or creates) `path`; "" keeps the rows in memory. A damaged file is
  /// set aside (`.damaged`, `.damaged.1`, ...) and a new one started; a file another program holds
  /// locked leaves the store failed for this run. Either way one warning says so (TakeWarning).
  EventStore(std::string path, std::string session);
  /// Writes what is queued, then closes.
  ~EventStore();
  EventStore(const EventStore&) = delete;
  EventStore& operator=(const EventStore&) = delete;

  /// The most parameters a call has.
  static constexpr size_t kMaxParams = 6;
  /// Queues one call (any thread; the main thread in the game): no system call, no wait on the worker,
  /// and no allocation while the pool has a node whose text has room (see Node). `service`, `kind` and
  /// the parameters' names live for the run; the name is the pieces of `name` one after another.
  /// Dropped once the store has failed.
  void Record(const char* service, const char* kind, std::initializer_list<std::string_view> name,
              std::span<const Param> params, double at, double run_time);
  /// Nodes made so far (for tests and benchmarks: a steady game makes none).
  size_t nodes_made() const { return nodes_made_.load(std::memory_order_relaxed); }

  Status status() const { return status_.load(std::memory_order_acquire); }
  /// Blocks until the file is open or has failed.
  Status WaitOpen();
  /// Blocks until everything queued so far is written (or could not be).
  void Flush();
  /// The warning about the store not yet handed out, or "" (each problem is told once).
  std::string TakeWarning();
  bool has_warning() const { return has_warning_.load(std::memory_order_acquire); }
  const std::string& session() const { return session_; }
  const std::string& path() const { return path_; }

  // ---- for the uploader (any thread) ----
  /// Up to `limit` rows not yet sent, oldest first.
  std::vector<StoredEvent> Unsent(int limit);
  /// Marks rows sent. False when the store could not write it.
  bool MarkSent(const std::vector<int64_t>& ids);
  /// Called on the worker after each batch is written.
  void OnWritten(std::function<void()> fn);

 private:
  void Run();
  bool Open();
  struct Node;
  bool WriteBatch(const std::vector<Node*>& batch);
  void Tell(std::string message);

  std::string path_;
  std::string session_;
  sqlite3* db_ = nullptr;
  std::mutex db_mutex_;  ///< one transaction at a time on the connection
  std::atomic<Status> status_{Status::kOpening};

  // One queued call. Nodes are pooled: the worker hands each back once its call is written, and the
  // next call takes it with its text's room, so a steady game allocates none.
  struct StoredParam {
    const char* name;
    uint32_t offset, size;  ///< the text in `text`
    double number;
    bool is_text;
  };
  struct Node {
    const char* service = "";
    const char* kind = "";
    std::string text;  ///< the name, then each text parameter
    uint32_t name_size = 0;
    uint32_t param_count = 0;
    std::array<StoredParam, kMaxParams> params{};
    double at = 0, run_time = 0;
    Node* next = nullptr;
    std::string_view name() const { return std::string_view(text).substr(0, name_size); }
  };
  /// The queue: a lock-free list the game pushes onto and the worker takes whole.
  std::atomic<Node*> head_{nullptr};
  std::atomic<uint64_t> queued_{0};  ///< calls queued so far
  /// Nodes the worker handed back (it pushes; a recorder takes the list whole into `spare_`).
  std::atomic<Node*> free_{nullptr};
  std::mutex record_mutex_;  ///< recorders only (never the worker): guards `spare_`
  Node* spare_ = nullptr;
  std::atomic<size_t> nodes_made_{0};
  Node* TakeNode();
  void GiveBack(std::vector<Node*>& nodes);
  static void DeleteList(Node* list);
  /// Moves the queued calls, oldest first, to the end of `into`.
  void TakeQueue(std::vector<Node*>& into);

  std::mutex mutex_;
  std::condition_variable wake_, done_;
  uint64_t written_ = 0;  ///< calls handled (written or given up) so far
  bool stop_ = false;
  bool flush_ = false;
  bool write_failed_ = false;  ///< the last write failed (told once until one succeeds)
  std::mutex callback_mutex_;  ///< held while on_written_ runs, so it is never called once replaced
  std::function<void()> on_written_;
  std::string warning_;
  std::atomic<bool> has_warning_{false};
  std::thread worker_;
};

/// Every row of a store file, for the report. False with a message when it cannot be read.
bool ReadStore(const std::string& path, std::vector<StoredEvent>* rows, std::string* error);

/// Gives the calling worker thread a lower scheduling priority than the game's main thread, so that the
/// store and the uploader take only time the frames leave over.
void LowerThreadPriority();

/// A new random session id (32 hex digits), from the system's entropy (never the game's generator).
std::string NewSessionId();

}  // namespace services
