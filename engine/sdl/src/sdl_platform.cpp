#include "engine_sdl/sdl_platform.h"

#include <SDL.h>

#include <algorithm>
#include <iostream>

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

void SdlPlatform::SetSleepTimeout(int seconds) {
  record_.SetSleepTimeout(seconds);
  SDL_DisableScreenSaver();  // the screen stays on while the game runs, whatever the timeout asked
}

void SdlPlatform::SetCursorVisible(bool visible) {
  record_.SetCursorVisible(visible);
  SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE);
}

}  // namespace engine_sdl
