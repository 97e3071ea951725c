#pragma once
// A copyable `void()` callable that keeps what it captures inside itself up to `Callback::kInline`
// bytes (std::function keeps two pointers' worth), so an on-complete capturing `this` and a few values
// is made, copied and run without touching the heap. A larger callable is kept on the heap.

#include <cstddef>
#include <new>
#include <type_traits>
#include <utility>

namespace engine {

class Callback {
 public:
  static constexpr std::size_t kInline = 64;

  Callback() = default;
  Callback(std::nullptr_t) {}  // NOLINT(google-explicit-constructor): `= nullptr` clears it
  template <class F, class D = std::decay_t<F>,
            std::enable_if_t<!std::is_same_v<D, Callback> && std::is_invocable_r_v<void, D&>, int> = 0>
  Callback(F&& f) {  // NOLINT(google-explicit-constructor): a lambda converts as to std::function
    if constexpr (kFits<D>) {
      ::new (static_cast<void*>(buf_)) D(std::forward<F>(f));
      ops_ = &kInlineOps<D>;
    } else {
      *reinterpret_cast<D**>(buf_) = new D(std::forward<F>(f));
      ops_ = &kHeapOps<D>;
    }
  }
  Callback(const Callback& o) {
    if (o.ops_) o.ops_->copy(o.buf_, buf_);
    ops_ = o.ops_;
  }
  Callback(Callback&& o) noexcept { Take(o); }
  Callback& operator=(const Callback& o) {
    if (this != &o) *this = Callback(o);
    return *this;
  }
  Callback& operator=(Callback&& o) noexcept {
    if (this != &o) {
      Reset();
      Take(o);
    }
    return *this;
  }
  Callback& operator=(std::nullptr_t) {
    Reset();
    return *this;
  }
  ~Callback() { Reset(); }

  explicit operator bool() const { return ops_ != nullptr; }
  void operator()() { ops_->call(buf_); }
  /// Whether a callable of type F is kept inside (for tests).
  template <class F>
  static constexpr bool kFits =
      sizeof(F) <= kInline &&
      alignof(F) <= alignof(std::max_align_t) && std::is_nothrow_move_constructible_v<F>;

 private:
  struct Ops {
    void (*call)(void* self);
    void (*copy)(const void* from, void* to);
    void (*move)(void* from, void* to) noexcept;  ///< leaves `from` destroyed
    void (*destroy)(void* self) noexcept;
  };
  template <class D>
  static constexpr Ops kInlineOps = {
      [](void* self) { (*static_cast<D*>(self))(); },
      [](const void* from, void* to) { ::new (to) D(*static_cast<const D*>(from)); },
      [](void* from, void* to) noexcept {
        ::new (to) D(std::move(*static_cast<D*>(from)));
        static_cast<D*>(from)->~D();
      },
      [](void* self) noexcept { static_cast<D*>(self)->~D(); },
  };
  template <class D>
  static constexpr Ops kHeapOps = {
      [](void* self) { (**static_cast<D**>(self))(); },
      [](const void* from, void* to) { *static_cast<D**>(to) = new D(**static_cast<D* const*>(from)); },
      [](void* from, void* to) noexcept { *static_cast<D**>(to) = *static_cast<D**>(from); },
      [](void* self) noexcept { delete *static_cast<D**>(self); },
  };

  void Take(Callback& o) noexcept {
    if (o.ops_) o.ops_->move(o.buf_, buf_);
    ops_ = std::exchange(o.ops_, nullptr);
  }
  void Reset() noexcept {
    if (ops_) std::exchange(ops_, nullptr)->destroy(buf_);
  }

  alignas(std::max_align_t) unsigned char buf_[kInline];
  const Ops* ops_ = nullptr;
};

}  // namespace engine
