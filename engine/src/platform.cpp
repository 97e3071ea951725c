/*
 * Draws random numbers, checks web and store addresses, and stands in for the device by recording
 * what the game asks of it. Each recording call first updates the object's own state, then reports
 * an event if a trace is attached. That state is therefore kept even without a trace. Requests
 * that are refused or repeated return early, leaving neither state nor event.
 */
#include "engine/platform.h"

#include <algorithm>
#include <cctype>
#include <iostream>

#include "engine/trace.h"

namespace engine {

// The upper bound is exclusive: Range(0, 3) gives 0, 1 or 2. An empty or reversed range returns lo
// without drawing, so the generator does not advance.
int Random::Range(int lo, int hi) {
  if (hi <= lo) return lo;
  return std::uniform_int_distribution<int>(lo, hi - 1)(gen_);
}

float Random::RangeF(float lo, float hi) {
  // 24 random bits over 2^24 - 1 steps give both ends exactly; the blend is done in double so that even
  // the widest float bounds cannot overflow. Reversed bounds give a value between them.
  constexpr uint64_t kSteps = (uint64_t{1} << 24) - 1;
  double u = static_cast<double>(gen_() >> 40) / static_cast<double>(kSteps);
  double v = static_cast<double>(lo) + (static_cast<double>(hi) - static_cast<double>(lo)) * u;
  // std::clamp requires ordered bounds, hence the min and max for a reversed pair.
  return std::clamp(static_cast<float>(v), std::min(lo, hi), std::max(lo, hi));
}

bool IsOpenableAddress(const std::string& url) {
  // Read as unsigned, since a signed char would make UTF-8 bytes negative and the test below would
  // refuse them as control characters.
  for (unsigned char c : url)
    if (c <= 0x20 || c == 0x7f) return false;
  std::string lower = url;
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  for (const char* scheme : {"https://", "http://", "market://", "itms-apps://"})
    if (lower.rfind(scheme, 0) == 0 && lower.size() > std::string(scheme).size()) return true;
  return false;
}

void Platform::DebugLog(const std::string& message) {
  if (!debug_log_) return;
  debug_lines_.push_back(message);
  std::cerr << "debug: " << message << '\n';
}

void RecordingPlatform::Vibrate(int64_t milliseconds) {
  // The device refuses a negative duration, so the stand-in does not pretend it buzzed.
  if (milliseconds < 0) return;
  vibrations.push_back(milliseconds);
  if (trace_ && trace_->active()) trace_->Emit("vibrate", {{"ms", milliseconds}});
}

void RecordingPlatform::VibratePattern(const std::vector<int64_t>& pattern, int repeat) {
  // The device refuses a whole pattern with a negative duration in it.
  if (std::any_of(pattern.begin(), pattern.end(), [](int64_t ms) { return ms < 0; })) return;
  patterns.emplace_back(pattern, repeat);
  if (!trace_) return;
  // Builds the JSON array by hand: {0, 100, 50} becomes [0,100,50], and an empty pattern becomes
  // [].
  std::string text = "[";
  for (size_t i = 0; i < pattern.size(); ++i) {
    if (i > 0) text += ',';
    text += std::to_string(pattern[i]);
  }
  text += ']';
  trace_->Emit("vibrate", {{"pattern", RawJson{text}}, {"repeat", int64_t{repeat}}});
}

void RecordingPlatform::CancelVibration() {
  ++cancels;
  // Shares the "vibrate" event name with the two methods above; the field (ms, pattern or cancel)
  // tells them apart.
  if (trace_ && trace_->active()) trace_->Emit("vibrate", {{"cancel", true}});
}

void RecordingPlatform::OpenUrl(const std::string& url) {
  urls.push_back(url);
  if (trace_ && trace_->active()) trace_->Emit("open_url", {{"url", url}});
}

// Only the count is kept here; via reaches nothing but the trace.
void RecordingPlatform::RecordNetworkSettings(const std::string& via) {
  ++network_settings;
  if (trace_ && trace_->active()) trace_->Emit("network_settings", {{"via", via}});
}

void RecordingPlatform::Quit() {
  if (quit_) return;  // the game ends once, however many buttons ask
  quit_ = true;
  if (trace_ && trace_->active()) trace_->Emit("quit");
}

// The field holds just the latest value, while an active trace gets an event per call, even for an
// unchanged value.
void RecordingPlatform::SetSleepTimeout(int seconds) {
  sleep_timeout = seconds;
  if (trace_ && trace_->active())
    trace_->Emit("setting", {{"name", std::string("sleep_timeout")}, {"value", int64_t{seconds}}});
}

void RecordingPlatform::SetTargetFrameRate(int fps) {
  target_frame_rate = fps;
  if (trace_ && trace_->active())
    trace_->Emit("setting", {{"name", std::string("target_frame_rate")}, {"value", int64_t{fps}}});
}

void RecordingPlatform::SetMultiTouch(bool on) {
  multi_touch = on;
  if (trace_ && trace_->active())
    trace_->Emit("setting", {{"name", std::string("multi_touch")}, {"value", on}});
}

void RecordingPlatform::SetCursorVisible(bool visible) {
  cursor_visible_ = visible;
  if (trace_ && trace_->active())
    trace_->Emit("setting", {{"name", std::string("cursor_visible")}, {"value", visible}});
}

}  // namespace engine
