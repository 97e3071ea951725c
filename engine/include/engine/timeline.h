#pragma once
// Game-time machinery of a scene: scheduled calls by operation name, and timed sequences written as
// coroutines (`co_await Wait(0.75f)`). Both run on the scene's game time and end with their scene.
//
// Everything that falls due inside a frame is handled at its own moment, in time order, and what it
// starts counts from that moment (see Scene::Advance), so long chains do not drift with the frame rate.

#include <coroutine>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <queue>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace engine {

class Behaviour;
class SequenceRunner;

/// Awaited inside a Sequence: resumes after `seconds` of game time. A wait of 0 resumes at once.
struct Wait {
  constexpr explicit Wait(float s) : seconds(s) {}
  float seconds;
};

/// A timed sequence: a coroutine that runs in steps separated by `co_await Wait(s)`. Start it with
/// Behaviour::StartSequence; it is destroyed, wherever it stands, when its behaviour or scene ends.
/// Hazard: a capturing lambda coroutine called as a temporary leaves its captures dangling; write
/// sequences as member functions or free functions taking their state as parameters.
class Sequence {
 public:
  struct promise_type {
    SequenceRunner* runner = nullptr;
    uint64_t serial = 0;
    Sequence get_return_object() {
      return Sequence(std::coroutine_handle<promise_type>::from_promise(*this));
    }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { error = std::current_exception(); }
    struct WaitAwaiter {
      promise_type* promise;
      double seconds;
      bool await_ready() const noexcept { return false; }
      void await_suspend(std::coroutine_handle<promise_type> h);
      void await_resume() const noexcept {}
    };
    WaitAwaiter await_transform(Wait w) { return {this, w.seconds}; }
    std::exception_ptr error;
    /// A sequence's frame comes from the frames freed before it (kept by size, per thread), so that
    /// starting one allocates nothing once one of its size has ended.
    static void* operator new(std::size_t size);
    static void operator delete(void* frame, std::size_t size) noexcept;
  };
  /// Frames kept for reuse on this thread (for tests).
  static size_t pooled_frames();
  using Handle = std::coroutine_handle<promise_type>;

  Sequence() = default;
  explicit Sequence(Handle h) : handle_(h) {}
  Sequence(Sequence&& o) noexcept : handle_(std::exchange(o.handle_, {})) {}
  Sequence& operator=(Sequence&& o) noexcept {
    if (this != &o) {
      if (handle_) handle_.destroy();
      handle_ = std::exchange(o.handle_, {});
    }
    return *this;
  }
  ~Sequence() {
    if (handle_) handle_.destroy();
  }
  Handle release() { return std::exchange(handle_, {}); }

 private:
  Handle handle_;
};

/// Runs a scene's sequences: owns their frames and wakes each at its moment.
class SequenceRunner {
 public:
  explicit SequenceRunner(std::function<double()> now);
  ~SequenceRunner();
  SequenceRunner(const SequenceRunner&) = delete;
  SequenceRunner& operator=(const SequenceRunner&) = delete;

  /// Runs `s` at once up to its first wait; it belongs to `owner` from then on.
  void Start(Behaviour* owner, Sequence s);
  /// Destroys every sequence of `owner` where it stands.
  void StopAll(Behaviour* owner);
  /// Game time of the earliest pending wake, or +infinity.
  double NextDue();
  /// Resumes the earliest pending sequence (its wake time is now).
  void FireNext();
  size_t running() const;

  // Used by the awaiter.
  void Park(uint64_t serial, double seconds);

 private:
  struct Entry {
    Behaviour* owner;
    Sequence::Handle handle;
    uint64_t serial;
  };
  struct Wake {
    double due;
    uint64_t order;
    uint64_t serial;
    bool operator>(const Wake& o) const { return due != o.due ? due > o.due : order > o.order; }
  };
  void Resume(size_t index);
  Entry* FindEntry(uint64_t serial, size_t* index);

  std::function<double()> now_;
  std::vector<Entry> entries_;
  std::priority_queue<Wake, std::vector<Wake>, std::greater<Wake>> wakes_;
  uint64_t next_serial_ = 1;
  uint64_t next_order_ = 0;
};

/// Scheduled calls of a scene: an operation of a behaviour called by name after a delay, once or
/// repeating. Several calls of the same name may be pending at once; each keeps its own time.
class Scheduler {
 public:
  explicit Scheduler(std::function<double()> now);

  /// Calls `op` on `owner` after `delay` seconds of game time.
  void Invoke(Behaviour* owner, std::string_view op, double delay);
  /// Calls `op` first after `first` seconds, then every `period` (> 0) seconds, without drift.
  void InvokeRepeating(Behaviour* owner, std::string_view op, double first, double period);
  /// Whether a call of `op` on `owner` is pending.
  bool IsInvoking(const Behaviour* owner, std::string_view op) const;
  /// Cancels every pending call of `op` on `owner`.
  void Cancel(const Behaviour* owner, std::string_view op);
  /// Cancels every pending call on `owner` (it is being destroyed).
  void CancelAll(const Behaviour* owner);

  double NextDue();
  /// Runs the earliest due call; a repeating call is re-armed first, so it may cancel itself.
  void FireNext();
  size_t pending() const { return live_; }

 private:
  struct Call {
    Behaviour* owner = nullptr;
    /// The name as the owner's operation table holds it: it lives as long as the owner, and a call
    /// ends with its owner (or the scene), so nothing is copied to schedule or to make a call.
    std::string_view op;
    double due = 0;
    double period = 0;  ///< 0: once
    uint32_t generation = 0;
    bool alive = false;
  };
  struct Due {
    double due;
    uint64_t order;
    uint32_t slot;
    uint32_t generation;
    bool operator>(const Due& o) const { return due != o.due ? due > o.due : order > o.order; }
  };
  uint32_t Add(Behaviour* owner, std::string_view op, double due, double period);
  void Push(uint32_t slot);
  void Kill(uint32_t slot);
  void DropStale();

  std::function<double()> now_;
  std::vector<Call> calls_;
  std::vector<uint32_t> free_;
  std::priority_queue<Due, std::vector<Due>, std::greater<Due>> queue_;
  uint64_t next_order_ = 0;
  size_t live_ = 0;
};

}  // namespace engine
