#pragma once
// The analytics event store: one SQLite file in the data directory (or a database in memory when the
// run keeps no files), one row per analytics call with its service, kind, name, parameters, the
// session and the moment. The main thread only queues a call (well under a microsecond); a worker
// thread opens the file and, every few milliseconds, writes what was queued in one transaction, in WAL
// mode, so a crash or a kill loses at most the calls being written. Rows stay until the uploader marks
// them sent.

#include <sqlite3.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <variant>
#include <vector>

namespace services {

/// A parameter value: text or a number.
using ParamValue = std::variant<std::string, double>;
using Params = std::vector<std::pair<std::string, ParamValue>>;

/// One analytics call.
struct Event {
  std::string service;  ///< "event_log", "progression" or "attribution"
  std::string kind;     ///< "event", "user_property", "collection", "consent", "progression", ...
  std::string name;
  Params params;
  double at = 0;        ///< seconds since 1970 (the wall clock: when the call happened)
  double run_time = 0;  ///< seconds since the run began, on the game's unscaled clock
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

/// The parameters as the store writes them.
std::string ParamsJson(const Params& params);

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

  /// Queues one call (any thread; the main thread in the game): no system call, no wait on the worker.
  /// Dropped once the store has failed.
  void Record(Event e);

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
  bool WriteBatch(const std::vector<Event>& batch);
  void Tell(std::string message);

  std::string path_;
  std::string session_;
  sqlite3* db_ = nullptr;
  std::mutex db_mutex_;  ///< one transaction at a time on the connection
  std::atomic<Status> status_{Status::kOpening};

  // The queue: a lock-free list the game pushes onto and the worker takes whole.
  struct Node {
    Event event;
    Node* next = nullptr;
  };
  std::atomic<Node*> head_{nullptr};
  std::atomic<uint64_t> queued_{0};  ///< calls queued so far
  /// Moves the queued calls, oldest first, to the end of `into`.
  void TakeQueue(std::vector<Event>& into);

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
