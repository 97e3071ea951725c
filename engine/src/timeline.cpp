#include "engine/timeline.h"

#include <cstdio>
#include <limits>
#include <new>
#include <utility>

#include "engine/assert.h"
#include "engine/behaviour.h"
#include "slots.h"

namespace engine {

namespace {
constexpr double kNever = std::numeric_limits<double>::infinity();
// Room made with a scene for what a room keeps going at once, so that starting one allocates nothing
// until there are more than this.
constexpr size_t kRoomAtOnce = 32;

template <class Queue>
Queue ReservedQueue(size_t room) {
  typename Queue::container_type items;
  items.reserve(room);
  return Queue(typename Queue::value_compare(), std::move(items));
}
}  // namespace

// ---------------------------------------------------------------- sequences

namespace {
// Freed sequence frames, by size in steps of 64 bytes (larger ones go back to the heap), each list
// threaded through the frames themselves so that handing one back allocates nothing. Each block starts
// with a header naming its own class: a sequence whose class has no free frame takes the smallest larger
// one that is free, and it goes back to its own list when the sequence ends.
constexpr size_t kFrameStep = 64;
constexpr size_t kFrameClasses = 64;
constexpr size_t kHeader = __STDCPP_DEFAULT_NEW_ALIGNMENT__;  // keeps the frame aligned as new would
struct FreeFrame {
  FreeFrame* next;
};
// Frames the pool starts with, made with a thread's first scene: one sequence larger than any met
// before takes one of them instead of the heap (a room's sequences take a few hundred bytes each).
constexpr size_t kSeedFrames = 8;
constexpr size_t kSeedClass = 16;  // 1 KB
struct FramePool {
  FreeFrame* free[kFrameClasses] = {};
  size_t count = 0;
  bool seeded = false;
  bool closed = false;  // the thread is ending: frames go back to the heap
  ~FramePool() {
    closed = true;
    for (FreeFrame*& head : free)
      while (head) ::operator delete(std::exchange(head, head->next));
    count = 0;
  }
};
thread_local FramePool g_frames;

// The frame of a block and back; the header holds the block's class (kFrameClasses: one of its own size).
void* FrameOf(void* block, size_t c) {
  *static_cast<size_t*>(block) = c;
  return static_cast<char*>(block) + kHeader;
}
}  // namespace

void* Sequence::promise_type::operator new(std::size_t size) {
  const size_t c = (size + kFrameStep - 1) / kFrameStep;
  if (c >= kFrameClasses) return FrameOf(::operator new(size + kHeader), kFrameClasses);
  for (size_t k = c; k < kFrameClasses; ++k)
    if (FreeFrame* f = g_frames.free[k]) {
      g_frames.free[k] = f->next;
      --g_frames.count;
      return FrameOf(f, k);
    }
  return FrameOf(::operator new(c* kFrameStep + kHeader), c);
}

void Sequence::promise_type::operator delete(void* frame, std::size_t) noexcept {
  void* block = static_cast<char*>(frame) - kHeader;
  const size_t c = *static_cast<size_t*>(block);
  if (c >= kFrameClasses || g_frames.closed) {
    ::operator delete(block);
    return;
  }
  g_frames.free[c] = new (block) FreeFrame{g_frames.free[c]};
  ++g_frames.count;
}

size_t Sequence::pooled_frames() {
  return g_frames.count;
}

void Sequence::promise_type::WaitAwaiter::await_suspend(std::coroutine_handle<promise_type>) {
  promise->runner->Park(promise->serial, seconds);
}

SequenceRunner::SequenceRunner(std::function<double()> now)
    : now_(std::move(now)), wakes_(ReservedQueue<decltype(wakes_)>(kRoomAtOnce)) {
  entries_.reserve(kRoomAtOnce);
  if (!g_frames.seeded) {
    g_frames.seeded = true;
    for (size_t i = 0; i < kSeedFrames; ++i) {
      g_frames.free[kSeedClass] =
          new (::operator new(kSeedClass* kFrameStep + kHeader)) FreeFrame{g_frames.free[kSeedClass]};
      ++g_frames.count;
    }
  }
}

SequenceRunner::~SequenceRunner() {
  for (auto& e : entries_)
    if (e.handle) e.handle.destroy();
}

void SequenceRunner::Start(Behaviour* owner, Sequence s) {
  Sequence::Handle h = s.release();
  if (!h) return;
  h.promise().runner = this;
  h.promise().serial = next_serial_++;
  entries_.push_back({owner, h, h.promise().serial});
  Resume(entries_.size() - 1);
}

void SequenceRunner::Park(uint64_t serial, double seconds) {
  if (!(seconds > 0)) seconds = 0;  // a negative or NaN wait resumes at once, as a zero wait does
  wakes_.push({now_() + seconds, next_order_++, serial});
}

void SequenceRunner::Resume(size_t index) {
  Sequence::Handle h = entries_[index].handle;
  h.resume();
  // The step may have started or stopped other sequences: find this one again.
  size_t at = 0;
  Entry* e = FindEntry(h.promise().serial, &at);
  if (!e || !h.done()) return;
  std::exception_ptr error = h.promise().error;
  h.destroy();
  entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(at));
  if (error) std::rethrow_exception(error);
}

