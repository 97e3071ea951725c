#include "engine/prefs.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <iostream>
#include <limits>
#include <mutex>
#include <nlohmann/json.hpp>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "engine/json_read.h"
#include "engine/trace.h"

namespace engine {

namespace fs = std::filesystem;

namespace {

constexpr const char* kFileName = "prefs.json";
// A damaged file gets ".damaged", then ".damaged.1", ".damaged.2", ...; this many are plenty.
constexpr int kMaxSetAside = 10000;
// The store holds a few dozen short values; a file far larger than that is not one the game wrote, and
// rewriting it on every write would make each toggle slow.
constexpr uintmax_t kMaxFileBytes = 1u << 20;

std::string ErrorText(int err) {
  return std::system_category().message(err);
}

std::string Failed(const char* what, const std::string& path, int err) {
  return std::string(what) + " " + path + ": " + ErrorText(err);
}

// Writes `text` as the whole of `file` so that a kill at any moment leaves either the old file or the new
// one: a temporary file, renamed over the old one. Returns "" on success, otherwise what went wrong.
std::string ReplaceFile(const std::string& file, const std::string& text) {
  const std::string tmp = file + ".tmp";
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return Failed("creating", tmp, errno);
  auto give_up = [&](const char* what) {
    int err = errno;
    if (fd >= 0) ::close(fd);
    ::unlink(tmp.c_str());
    return Failed(what, tmp, err);
  };
  const char* p = text.data();
  size_t left = text.size();
  while (left > 0) {
    ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return give_up("writing");
    }
    p += n;
    left -= static_cast<size_t>(n);
  }
  int closed = ::close(fd);
  fd = -1;
  if (closed != 0) return give_up("closing");
  if (::rename(tmp.c_str(), file.c_str()) != 0) {
    int err = errno;
    ::unlink(tmp.c_str());
    return "renaming " + tmp + " to " + file + ": " + ErrorText(err);
  }
  return "";
}

// Waits until the disk holds `file` as it is now and its name in its folder, so that a power loss keeps
// it too. Returns "" on success, otherwise what went wrong. A file or folder gone meanwhile has nothing
// left to keep: the next save finds that out and says so.
std::string FlushToDisk(const std::string& file) {
  // Not held up by something other than a file put in its place.
  int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT ? "" : Failed("opening", file, errno);
  int synced = ::fsync(fd);
  int err = errno;
  ::close(fd);
  if (synced != 0) return Failed("flushing", file, err);
  std::string dir = fs::path(file).parent_path().string();
  if (dir.empty()) dir = ".";
  int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd < 0) return errno == ENOENT ? "" : Failed("opening the folder", dir, errno);
  synced = ::fsync(dfd);
  err = errno;
  ::close(dfd);
  // Some filesystems cannot flush a folder at all; the rename is as safe there as it can be made.
  if (synced != 0 && err != EINVAL && err != ENOTSUP) return Failed("flushing the folder", dir, err);
  return "";
}

// Reads all of `path` into `text`. Returns 0 or the error.
int ReadWhole(const std::string& path, std::string& text) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno;
  char buf[8192];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      int err = errno;
      ::close(fd);
      return err;
    }
    text.append(buf, static_cast<size_t>(n));
  }
  ::close(fd);
  return 0;
}

// Moves `from` to `to` unless `to` exists. Returns 0, EEXIST, or the error. A hard link refuses an existing
// name atomically; where links are not supported, a look first and a rename do (nothing else writes here).
int MoveNoReplace(const std::string& from, const std::string& to) {
  if (::link(from.c_str(), to.c_str()) == 0) {
    ::unlink(from.c_str());
    return 0;
  }
  if (errno == EEXIST) return EEXIST;
  std::error_code ec;
  if (fs::exists(fs::symlink_status(to, ec))) return EEXIST;
  if (::rename(from.c_str(), to.c_str()) == 0) return 0;
  return errno;
}

// Why a stored value cannot be kept, or "" if it can (then `out` holds it).
std::string CheckValue(const nlohmann::json& v, std::variant<int, std::string>& out) {
  if (v.is_string()) {
    out = v.get<std::string>();
    return "";
  }
  if (v.is_number_unsigned()) {
    if (v.get<uint64_t>() <= static_cast<uint64_t>(std::numeric_limits<int>::max())) {
      out = static_cast<int>(v.get<uint64_t>());
      return "";
    }
    return v.dump() + " is out of range for an integer";
  }
  if (v.is_number_integer()) {
    int64_t n = v.get<int64_t>();
    if (n >= std::numeric_limits<int>::min() && n <= std::numeric_limits<int>::max()) {
      out = static_cast<int>(n);
      return "";
    }
    return v.dump() + " is out of range for an integer";
  }
  if (v.is_array() || v.is_object())
    return std::string("a JSON ") + v.type_name() + " is not an integer or a string";
  return v.dump() + " is not an integer or a string";
}

}  // namespace

