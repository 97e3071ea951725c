#pragma once
// An event other behaviours listen to: callbacks without arguments, called in the order they subscribed.

#include <functional>
#include <utility>
#include <vector>

namespace engine {

class Event {
 public:
  using Handle = int;
  Handle Subscribe(std::function<void()> fn) {
    listeners_.emplace_back(++last_, std::move(fn));
    return last_;
  }
  void Unsubscribe(Handle h) {
    std::erase_if(listeners_, [h](const auto& l) { return l.first == h; });
  }
  /// Calls every listener; one that subscribes or unsubscribes meanwhile takes effect from the next call.
  void Raise() const {
    auto now = listeners_;
    for (auto& [handle, fn] : now) fn();
  }
  bool empty() const { return listeners_.empty(); }

 private:
  std::vector<std::pair<Handle, std::function<void()>>> listeners_;
  Handle last_ = 0;
};

}  // namespace engine
