#pragma once
// Scripts of input actions for the headless driver: one action a line, replayed frame by frame so any
// person or program can replay a session. The format is in the README.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/math.h"

namespace engine {
class Engine;
struct TraceEvent;
}  // namespace engine

namespace app {

/// The longest wait, drag or timeout a script may ask for: a day of game time.
inline constexpr double kMaxScriptSeconds = 86400;
/// How far from the screen's corner a script may put the pointer, in pixels either way.
inline constexpr double kMaxScriptPixels = 1e6;

struct Action {
  enum class Type { kWait, kWaitUntil, kTap, kPress, kMove, kDrag, kDragOverTag, kRelease, kBack, kQuit };
  Type type;
  int line = 0;
  std::string text;                ///< the line as written, for messages
  std::string target;              ///< object name or path; tag for drag_over_tag; kind for wait_until
  std::optional<engine::Vec2> at;  ///< a screen point instead of a target
  double seconds = 0;              ///< wait; drag duration; wait_until timeout
  std::vector<std::pair<std::string, std::string>> match;  ///< wait_until field=value pairs
};

/// Parses a script. On a bad line returns nullopt and sets `error` to "FILE:LINE: what".
std::optional<std::vector<Action>> ParseScript(const std::string& text, const std::string& file,
                                               std::string* error);

/// Plays a parsed script against an engine, frame by frame.
class ScriptPlayer {
 public:
  ScriptPlayer(engine::Engine& engine, std::vector<Action> actions, std::string file, double dt);
  ~ScriptPlayer();
  /// Queues this frame's input. Returns false once every action has finished. Sets `error` (and returns
  /// false) when an action cannot be carried out, e.g. a named object that is not in the scene.
  bool Tick(std::string* error);

 private:
  struct State;
  std::unique_ptr<State> s_;
};

}  // namespace app