// The store's own thread for the disk's waits. It flushes once the writes have paused for a moment (a
// patient's end writes several keys, and a flush running beside a write can hold the write up on a busy
// disk), or at once when someone waits for it. A request made while a flush runs is served by one more
// flush after it, so the last write is always on the disk when the thread is idle. A store that writes
// behind hands it the file's whole text instead: the thread replaces the file with it at once, and flushes
// it as above.
class Prefs::Flusher {
 public:
  explicit Flusher(std::string file) : file_(std::move(file)), thread_([this] { Run(); }) {}
  ~Flusher() {
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
    }
    wake_.notify_all();
    thread_.join();  // serves a pending request first
  }
  Flusher(const Flusher&) = delete;
  Flusher& operator=(const Flusher&) = delete;

  void Request() {
    {
      std::lock_guard lock(mutex_);
      pending_ = true;
      ++requests_;
    }
    wake_.notify_all();
  }
  /// Replaces the file with `text` at once (a later text replaces one not yet written), then flushes it.
  void Post(std::string text) {
    {
      std::lock_guard lock(mutex_);
      text_ = std::move(text);
      has_text_ = true;
      pending_ = true;
      ++requests_;
    }
    wake_.notify_all();
  }
  void Wait() {
    std::unique_lock lock(mutex_);
    ++waiting_;
    wake_.notify_all();
    done_.wait(lock, [this] { return !pending_ && !busy_; });
    --waiting_;
  }
  /// What the last failed flush reported since the last call, or "".
  std::string TakeProblem() {
    std::lock_guard lock(mutex_);
    return std::exchange(problem_, std::string());
  }
  /// Of the texts posted and written since the last call: what the last that failed reported if it was the
  /// last written ("" if none failed, or one written after it did), and whether any was written.
  std::pair<std::string, bool> TakeSaveOutcome() {
    std::lock_guard lock(mutex_);
    return {std::exchange(save_problem_, std::string()), std::exchange(saved_, false)};
  }

 private:
  static constexpr std::chrono::milliseconds kPause{250};

  void Run() {
    std::unique_lock lock(mutex_);
    for (;;) {
      wake_.wait(lock, [this] { return pending_ || stop_; });
      if (!pending_) return;  // stopping with nothing left to flush
      if (has_text_) {
        // A posted text goes to the file at once (the game does not wait for it); its flush, below, waits
        // for the writes to pause, as a write's own flush does.
        std::string text = std::move(text_);
        has_text_ = false;
        busy_ = true;
        lock.unlock();
        std::string problem = ReplaceFile(file_, text);
        lock.lock();
        busy_ = false;
        saved_ = saved_ || problem.empty();
        save_problem_ = std::move(problem);
        continue;
      }
      // Until the writes pause, or someone waits (a text posted meanwhile is written first).
      for (uint64_t seen = requests_;; seen = requests_) {
        auto now = [this] { return stop_ || waiting_ > 0 || has_text_; };
        if (!wake_.wait_for(lock, kPause, [&] { return now() || requests_ != seen; }) || now()) break;
      }
      if (has_text_) continue;
      pending_ = false;
      busy_ = true;
      lock.unlock();
      std::string problem = FlushToDisk(file_);
      lock.lock();
      busy_ = false;
      if (!problem.empty()) problem_ = std::move(problem);
      if (!pending_) done_.notify_all();
    }
  }

  const std::string file_;
  std::mutex mutex_;
  std::condition_variable wake_;  ///< a request, a wait, or the store's end
  std::condition_variable done_;  ///< idle with nothing pending
  bool pending_ = false;
  bool busy_ = false;
  bool stop_ = false;
  uint64_t requests_ = 0;
  int waiting_ = 0;
  std::string problem_;
  std::string text_;  ///< posted, not yet written (has_text_)
  bool has_text_ = false;
  std::string save_problem_;
  bool saved_ = false;
  std::thread thread_;  ///< last: starts once the rest is ready
};

Prefs::Prefs(std::string dir, std::function<void(const std::string&)> warn)
    : dir_(std::move(dir)), warn_(std::move(warn)) {
  if (!warn_) warn_ = [](const std::string& message) { std::cerr << "warning: " << message << '\n'; };
  if (dir_.empty()) return;
  std::error_code ec;
  fs::create_directories(dir_, ec);
  if (ec) {
    warn_("preferences: cannot make the folder " + dir_ + " (" + ec.message() +
          "); changes are kept for this session only");
    return;
  }
  file_ = (fs::path(dir_) / kFileName).string();
  Load();
}

