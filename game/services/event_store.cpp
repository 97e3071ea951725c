/*
 * Records analytics calls in a SQLite table without making the caller wait for the disk. Record
 * fills a pooled node and pushes it onto a lock-free list; the thread in Run takes the whole list
 * every few milliseconds, WriteBatch inserts it in one transaction, and GiveBack returns the nodes
 * to the pool. The counters queued_ and written_ let Flush know when its calls have been dealt
 * with, while status_ tells callers whether the database can be used. Unsent and MarkSent share
 * the worker's connection, so db_mutex_ guards them and the writes. ReadStore stands apart and
 * opens a read-only connection of its own.
 */
#include "services/event_store.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <random>

#include "engine/assert.h"

namespace services {

namespace {

// Calls kept in memory while the file cannot be written; beyond this the oldest batch goes.
constexpr size_t kMaxQueued = 100000;
// How often the worker takes what the game queued: a kill loses at most the calls of this last beat
// (the calls being written), as batching per frame would.
constexpr std::chrono::milliseconds kBeat{4};
// How long a file that could not be written rests before the next try.
constexpr std::chrono::milliseconds kRetry{200};
// How long a statement waits for another program's lock before it counts as failed.
constexpr int kBusyMs = 250;
// Nodes made with the store, each with room for this much text: more than a game's calls queue between
// two of the worker's beats even when it plays far ahead of real time. More are made when needed, and kept.
constexpr size_t kPooledNodes = 128;
// A longer text makes the node's string grow, and the node keeps that larger room when it is used
// again.
constexpr size_t kNodeText = 96;

// IF NOT EXISTS lets this run at every open. AUTOINCREMENT never reuses an id, so ordering by id
// is ordering by insertion. The index on (sent, id) matches the filter and the order of the query
// in Unsent.
constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS events ("
    " id INTEGER PRIMARY KEY AUTOINCREMENT,"
    " session TEXT NOT NULL,"
    " at REAL NOT NULL,"
    " run_time REAL NOT NULL DEFAULT 0,"
    " service TEXT NOT NULL,"
    " kind TEXT NOT NULL,"
    " name TEXT NOT NULL,"
    " params TEXT NOT NULL,"
    " sent INTEGER NOT NULL DEFAULT 0);"
    "CREATE INDEX IF NOT EXISTS events_unsent ON events(sent, id);";

// Owns a prepared statement. A failed prepare leaves `s` null, which the bool test reports and
// sqlite3_finalize accepts, so callers must test it before binding.
struct Stmt {
  sqlite3_stmt* s = nullptr;
  Stmt(sqlite3* db, const char* sql) { sqlite3_prepare_v2(db, sql, -1, &s, nullptr); }
  ~Stmt() { sqlite3_finalize(s); }
  Stmt(const Stmt&) = delete;
  Stmt& operator=(const Stmt&) = delete;
  explicit operator bool() const { return s != nullptr; }
};

// Copies the column at once, because SQLite's pointer is good only until the next step, reset or
// finalize. An SQL NULL becomes an empty string.
std::string Text(sqlite3_stmt* s, int col) {
  const unsigned char* t = sqlite3_column_text(s, col);
  return t ? reinterpret_cast<const char*>(t) : "";
}

bool Exec(sqlite3* db, const char* sql) {
  return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

// Extended codes keep the primary code in their low byte, so the mask catches the variants too:
// SQLITE_CORRUPT_INDEX is 779, and 779 & 0xff is 11, SQLITE_CORRUPT.
bool IsDamage(int code) {
  code &= 0xff;
  return code == SQLITE_NOTADB || code == SQLITE_CORRUPT;
}

// Masked as in IsDamage: SQLITE_BUSY_SNAPSHOT, 517, comes down to 5, SQLITE_BUSY. The answer only
// adds to the wording of Open's warning; a locked file is not moved aside.
bool IsLock(int code) {
  code &= 0xff;
  return code == SQLITE_BUSY || code == SQLITE_LOCKED;
}

// Opens the file and makes sure it holds the store's table. Returns SQLite's code.
int OpenFile(const std::string& path, sqlite3** db) {
  const std::string name = path.empty() ? ":memory:" : path;
  int rc = sqlite3_open_v2(name.c_str(), db,
                           SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX, nullptr);
  // Even a failed open can leave a handle in `*db`. It stays there for the caller, which takes the
  // message from it and must close it.
  if (rc != SQLITE_OK) return rc;
  // Set before the first statement, so the journal mode and the schema also wait for a lock
  // instead of failing at once.
  sqlite3_busy_timeout(*db, kBusyMs);
  sqlite3_extended_result_codes(*db, 1);
  if (!path.empty()) {
    // WAL: a write is one append to the log; a kill between writes loses nothing written.
    rc = sqlite3_exec(*db, "PRAGMA journal_mode=WAL;", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) return sqlite3_errcode(*db);
    // With WAL this syncs at checkpoints rather than at each commit: a killed process keeps its
    // commits, while a power cut can lose the latest ones. The store works without the setting, so
    // its result is not checked.
    Exec(*db, "PRAGMA synchronous=NORMAL;");
  }
  rc = sqlite3_exec(*db, kSchema, nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) return sqlite3_errcode(*db);
  // Reading the table also proves a file that is not a database.
  rc = sqlite3_exec(*db, "SELECT count(*) FROM events;", nullptr, nullptr, nullptr);
  return rc == SQLITE_OK ? SQLITE_OK : sqlite3_errcode(*db);
}

}  // namespace

void LowerThreadPriority() {
#if defined(__linux__)
  // Linux keeps a nice value per thread, so the kernel's thread id is passed here; a higher value
  // means a lower priority. On other systems the function does nothing.
  setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), 10);  // this thread only
#endif
}

// Draws four 32-bit numbers and writes each as eight hex digits, lowest four bits first:
// 0x1234abcd becomes "dcba4321". Leading zeros are kept, so the length is always 32.
std::string NewSessionId() {
  std::random_device rd;
  static const char* kHex = "0123456789abcdef";
  std::string id;
  for (int i = 0; i < 4; ++i) {
    uint32_t v = rd();
    for (int k = 0; k < 8; ++k) id += kHex[(v >> (k * 4)) & 0xf];
  }
  return id;
}

EventStore::EventStore(std::string path, std::string session)
    : path_(std::move(path)), session_(std::move(session)) {
  // The pool is filled before the worker starts, so `spare_` needs no lock here.
  for (size_t i = 0; i < kPooledNodes; ++i) {
    Node* n = new Node;
    n->text.reserve(kNodeText);
    n->next = spare_;
    spare_ = n;
  }
  nodes_made_.store(kPooledNodes, std::memory_order_relaxed);
  worker_ = std::thread([this] { Run(); });
}

// No other thread may still be using the store. The worker writes what it can before it ends, and
// only after the join are the lists and the connection free to be taken down without locks.
EventStore::~EventStore() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  worker_.join();
  std::vector<Node*> late;  // pushed after a failed store's worker had ended
  TakeQueue(late);
  for (Node* n : late) delete n;
  DeleteList(spare_);
  DeleteList(free_.exchange(nullptr));
  if (db_) sqlite3_close_v2(db_);
}

