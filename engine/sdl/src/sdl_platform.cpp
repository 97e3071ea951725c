#include "engine_sdl/sdl_platform.h"

#include <SDL.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <string>
#include <thread>

namespace engine_sdl {

SdlPlatform::SdlPlatform(engine::Trace* trace, Size screen) : record_(trace) {
  record_.SetScreenSize(screen);
  SDL_DisableScreenSaver();  // a child playing does not touch the keyboard
  if (SDL_InitSubSystem(SDL_INIT_HAPTIC) == 0 && SDL_NumHaptics() > 0) {
    haptic_ = SDL_HapticOpen(0);
    if (haptic_ && SDL_HapticRumbleInit(haptic_) != 0) {
      SDL_HapticClose(haptic_);
      haptic_ = nullptr;
    }
  }
}

SdlPlatform::~SdlPlatform() {
  if (haptic_) SDL_HapticClose(haptic_);
  SDL_QuitSubSystem(SDL_INIT_HAPTIC);
}

void SdlPlatform::Vibrate(int64_t milliseconds) {
  record_.Vibrate(milliseconds);
  if (haptic_ && milliseconds > 0)
    SDL_HapticRumblePlay(haptic_, 0.75f, Uint32(std::min<int64_t>(milliseconds, 10000)));
}

void SdlPlatform::VibratePattern(const std::vector<int64_t>& pattern, int repeat) {
  record_.VibratePattern(pattern, repeat);
  // A rumble motor plays one stretch: the first "on" part of the pattern.
  if (haptic_ && pattern.size() > 1 && pattern[1] > 0)
    SDL_HapticRumblePlay(haptic_, 0.75f, Uint32(std::min<int64_t>(pattern[1], 10000)));
}

void SdlPlatform::CancelVibration() {
  record_.CancelVibration();
  if (haptic_) SDL_HapticRumbleStop(haptic_);
}

void SdlPlatform::OpenUrl(const std::string& url) {
  record_.OpenUrl(url);
  if (!engine::IsOpenableAddress(url)) {
    std::cerr << "dental-clinic: warning: address not opened (only http, https and store links are): " << url
              << "\n";
    return;
  }
  SDL_OpenURL(url.c_str());  // its result says nothing about whether a browser opened
}

namespace {

/// The full path of `program` in a folder of the PATH, or "".
std::string FindOnPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  if (!path) return "";
  std::string dirs = path;
  for (size_t start = 0; start <= dirs.size();) {
    const size_t end = std::min(dirs.find(':', start), dirs.size());
    const std::string dir = dirs.substr(start, end - start);
    if (!dir.empty() && dir[0] == '/') {
      const std::string candidate = dir + "/" + program;
      if (access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    start = end + 1;
  }
  return "";
}

}  // namespace

void SdlPlatform::OpenNetworkSettings() {
#if defined(_WIN32)
  record_.RecordNetworkSettings("ms-settings:network-wifi");
  SDL_OpenURL("ms-settings:network-wifi");
#elif defined(__APPLE__)
  record_.RecordNetworkSettings("x-apple.systempreferences:com.apple.preference.network");
  SDL_OpenURL("x-apple.systempreferences:com.apple.preference.network");
#else
  // Fixed programs and arguments: nothing from outside the game reaches the command.
  struct Known {
    const char* program;
    const char* argument;
  };
  for (const Known& k : {Known{"gnome-control-center", "wifi"}, Known{"nm-connection-editor", nullptr},
                         Known{"systemsettings", "kcm_networkmanagement"}}) {
    const std::string full = FindOnPath(k.program);
    if (full.empty()) continue;
    std::string program = full, argument = k.argument ? k.argument : "";
    char* argv[] = {program.data(), k.argument ? argument.data() : nullptr, nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, full.c_str(), nullptr, nullptr, argv, environ) != 0) continue;
    std::thread([pid] { waitpid(pid, nullptr, 0); }).detach();  // reaped whenever it closes
    record_.RecordNetworkSettings(k.program);
    return;
  }
  record_.RecordNetworkSettings("");
#endif
}

void SdlPlatform::SetSleepTimeout(int seconds) {
  record_.SetSleepTimeout(seconds);
  SDL_DisableScreenSaver();  // the screen stays on while the game runs, whatever the timeout asked
}

void SdlPlatform::SetCursorVisible(bool visible) {
  record_.SetCursorVisible(visible);
  SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE);
}

}  // namespace engine_sdl