SequenceRunner::Entry* SequenceRunner::FindEntry(uint64_t serial, size_t* index) {
  for (size_t i = 0; i < entries_.size(); ++i)
    if (entries_[i].serial == serial) {
      *index = i;
      return &entries_[i];
    }
  return nullptr;
}

void SequenceRunner::StopAll(Behaviour* owner) {
  for (size_t i = 0; i < entries_.size();) {
    if (entries_[i].owner == owner) {
      entries_[i].handle.destroy();
      entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(i));
    } else {
      ++i;
    }
  }
}

double SequenceRunner::NextDue() {
  size_t at = 0;
  while (!wakes_.empty() && !FindEntry(wakes_.top().serial, &at)) wakes_.pop();
  return wakes_.empty() ? kNever : wakes_.top().due;
}

void SequenceRunner::FireNext() {
  if (NextDue() == kNever) return;
  Wake w = wakes_.top();
  wakes_.pop();
  size_t at = 0;
  if (FindEntry(w.serial, &at)) Resume(at);
}

size_t SequenceRunner::running() const {
  return entries_.size();
}

// ---------------------------------------------------------------- scheduled calls

Scheduler::Scheduler(std::function<double()> now)
    : now_(std::move(now)), queue_(ReservedQueue<decltype(queue_)>(kRoomAtOnce)) {
  calls_.reserve(kRoomAtOnce);
  free_.reserve(kRoomAtOnce);
}

uint32_t Scheduler::Add(Behaviour* owner, std::string_view op, double due, double period) {
  ENGINE_CHECK(owner != nullptr, "scheduled call without an owner");
  const std::string_view name = owner->OpName(op);
  ENGINE_CHECK(name.data() != nullptr,
               "unknown operation \"" + std::string(op) + "\" scheduled on " + owner->type_name());
  const uint32_t slot = AcquireSlot(calls_, free_);
  Call& c = calls_[slot];
  c.owner = owner;
  c.op = name;
  c.due = due;
  c.period = period;
  c.alive = true;
  ++live_;
  Push(slot);
  return slot;
}

void Scheduler::Push(uint32_t slot) {
  queue_.push({calls_[slot].due, next_order_++, slot, calls_[slot].generation});
}

void Scheduler::Kill(uint32_t slot) {
  Call& c = calls_[slot];
  if (!c.alive) return;
  c.alive = false;
  c.owner = nullptr;
  c.op = {};
  ++c.generation;
  --live_;
  free_.push_back(slot);
}

void Scheduler::Invoke(Behaviour* owner, std::string_view op, double delay) {
  Add(owner, op, now_() + (delay > 0 ? delay : 0), 0);
}

void Scheduler::InvokeRepeating(Behaviour* owner, std::string_view op, double first, double period) {
  ENGINE_CHECK(period > 0, "repeating call \"" + std::string(op) + "\" needs a period above 0");
  Add(owner, op, now_() + (first > 0 ? first : 0), period);
}

bool Scheduler::IsInvoking(const Behaviour* owner, std::string_view op) const {
  for (const Call& c : calls_)
    if (c.alive && c.owner == owner && c.op == op) return true;
  return false;
}

void Scheduler::Cancel(const Behaviour* owner, std::string_view op) {
  for (uint32_t i = 0; i < calls_.size(); ++i)
    if (calls_[i].alive && calls_[i].owner == owner && calls_[i].op == op) Kill(i);
}

void Scheduler::CancelAll(const Behaviour* owner) {
  for (uint32_t i = 0; i < calls_.size(); ++i)
    if (calls_[i].alive && calls_[i].owner == owner) Kill(i);
}

void Scheduler::DropStale() {
  while (!queue_.empty()) {
    const Due& d = queue_.top();
    const Call& c = calls_[d.slot];
    if (c.alive && c.generation == d.generation && c.due == d.due) return;
    queue_.pop();
  }
}

double Scheduler::NextDue() {
  DropStale();
  return queue_.empty() ? kNever : queue_.top().due;
}

void Scheduler::FireNext() {
  DropStale();
  if (queue_.empty()) return;
  Due d = queue_.top();
  queue_.pop();
  Call& c = calls_[d.slot];
  Behaviour* owner = c.owner;
  // The name is taken before the slot may be freed or moved; it is the owner's own.
  const std::string_view op = c.op;
  if (c.period > 0) {
    // Re-arm from the due time, not from now, so a repeating call never drifts.
    c.due += c.period;
    Push(d.slot);
  } else {
    Kill(d.slot);
  }
  owner->CallOp(op);
}

}  // namespace engine