// Frees a chain linked through `next`. The exchange reads the next pointer before the node is
// deleted; a null list is fine.
void EventStore::DeleteList(Node* list) {
  while (list) delete std::exchange(list, list->next);
}

// Takes from `spare_` and refills it by taking the whole of `free_` in one exchange. Popping
// single nodes from `free_` would need care about a node that leaves and comes back between a read
// and the swap; taking everything avoids that. A new node is made only when both lists are empty.
EventStore::Node* EventStore::TakeNode() {
  std::lock_guard lock(record_mutex_);
  if (!spare_) spare_ = free_.exchange(nullptr, std::memory_order_acquire);
  if (Node* n = spare_) {
    spare_ = n->next;
    return n;
  }
  nodes_made_.fetch_add(1, std::memory_order_relaxed);
  Node* n = new Node;
  n->text.reserve(kNodeText);
  return n;
}

// Chains the nodes together and puts the chain in front of `free_` with one swap: A, B, C before a
// list starting at X gives A, B, C, X. The vector is left empty, which Run relies on to see that
// the batch is finished.
void EventStore::GiveBack(std::vector<Node*>& nodes) {
  if (nodes.empty()) return;
  for (size_t i = 0; i + 1 < nodes.size(); ++i) nodes[i]->next = nodes[i + 1];
  Node* first = nodes.front();
  Node* last = nodes.back();
  last->next = free_.load(std::memory_order_relaxed);
  // A failed swap loads the current head into `last->next`, so the loop needs no body. The release
  // makes the links visible to the acquire in TakeNode.
  while (
      !free_.compare_exchange_weak(last->next, first, std::memory_order_release, std::memory_order_relaxed)) {
  }
  nodes.clear();
}