Prefs::~Prefs() {
  if (!flusher_) return;
  flusher_->Wait();
  ReportFlushProblem();
}

Prefs::Prefs(Prefs&&) noexcept = default;

bool Prefs::WaitFlushed() {
  if (!flusher_) return true;
  flusher_->Wait();
  return ReportFlushProblem();
}

bool Prefs::ReportFlushProblem() {
  if (!flusher_) return true;
  bool ok = true;
  if (write_behind_) {
    auto [save_problem, saved] = flusher_->TakeSaveOutcome();
    if (!save_problem.empty() || saved) ok = SaveOutcome(save_problem);
  }
  std::string problem = flusher_->TakeProblem();
  if (problem.empty()) return ok;
  warn_("preferences: " + file_ + " may not survive a power loss (" + problem + ")");
  return false;
}

int Prefs::GetInt(std::string_view key) const {
  auto it = values_.find(key);
  if (it == values_.end()) return 0;
  const int* v = std::get_if<int>(&it->second);
  return v ? *v : 0;
}

std::string Prefs::GetString(std::string_view key) const {
  auto it = values_.find(key);
  if (it == values_.end()) return "";
  const std::string* v = std::get_if<std::string>(&it->second);
  return v ? *v : "";
}

namespace {
thread_local int g_writing = 0;
struct Writing {
  Writing() { ++g_writing; }
  ~Writing() { --g_writing; }
  Writing(const Writing&) = delete;
  Writing& operator=(const Writing&) = delete;
};
}  // namespace

bool Prefs::writing() {
  return g_writing > 0;
}

void Prefs::SetInt(std::string_view key, int value) {
  const Writing writing;
  // A key already held takes its new value in place (no copy of the key).
  bool same = false;
  if (auto it = values_.find(key); it != values_.end()) {
    const int* held = std::get_if<int>(&it->second);
    same = held && *held == value;
    it->second = value;
  } else {
    values_.emplace(std::string(key), value);
  }
  Wrote(key, same);
}

void Prefs::SetString(std::string_view key, std::string value) {
  const Writing writing;
  auto found = values_.find(key);
  const std::string* held = found != values_.end() ? std::get_if<std::string>(&found->second) : nullptr;
  const bool same = held && *held == value;
  values_.insert_or_assign(std::string(key), std::move(value));
  Wrote(key, same);
}

void Prefs::Wrote(std::string_view key, bool same) {
  // Nothing to write when the file holds this value already: it is the file last saved, and no write
  // of this key is waiting in an open batch.
  bool nothing = same && FileAsSaved();
  if (batch_depth_ > 0) {
    for (const Unsaved& u : batch_) nothing = nothing && u.key != key;
    batch_save_ = batch_save_ || !nothing;
    batch_.push_back({std::string(key), values_.find(key)->second, nothing});
    return;
  }
  Traced(key, values_.find(key)->second, nothing || Save());
}

void Prefs::Traced(std::string_view key, const Value& value, bool saved) {
  if (!trace_ || !trace_->active()) return;
  TraceValue v;
  if (const int* n = std::get_if<int>(&value))
    v = int64_t{*n};
  else
    v = std::get<std::string>(value);
  TraceFields f = {{"key", std::string(key)}, {"value", std::move(v)}};
  if (!saved) f.push_back({"saved", false});
  trace_->Emit("pref", std::move(f));
}

Prefs::Batch::Batch(Prefs& prefs) : prefs_(prefs) {
  ++prefs_.batch_depth_;
}

Prefs::Batch::~Batch() {
  if (--prefs_.batch_depth_ > 0) return;
  const Writing writing;
  const bool saved = !prefs_.batch_save_ || prefs_.Save();
  std::vector<Unsaved> writes = std::move(prefs_.batch_);
  prefs_.batch_.clear();
  prefs_.batch_save_ = false;
  for (const Unsaved& u : writes) prefs_.Traced(u.key, u.value, u.nothing_to_write || saved);
}

