/*
 * Turns engine events into JSON lines. Emit stamps an event with clock_, writes it to out_, hands
 * it to the listeners and, when keep_ is set, stores it in events_ for OfKind to search.
 */
#include "engine/trace.h"

#include <cmath>
#include <nlohmann/json.hpp>
#include <ostream>

namespace engine {

namespace {

nlohmann::json ToJsonValue(const TraceValue& v) {
  return std::visit(
      [](const auto& x) -> nlohmann::json {
        using T = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<T, RawJson>) {
          return nlohmann::json::parse(x.text, nullptr, /*allow_exceptions=*/false);
        } else if constexpr (std::is_same_v<T, double>) {
          // Round to microseconds' worth of digits so traces read cleanly and compare across runs.
          return std::round(x * 1e6) / 1e6;
        } else {
          return x;
        }
      },
      v);
}

}  // namespace

Trace::Trace() = default;
Trace::~Trace() = default;

const TraceValue* TraceEvent::Get(const std::string& key) const {
  for (auto& [k, v] : fields)
    if (k == key) return &v;
  return nullptr;
}

// A missing key gives an empty string. A string field comes back bare, without JSON quotes, and
// other types as JSON text.
std::string TraceEvent::Text(const std::string& key) const {
  const TraceValue* v = Get(key);
  if (!v) return "";
  if (auto* s = std::get_if<std::string>(v)) return *s;
  return ToJsonValue(*v).dump();
}

std::string TraceEvent::ToJson() const {
  nlohmann::ordered_json j;
  j["t"] = std::round(stamp.t * 1e6) / 1e6;
  j["st"] = std::round(stamp.st * 1e6) / 1e6;
  j["frame"] = stamp.frame;
  j["scene"] = stamp.scene;
  j["kind"] = kind;
  for (auto& [k, v] : fields) j[k] = ToJsonValue(v);
  // Invalid UTF-8 is replaced, since the default handler would throw on it.
  return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

void Trace::Emit(std::string kind, TraceFields fields) {
  if (!active()) return;  // no one reads it: no stamp, no text
  TraceEvent e{clock_ ? clock_() : TraceStamp{}, std::move(kind), std::move(fields)};
  if (out_) *out_ << e.ToJson() << '\n';
  for (auto& l : listeners_) l(e);
  // The event is moved away here, so this must stay after the writer and the listeners.
  if (keep_) events_.push_back(std::move(e));
}

// The pointers refer into events_ and hold only while those events stay in place.
std::vector<const TraceEvent*> Trace::OfKind(const std::string& kind) const {
  std::vector<const TraceEvent*> out;
  for (auto& e : events_)
    if (e.kind == kind) out.push_back(&e);
  return out;
}

}  // namespace engine