void EventStore::Record(const char* service, const char* kind, std::initializer_list<std::string_view> name,
                        std::span<const Param> params, double at, double run_time) {
  ENGINE_CHECK(params.size() <= kMaxParams,
               "an analytics call with " + std::to_string(params.size()) + " parameters");
  // An early way out, not a barrier: a call that passes just before the store fails still reaches
  // the queue, and the destructor frees it.
  if (status() == Status::kFailed) return;
  Node* node = TakeNode();
  node->service = service;
  node->kind = kind;
  node->text.clear();  // keeps its room
  for (std::string_view piece : name) node->text.append(piece);
  node->name_size = static_cast<uint32_t>(node->text.size());
  node->param_count = 0;
  // Texts are stored as offsets because an append can move the string's buffer. With a name of 9
  // characters, a first parameter "gold" gets offset 9 and size 4, and the next one starts at 13.
  // A number appends nothing.
  for (const Param& p : params) {
    StoredParam& sp = node->params[node->param_count++];
    sp.name = p.name;
    sp.is_text = p.is_text;
    sp.number = p.number;
    sp.offset = static_cast<uint32_t>(node->text.size());
    sp.size = static_cast<uint32_t>(p.text.size());
    if (p.is_text) node->text.append(p.text);
  }
  node->at = at;
  node->run_time = run_time;
  // A push onto a lock-free list: no system call, and never a wait on the worker, even one that was
  // descheduled in the middle of taking the list.
  node->next = head_.load(std::memory_order_relaxed);
  // The release publishes the filled node to the acquire in TakeQueue, so the node must not be
  // touched after the swap: the worker may already own it.
  while (
      !head_.compare_exchange_weak(node->next, node, std::memory_order_release, std::memory_order_relaxed)) {
  }
  // Counted after the push, so a count seen by Flush never includes a call that is not yet in the
  // list.
  queued_.fetch_add(1, std::memory_order_release);
}

void EventStore::TakeQueue(std::vector<Node*>& into) {
  Node* list = head_.exchange(nullptr, std::memory_order_acquire);
  // The list holds the newest first.
  const size_t start = into.size();
  for (; list; list = list->next) into.push_back(list);
  // Only the new part is turned round. With calls 1, 2 still waiting and 5, 4, 3 taken, `into`
  // goes from 1, 2, 5, 4, 3 to 1, 2, 3, 4, 5.
  std::reverse(into.begin() + static_cast<std::ptrdiff_t>(start), into.end());
}

EventStore::Status EventStore::WaitOpen() {
  std::unique_lock lock(mutex_);
  done_.wait(lock, [&] { return status() != Status::kOpening; });
  return status();
}

