#pragma once
// The trace: one record per observable event (scene loads, button pressability, activation, sounds,
// preference writes, time scale, volume, vibration, addresses opened, quit, ...). Written as JSON lines
// by the headless driver; read by tests, scripts ("wait until") and outside checks.
//
// Every record carries t (unscaled seconds since launch), st (game seconds since the current scene
// started), frame, scene and kind, then the event's own fields. Kind and field names are an interface.

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace engine {

/// A JSON text inserted as it is (for analytics arguments and patterns).
struct RawJson {
  std::string text;
  friend bool operator==(const RawJson&, const RawJson&) = default;
};

using TraceValue = std::variant<bool, int64_t, double, std::string, RawJson>;
using TraceFields = std::vector<std::pair<std::string, TraceValue>>;

struct TraceStamp {
  double t = 0;
  double st = 0;
  uint64_t frame = 0;
  std::string scene;
};

struct TraceEvent {
  TraceStamp stamp;
  std::string kind;
  TraceFields fields;

  /// The field `key`, or nullptr.
  const TraceValue* Get(const std::string& key) const;
  /// The field as text: strings as they are, numbers and booleans as JSON writes them; "" if absent.
  std::string Text(const std::string& key) const;
  /// One JSON object on one line, without the newline.
  std::string ToJson() const;
};

class Trace {
 public:
  Trace();
  ~Trace();
  /// Where stamps come from (the engine's clock); without one, stamps are zero.
  void SetClock(std::function<TraceStamp()> clock) { clock_ = std::move(clock); }
  /// Also writes every record as a JSON line to `out` (not owned; must outlive the trace).
  void SetStream(std::ostream* out) { out_ = out; }
  /// Keeps every record in memory (tests and scripts read them back).
  void SetKeep(bool keep) { keep_ = keep; }
  /// Called with each record as it is written.
  void AddListener(std::function<void(const TraceEvent&)> listener) {
    listeners_.push_back(std::move(listener));
  }

  /// Whether a record goes anywhere (a stream, the kept records or a listener). While it does not, Emit
  /// does nothing, and a caller may skip building the fields too.
  bool active() const { return out_ != nullptr || keep_ || !listeners_.empty(); }
  void Emit(std::string kind, TraceFields fields = {});

  const std::vector<TraceEvent>& events() const { return events_; }
  /// Records of `kind`, in order.
  std::vector<const TraceEvent*> OfKind(const std::string& kind) const;
  void Clear() { events_.clear(); }

 private:
  std::function<TraceStamp()> clock_;
  std::ostream* out_ = nullptr;
  bool keep_ = true;
  std::vector<TraceEvent> events_;
  std::vector<std::function<void(const TraceEvent&)>> listeners_;
};

}  // namespace engine
