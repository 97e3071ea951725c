#pragma once
// The window's manners that need no display: the size it opens at on a screen, its stored place and
// size (window.json in the data directory), and when the game holds its time and sound.

#include <SDL.h>

#include <optional>
#include <string>

namespace app {

struct WindowRect {
  int x = 0, y = 0, width = 0, height = 0;
  friend bool operator==(const WindowRect&, const WindowRect&) = default;
};

/// The largest 16:9 window that fits the usable area `usable` with a margin of 5 % on every side,
/// centred in it (exactly 16:9 in even sizes, at least 320x180).
WindowRect FitWindow(const WindowRect& usable);

/// The window's place, size and full-screen state, as kept between launches.
struct WindowState {
  WindowRect rect;  ///< the place and size of the window when not full screen
  bool fullscreen = false;
};

/// The state as one JSON object.
std::string WindowStateJson(const WindowState& s);

/// Parses stored state. Nothing, with the reason in `error`, when the text is not a window state (not
/// JSON, a key missing or of the wrong type, a size below 320x180 or above 16384).
std::optional<WindowState> ParseWindowState(const std::string& text, std::string* error);

/// True when a stored window is still usable on a screen whose usable area is `usable`: its title bar
/// row (the top 32 pixels of its middle) lies inside, and it is not larger than the area.
bool StillFits(const WindowRect& stored, const WindowRect& usable);

/// When the game holds: while the window has lost the keyboard focus, or is minimised or hidden. The
/// window starts focused (without a window manager no focus event may ever come); being shown again or
/// a press in it ends a lost focus as well.
class FocusHold {
 public:
  /// Takes a window event. True when it changed whether the game is held.
  bool Handle(const SDL_Event& e);
  bool held() const { return focus_lost_ || hidden_; }

 private:
  bool focus_lost_ = false;
  bool hidden_ = false;
};

}  // namespace app