// Fixes its goal on entry, so calls queued later do not prolong the wait. Setting `flush_` cuts
// the worker's pause short. While writes fail it keeps waiting through the retries, until the
// batch is written or given up.
void EventStore::Flush() {
  const uint64_t target = queued_.load(std::memory_order_acquire);
  std::unique_lock lock(mutex_);
  flush_ = true;
  wake_.notify_one();
  done_.wait(lock, [&] { return written_ >= target || status() == Status::kFailed; });
}

// Text and flag change under one lock, so a Tell from the worker cannot have its flag cleared by a
// caller that took the older message.
std::string EventStore::TakeWarning() {
  std::lock_guard lock(mutex_);
  has_warning_.store(false, std::memory_order_release);
  return std::exchange(warning_, std::string());
}

void EventStore::Tell(std::string message) {
  std::lock_guard lock(mutex_);
  if (!warning_.empty()) return;  // the first problem not yet told is the one to tell
  warning_ = std::move(message);
  has_warning_.store(true, std::memory_order_release);
}

// Waits for a callback that is running, so the old one is not called after this returns. The
// callback must not call OnWritten itself, as the worker already holds this mutex.
void EventStore::OnWritten(std::function<void()> fn) {
  std::lock_guard callback(callback_mutex_);
  on_written_ = std::move(fn);
}

// Runs on the worker before the status becomes kOpen; the other users of `db_` check the status
// first, so no lock is needed here.
bool EventStore::Open() {
  int rc = OpenFile(path_, &db_);
  if (rc != SQLITE_OK && IsDamage(rc) && !path_.empty()) {
    // Copied before the close, since the message belongs to the connection.
    const std::string damage = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
    sqlite3_close_v2(db_);
    db_ = nullptr;
    // Keep the damaged file (and its log) beside the new one: nothing is overwritten.
    std::error_code ec;
    std::string target;
    // Looks for the first free name because a rename would replace an existing file.
    for (int n = 0; n < 1000; ++n) {
      std::string candidate = path_ + ".damaged";
      if (n > 0) {
        candidate += '.';
        candidate += std::to_string(n);
      }
      if (!std::filesystem::exists(candidate, ec)) {
        target = candidate;
        break;
      }
    }
    if (target.empty()) {
      Tell("analytics: " + path_ + " is damaged (" + damage +
           ") and there are too many earlier damaged copies; nothing is recorded this run");
      return false;
    }
    std::filesystem::rename(path_, target, ec);
    if (ec) {
      Tell("analytics: " + path_ + " is damaged (" + damage + ") and could not be kept aside as " + target +
           " (" + ec.message() + "); nothing is recorded this run");
      return false;
    }
    // SQLite finds its log by the database's name, so a log left behind would be taken for the new
    // file's.
    for (const char* side : {"-wal", "-shm"}) {
      std::error_code ignored;
      if (std::filesystem::exists(path_ + side, ignored))
        std::filesystem::rename(path_ + side, target + side, ignored);
    }
    // If this second try fails too, the new code falls through to the general failure below.
    rc = OpenFile(path_, &db_);
    if (rc == SQLITE_OK) {
      Tell("analytics: " + path_ + " is damaged (" + damage + "); kept as " + target +
           ", a new store is started");
      return true;
    }
  }
  if (rc != SQLITE_OK) {
    const std::string why = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
    const std::string where = path_.empty() ? "the store in memory" : path_;
    Tell("analytics: cannot open " + where + " (" + why + (IsLock(rc) ? ", held by another program" : "") +
         "); nothing is recorded this run");
    if (db_) sqlite3_close_v2(db_);
    db_ = nullptr;
    return false;
  }
  return true;
}