void Prefs::Load() {
  std::error_code ec;
  // A write killed before its rename leaves only the temporary file; the old prefs.json is what counts.
  fs::remove(file_ + ".tmp", ec);

  fs::file_status status = fs::status(file_, ec);
  if (status.type() == fs::file_type::not_found) return;  // first launch

  std::string text;
  std::string why;
  bool too_large = false;
  if (ec) {
    why = ec.message();
  } else if (!fs::is_regular_file(status)) {
    why = "not a regular file";
  } else if (fs::file_size(file_, ec) > kMaxFileBytes && !ec) {
    too_large = true;
  } else {
    int err = ReadWhole(file_, text);
    if (err != 0) why = ErrorText(err);
  }
  if (!why.empty()) {
    // Writing would replace a file we could not even look at, so this session keeps its changes in memory.
    warn_("preferences: cannot read " + file_ + " (" + why +
          "); it is left as it is; changes are kept for this session only");
    file_.clear();
    return;
  }

  std::string damage;
  nlohmann::json j;
  std::vector<std::string> repeated;
  if (too_large) {
    damage = "larger than " + std::to_string(kMaxFileBytes >> 20) + " MB";
  } else if (text.empty()) {
    damage = "the file is empty";
  } else {
    try {
      JsonReadOptions options;
      options.on_duplicate = [&repeated](const std::string& what) { repeated.push_back(what); };
      j = ReadJson(text, options);
    } catch (const JsonReadError& e) {
      damage = e.what();
    }
    if (damage.empty() && !j.is_object())
      damage = std::string("the top level is a JSON ") + j.type_name() + ", not an object";
  }

  if (!damage.empty()) {
    for (int n = 0; n < kMaxSetAside; ++n) {
      std::string target = file_ + ".damaged" + (n == 0 ? "" : "." + std::to_string(n));
      int err = MoveNoReplace(file_, target);
      if (err == EEXIST) continue;
      if (err == 0) {
        set_aside_ = target;
        warn_("preferences: " + file_ + " is damaged (" + damage + "); kept as " + target +
              "; starting from defaults");
        return;
      }
      // It could not be moved aside; saving would overwrite it, so keep this session in memory.
      warn_("preferences: " + file_ + " is damaged (" + damage + ") and could not be kept aside as " +
            target + " (" + ErrorText(err) +
            "); it is left as it is; starting from defaults; changes are kept for this session only");
      file_.clear();
      return;
    }
    warn_("preferences: " + file_ + " is damaged (" + damage +
          ") and there are too many earlier damaged copies" +
          " to keep it aside; it is left as it is; starting from defaults; changes are kept for this session "
          "only");
    file_.clear();
    return;
  }

  for (const std::string& r : repeated) warn_("preferences: " + file_ + ": " + r);
  std::string dropped;
  for (auto& [key, value] : j.items()) {
    std::variant<int, std::string> v;
    std::string why = CheckValue(value, v);
    if (why.empty()) {
      values_.insert_or_assign(key, std::move(v));
    } else {
      if (!dropped.empty()) dropped += ", ";
      dropped += nlohmann::json(key).dump() + " (" + why + ")";
    }
  }
  if (!dropped.empty())
    warn_("preferences: " + file_ + ": dropped " + dropped + "; the other settings are kept");
}

std::optional<Prefs::FileId> Prefs::FileId::Of(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  return FileId{uint64_t(st.st_dev), uint64_t(st.st_ino), uint64_t(st.st_size), int64_t(st.st_ctim.tv_sec),
                int64_t(st.st_ctim.tv_nsec)};
}

bool Prefs::FileAsSaved() const {
  if (file_.empty()) return true;  // in memory only: nothing to write
  return saved_file_ && FileId::Of(file_) == saved_file_;
}

bool Prefs::Save() {
  if (file_.empty()) return true;
  nlohmann::json j = nlohmann::json::object();
  for (auto& [key, value] : values_) std::visit([&j, &k = key](const auto& v) { j[k] = v; }, value);
  // Text that is not UTF-8 cannot go into JSON as it is; it is stored with replacement characters rather
  // than losing the whole save.
  std::string text = j.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
  ReportFlushProblem();
  if (write_behind_) {
    // The file is the thread's from now on: a write of a value already held is written again.
    saved_file_.reset();
    if (!flusher_) flusher_ = std::make_unique<Flusher>(file_);
    flusher_->Post(std::move(text));
    return true;
  }
  std::string problem = ReplaceFile(file_, text);
  saved_file_.reset();
  if (!SaveOutcome(problem)) return false;
  saved_file_ = FileId::Of(file_);
  if (!flusher_) flusher_ = std::make_unique<Flusher>(file_);
  flusher_->Request();
  return true;
}

bool Prefs::SaveOutcome(const std::string& problem) {
  if (problem.empty()) {
    save_failure_reported_ = false;
    return true;
  }
  if (!save_failure_reported_)
    warn_("preferences: could not save " + file_ + " (" + problem +
          "); changes are kept for this session only");
  save_failure_reported_ = true;
  return false;
}

}  // namespace engine
