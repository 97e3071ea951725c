#include "window_state.h"

#include <algorithm>
#include <nlohmann/json.hpp>

namespace app {

WindowRect FitWindow(const WindowRect& usable) {
  const double room_w = usable.width * 0.9, room_h = usable.height * 0.9;
  // A multiple of 32 pixels wide, so that the height is a whole and even number at exactly 16:9.
  const int w = std::max(int(std::min(room_w, room_h * 16 / 9)) / 32 * 32, 320), h = w * 9 / 16;
  return {usable.x + (usable.width - w) / 2, usable.y + (usable.height - h) / 2, w, h};
}

std::string WindowStateJson(const WindowState& s) {
  nlohmann::json j = {{"x", s.rect.x},
                      {"y", s.rect.y},
                      {"width", s.rect.width},
                      {"height", s.rect.height},
                      {"fullscreen", s.fullscreen}};
  return j.dump() + "\n";
}

std::optional<WindowState> ParseWindowState(const std::string& text, std::string* error) {
  nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
  if (j.is_discarded() || !j.is_object()) {
    *error = "not a JSON object";
    return std::nullopt;
  }
  WindowState s;
  for (auto [key, out] : {std::pair{"x", &s.rect.x}, std::pair{"y", &s.rect.y},
                          std::pair{"width", &s.rect.width}, std::pair{"height", &s.rect.height}}) {
    auto it = j.find(key);
    if (it == j.end() || !it->is_number_integer() || it->get<int64_t>() < -100000 ||
        it->get<int64_t>() > 100000) {
      *error = std::string("\"") + key + "\": expected a whole number of pixels";
      return std::nullopt;
    }
    *out = it->get<int>();
  }
  auto full = j.find("fullscreen");
  if (full == j.end() || !full->is_boolean()) {
    *error = "\"fullscreen\": expected true or false";
    return std::nullopt;
  }
  s.fullscreen = full->get<bool>();
  if (s.rect.width < 320 || s.rect.height < 180 || s.rect.width > 16384 || s.rect.height > 16384) {
    *error = "size " + std::to_string(s.rect.width) + "x" + std::to_string(s.rect.height) +
             " is outside 320x180 to 16384x16384";
    return std::nullopt;
  }
  return s;
}

bool StillFits(const WindowRect& stored, const WindowRect& usable) {
  if (stored.width > usable.width || stored.height > usable.height) return false;
  const int mid = stored.x + stored.width / 2;
  return mid >= usable.x && mid < usable.x + usable.width && stored.y >= usable.y &&
         stored.y + 32 <= usable.y + usable.height;
}

bool FocusHold::Handle(const SDL_Event& e) {
  const bool before = held();
  if (e.type == SDL_MOUSEBUTTONDOWN || e.type == SDL_FINGERDOWN) {
    // A press in the window: it is in front, whatever focus events did or did not come.
    focus_lost_ = false;
    return held() != before;
  }
  if (e.type != SDL_WINDOWEVENT) return false;
  switch (e.window.event) {
    case SDL_WINDOWEVENT_FOCUS_LOST:
      focus_lost_ = true;
      break;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
      focus_lost_ = false;
      break;
    case SDL_WINDOWEVENT_MINIMIZED:
    case SDL_WINDOWEVENT_HIDDEN:
      hidden_ = true;
      break;
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_SHOWN:
    case SDL_WINDOWEVENT_MAXIMIZED:
      // Back on the screen. Without a window manager a window shown again never gets the focus back
      // by an event, so being shown ends a lost focus too; a window manager sends its own events after.
      hidden_ = false;
      focus_lost_ = false;
      break;
    default:
      break;
  }
  return held() != before;
}

}  // namespace app
