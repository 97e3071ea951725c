#pragma once
// Platform services the game asks of the device, behind one interface: vibration, opening an address,
// quitting, the screen, sleep timeout, frame rate, multi-touch, the debug log, and the one seeded random
// generator. The recording stand-in used headless and in tests writes each call to the trace.

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace engine {

class Trace;

/// The game's one random generator, seeded once per run so a run can be replayed.
class Random {
 public:
  explicit Random(uint64_t seed = 1) : gen_(seed) {}
  void Seed(uint64_t seed) { gen_.seed(seed); }
  /// A uniform integer in [lo, hi); lo when hi <= lo.
  int Range(int lo, int hi);
  /// A uniform float in [lo, hi].
  float RangeF(float lo, float hi);

 private:
  std::mt19937_64 gen_;
};

/// True for an address the game may hand to the system's opener: http, https or an app store link
/// (market:, itms-apps:), with no spaces or control characters. Anything else could start a program or
/// open a local file.
bool IsOpenableAddress(const std::string& url);

class Platform {
 public:
  virtual ~Platform() = default;
  virtual void Vibrate(int64_t milliseconds) = 0;
  /// Off/on durations in ms; `repeat` is the index to repeat from, or -1 for once.
  virtual void VibratePattern(const std::vector<int64_t>& pattern, int repeat) = 0;
  virtual void CancelVibration() = 0;
  /// Opens an address in the browser or store. The caller never learns whether it opened.
  virtual void OpenUrl(const std::string& url) = 0;
  /// Opens the system's network (Wi-Fi) settings where there is a known way to; otherwise nothing.
  virtual void OpenNetworkSettings() = 0;
  /// Asks the game to end after this frame.
  virtual void Quit() = 0;
  virtual bool quit_requested() const = 0;

  struct Size {
    int width = 1920, height = 1080;
  };
  virtual Size screen_size() const = 0;
  /// Screen sleep timeout in seconds; -1 never sleeps.
  virtual void SetSleepTimeout(int seconds) = 0;
  virtual void SetTargetFrameRate(int fps) = 0;
  virtual void SetMultiTouch(bool on) = 0;
  virtual void SetCursorVisible(bool visible) = 0;
  virtual bool cursor_visible() const = 0;

  /// Writes `message` to the debug log while it is switched on (off at launch).
  void DebugLog(const std::string& message);
  void SetDebugLog(bool on) { debug_log_ = on; }
  bool debug_log() const { return debug_log_; }
  /// What the debug log received (kept for tests; the window also prints it).
  const std::vector<std::string>& debug_lines() const { return debug_lines_; }

 private:
  bool debug_log_ = false;
  std::vector<std::string> debug_lines_;
};

/// Does nothing on a device; records every call, and writes vibrate, open_url, quit and setting
/// records to the trace when it has one.
class RecordingPlatform : public Platform {
 public:
  /// The records have room for a long run's calls made with it (a frame that vibrates allocates nothing).
  explicit RecordingPlatform(Trace* trace = nullptr) : trace_(trace) { vibrations.reserve(256); }
  void SetTrace(Trace* trace) { trace_ = trace; }

  void Vibrate(int64_t milliseconds) override;
  void VibratePattern(const std::vector<int64_t>& pattern, int repeat) override;
  void CancelVibration() override;
  void OpenUrl(const std::string& url) override;
  /// Opens nothing; records the call ("network_settings", with `via` "").
  void OpenNetworkSettings() override { RecordNetworkSettings(""); }
  /// Records that the network settings were asked for and how they were opened ("" : not at all).
  void RecordNetworkSettings(const std::string& via);
  void Quit() override;
  bool quit_requested() const override { return quit_; }
  Size screen_size() const override { return size_; }
  void SetScreenSize(Size s) { size_ = s; }
  void SetSleepTimeout(int seconds) override;
  void SetTargetFrameRate(int fps) override;
  void SetMultiTouch(bool on) override;
  void SetCursorVisible(bool visible) override;
  bool cursor_visible() const override { return cursor_visible_; }

  // What was asked, for tests.
  std::vector<int64_t> vibrations;
  std::vector<std::pair<std::vector<int64_t>, int>> patterns;
  int cancels = 0;
  std::vector<std::string> urls;
  int network_settings = 0;
  int sleep_timeout = 0;
  int target_frame_rate = 0;
  bool multi_touch = true;

 private:
  Trace* trace_ = nullptr;
  bool quit_ = false;
  Size size_;
  bool cursor_visible_ = true;
};

}  // namespace engine