void EventStore::Run() {
  LowerThreadPriority();
  const bool ok = Open();
  // Calls queued during the failed open count as handled, and their nodes return to the pool.
  if (!ok) {
    std::vector<Node*> dropped;
    TakeQueue(dropped);
    {
      std::lock_guard lock(mutex_);
      written_ += dropped.size();
    }
    GiveBack(dropped);
  }
  {
    // The status changes under the mutex so that a waiter cannot check it, miss the change and
    // then sleep through the notification.
    std::lock_guard lock(mutex_);
    status_.store(ok ? Status::kOpen : Status::kFailed, std::memory_order_release);
  }
  done_.notify_all();
  if (!ok) return;
  std::vector<Node*> batch;  // what is taken and not yet written, oldest first
  bool failing = false;
  for (;;) {
    bool stopping;
    {
      // Record does not notify, as that could cost a system call; in normal play the worker wakes
      // by the time-out alone.
      std::unique_lock lock(mutex_);
      // A failing file is tried again after a pause, not on every beat.
      wake_.wait_for(lock, failing ? kRetry : kBeat, [&] { return stop_ || flush_; });
      flush_ = false;
      stopping = stop_;
    }
    // New calls go behind those of a failed batch, so a retry keeps the order.
    TakeQueue(batch);
    if (batch.empty()) {
      if (stopping) return;
      continue;
    }
    const bool written = WriteBatch(batch);
    failing = !written;
    // A failing batch of 100000 calls is kept; at 100001 it is dropped whole. While stopping, one
    // failure is enough, or the destructor could wait forever.
    const bool give_up = !written && (batch.size() > kMaxQueued || stopping);
    {
      std::lock_guard lock(mutex_);
      if (written || give_up) written_ += batch.size();  // given up: told in the warning
    }
    if (written || give_up) GiveBack(batch);
    done_.notify_all();
    if (written) {
      // Neither `mutex_` nor `db_mutex_` is held here, so the callback may use Unsent and
      // MarkSent.
      std::lock_guard callback(callback_mutex_);
      if (on_written_) on_written_();
    }
    if (stopping && batch.empty()) {
      // One more round for what came in while this batch was written.
      std::vector<Node*> rest;
      TakeQueue(rest);
      if (rest.empty()) return;
      batch = std::move(rest);
      std::lock_guard lock(mutex_);
      flush_ = true;
    }
  }
}

