#pragma once
// Platform services in the window: every call is recorded and traced exactly as the recording stand-in
// does (the same "vibrate", "open_url", "quit" and "setting" records), and then carried out where the
// machine can: the address opened in the browser, the cursor shown or hidden, the screen kept awake,
// vibration played on a haptic device when there is one.

#include <memory>
#include <string>
#include <vector>

#include "engine/platform.h"

struct _SDL_Haptic;

namespace engine_sdl {

class SdlPlatform : public engine::Platform {
 public:
  /// `screen` is the engine's screen (the reference canvas the window is letterboxed to).
  SdlPlatform(engine::Trace* trace, Size screen);
  ~SdlPlatform() override;

  void Vibrate(int64_t milliseconds) override;
  void VibratePattern(const std::vector<int64_t>& pattern, int repeat) override;
  void CancelVibration() override;
  void OpenUrl(const std::string& url) override;
  /// Windows and macOS: their settings addresses; elsewhere the first of the desktops' network settings
  /// programs found on the PATH, started with fixed arguments; with none, nothing.
  void OpenNetworkSettings() override;
  void Quit() override { record_.Quit(); }
  bool quit_requested() const override { return record_.quit_requested(); }
  Size screen_size() const override { return record_.screen_size(); }
  void SetSleepTimeout(int seconds) override;
  void SetTargetFrameRate(int fps) override { record_.SetTargetFrameRate(fps); }
  void SetMultiTouch(bool on) override { record_.SetMultiTouch(on); }
  void SetCursorVisible(bool visible) override;
  bool cursor_visible() const override { return record_.cursor_visible(); }

  /// What was asked so far (the same fields the recording stand-in keeps).
  const engine::RecordingPlatform& record() const { return record_; }

 private:
  engine::RecordingPlatform record_;
  _SDL_Haptic* haptic_ = nullptr;
};

}  // namespace engine_sdl