// Writes the batch whole or not at all, so a retry after a failure cannot store a call twice.
bool EventStore::WriteBatch(const std::vector<Node*>& batch) {
  std::lock_guard db_lock(db_mutex_);
  // IMMEDIATE takes the write lock at the start, so another program's lock shows here, before any
  // row is inserted.
  bool ok = Exec(db_, "BEGIN IMMEDIATE;");
  if (ok) {
    Stmt ins(db_,
             "INSERT INTO events(session, at, service, kind, name, params, run_time) VALUES(?,?,?,?,?,?,?);");
    ok = bool(ins);
    for (size_t i = 0; ok && i < batch.size(); ++i) {
      const Node& e = *batch[i];
      // Made an array explicitly so that a call without parameters is stored as [] and not null. A
      // text and a number give [["mode","hard"],["level",3.0]].
      nlohmann::json j = nlohmann::json::array();
      for (uint32_t k = 0; k < e.param_count; ++k) {
        const StoredParam& p = e.params[k];
        if (p.is_text)
          j.push_back({p.name, std::string(e.text, p.offset, p.size)});
        else
          j.push_back({p.name, p.number});
      }
      const std::string params = j.dump();
      const std::string_view name = e.name();
      sqlite3_bind_text(ins.s, 1, session_.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_double(ins.s, 2, e.at);
      sqlite3_bind_text(ins.s, 3, e.service, -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(ins.s, 4, e.kind, -1, SQLITE_TRANSIENT);
      // Bound with its length because the text parameters follow the name directly in the same
      // string.
      sqlite3_bind_text(ins.s, 5, name.data(), static_cast<int>(name.size()), SQLITE_TRANSIENT);
      sqlite3_bind_text(ins.s, 6, params.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_double(ins.s, 7, e.run_time);
      ok = sqlite3_step(ins.s) == SQLITE_DONE;
      sqlite3_reset(ins.s);
    }
    ok = ok && Exec(db_, "COMMIT;");
    // A failed insert or commit can leave the transaction open, and the next BEGIN would then
    // fail.
    if (!ok) Exec(db_, "ROLLBACK;");
  }
  if (!ok && !write_failed_) {
    Tell("analytics: cannot write " + (path_.empty() ? std::string("the store in memory") : path_) + " (" +
         sqlite3_errmsg(db_) + "); calls are kept and written when it can be");
  }
  write_failed_ = !ok;
  return ok;
}

// Reading does not mark anything: the same rows come back until MarkSent succeeds. A store that is
// not open gives an empty list. `run_time` is not read and stays 0.
std::vector<StoredEvent> EventStore::Unsent(int limit) {
  std::vector<StoredEvent> rows;
  if (status() != Status::kOpen) return rows;
  std::lock_guard db_lock(db_mutex_);
  Stmt q(
      db_,
      "SELECT id, session, at, service, kind, name, params FROM events WHERE sent = 0 ORDER BY id LIMIT ?;");
  if (!q) return rows;
  sqlite3_bind_int(q.s, 1, limit);
  while (sqlite3_step(q.s) == SQLITE_ROW) {
    StoredEvent r;
    r.id = sqlite3_column_int64(q.s, 0);
    r.session = Text(q.s, 1);
    r.at = sqlite3_column_double(q.s, 2);
    r.service = Text(q.s, 3);
    r.kind = Text(q.s, 4);
    r.name = Text(q.s, 5);
    r.params = Text(q.s, 6);
    rows.push_back(std::move(r));
  }
  return rows;
}

// Marks all ids in one transaction or none. An id without a row changes nothing and is no failure,
// so repeating a call is harmless.
bool EventStore::MarkSent(const std::vector<int64_t>& ids) {
  if (status() != Status::kOpen) return false;
  std::lock_guard db_lock(db_mutex_);
  bool ok = Exec(db_, "BEGIN IMMEDIATE;");
  if (!ok) return false;
  Stmt up(db_, "UPDATE events SET sent = 1 WHERE id = ?;");
  ok = bool(up);
  for (size_t i = 0; ok && i < ids.size(); ++i) {
    sqlite3_bind_int64(up.s, 1, ids[i]);
    ok = sqlite3_step(up.s) == SQLITE_DONE;
    sqlite3_reset(up.s);
  }
  ok = ok && Exec(db_, "COMMIT;");
  if (!ok) Exec(db_, "ROLLBACK;");
  return ok;
}

// Adds to `rows` without clearing it, and rows read before an error stay there. Being read-only,
// it does not create a missing file but reports it.
bool ReadStore(const std::string& path, std::vector<StoredEvent>* rows, std::string* error) {
  sqlite3* db = nullptr;
  int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
  bool ok = rc == SQLITE_OK;
  if (ok) {
    sqlite3_busy_timeout(db, kBusyMs);
    Stmt q(db,
           "SELECT id, session, at, service, kind, name, params, sent, run_time FROM events ORDER BY id;");
    ok = bool(q);
    while (ok) {
      rc = sqlite3_step(q.s);
      if (rc == SQLITE_DONE) break;
      if (rc != SQLITE_ROW) {
        ok = false;
        break;
      }
      StoredEvent r;
      r.id = sqlite3_column_int64(q.s, 0);
      r.session = Text(q.s, 1);
      r.at = sqlite3_column_double(q.s, 2);
      r.service = Text(q.s, 3);
      r.kind = Text(q.s, 4);
      r.name = Text(q.s, 5);
      r.params = Text(q.s, 6);
      r.sent = sqlite3_column_int(q.s, 7) != 0;
      r.run_time = sqlite3_column_double(q.s, 8);
      rows->push_back(std::move(r));
    }
  }
  if (!ok) *error = path + ": " + (db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
  sqlite3_close_v2(db);
  return ok;
}

}  // namespace services
