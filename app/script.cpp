/*
 * Reads a script of input actions and plays it into the engine frame by frame. ParseScript checks
 * the whole text up front and yields a list of Actions, while object names are looked up later,
 * when their action runs. The player's Tick, meant to be called once a frame, starts or continues
 * the current action through State::Run, which queues pointer and key input. Meanwhile a trace
 * listener watches for the event of the coming wait_until and sets `seen`, which Run then reads.
 * Both sides share State, where `next` is the action being played and `watch` the wait being
 * listened for.
 */
#include "script.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <sstream>

#include "engine/engine.h"
#include "engine/physics.h"
#include "engine/scene.h"
#include "engine/shown.h"
#include "engine/trace.h"
#include "parse.h"

namespace app {

namespace {

// The words of a line, split at blanks; a double-quoted part ("Talking Pinguin") keeps its blanks and
// loses its quotes. False for a quote that is not closed.
bool Words(const std::string& line, std::vector<std::string>* out) {
  // `in_word` is kept apart from `w` so that "" counts as a word although it is empty. Quotes may
  // open in mid-word: name="a b" becomes the one word name=a b.
  std::string w;
  bool in_word = false, quoted = false;
  for (char c : line) {
    if (c == '"') {
      quoted = !quoted;
      in_word = true;
    } else if (!quoted && std::isspace(static_cast<unsigned char>(c))) {
      if (in_word) out->push_back(w);
      w.clear();
      in_word = false;
    } else {
      w += c;
      in_word = true;
    }
  }
  if (in_word) out->push_back(w);
  return !quoted;
}

}  // namespace

// The first bad line ends the parse with "file:line: reason" in `error` and no actions, so a
// script with a mistake near its end does not start playing.
std::optional<std::vector<Action>> ParseScript(const std::string& text, const std::string& file,
                                               std::string* error) {
  const std::string kMaxSeconds = std::to_string(static_cast<int>(kMaxScriptSeconds));
  std::vector<Action> actions;
  std::istringstream in(text);
  std::string raw;
  int number = 0;
  while (std::getline(in, raw)) {
    ++number;
    // The comment is cut off before quotes are read, so a # inside quotes ends the line as well.
    std::string line = raw.substr(0, raw.find('#'));
    std::vector<std::string> w;
    const bool closed = Words(line, &w);
    if (w.empty() && closed) continue;
    auto fail = [&](const std::string& what) {
      *error = file + ":" + std::to_string(number) + ": " + what;
      return std::nullopt;
    };
    if (!closed) return fail("a quote is not closed");
    Action a;
    a.line = number;
    // The trimmed line is kept for the messages printed during play, after the script text itself
    // is gone.
    a.text = line.substr(line.find_first_not_of(" \t"));
    while (!a.text.empty() && std::isspace(static_cast<unsigned char>(a.text.back()))) a.text.pop_back();
    const std::string& verb = w[0];
    // Trailing key=value options (seconds=, timeout=) and, for wait_until, field matches.
    std::vector<std::string> args;
    // -1 means that no time was given. It cannot clash with a real value, since negative ones are
    // refused below.
    double seconds = -1;
    for (size_t i = 1; i < w.size(); ++i) {
      // The first '=' separates name from value, so name=a=b matches the field "name" against
      // "a=b".
      size_t eq = w[i].find('=');
      if (eq == std::string::npos) {
        args.push_back(w[i]);
        continue;
      }
      std::string k = w[i].substr(0, eq), v = w[i].substr(eq + 1);
      // Tested ahead of the field matches, so in a wait_until line these two names set the time
      // limit and cannot serve as event fields. They share one variable, and the last one given
      // wins.
      if (k == "seconds" || k == "timeout") {
        if (!ParseNumber(v, &seconds) || seconds < 0 || seconds > kMaxScriptSeconds)
          return fail(engine::Quoted(k) + " needs seconds from 0 to " + kMaxSeconds + ", got " +
                      engine::Quoted(v));
      } else if (verb == "wait_until") {
        if (k.empty()) return fail("a field match needs a name before '='");
        a.match.emplace_back(k, v);
      } else {
        return fail("unknown option " + engine::Quoted(k) + " for " + engine::Printable(verb, 40));
      }
    }
    // One word is an object, two numbers are a point: "tap 12" looks for an object called 12,
    // while "tap 12 30" taps at x 12, y 30. On failure it writes `error` itself, because `fail`
    // returns nullopt and not a bool.
    auto point_or_target = [&](const char* usage) -> bool {
      if (args.size() == 1) {
        a.target = args[0];
        return true;
      }
      double x, y;
      if (args.size() == 2 && ParseNumber(args[0], &x) && ParseNumber(args[1], &y)) {
        if (std::fabs(x) > kMaxScriptPixels || std::fabs(y) > kMaxScriptPixels) {
          *error =
              file + ":" + std::to_string(number) + ": a point must lie within 1000000 pixels of the screen";
          return false;
        }
        a.at = engine::Vec2{float(x), float(y)};
        return true;
      }
      *error = file + ":" + std::to_string(number) + ": usage: " + usage;
      return false;
    };
    if (verb == "wait") {
      a.type = Action::Type::kWait;
      if (args.size() != 1 || !ParseNumber(args[0], &a.seconds) || a.seconds < 0)
        return fail("usage: wait SECONDS");
      if (a.seconds > kMaxScriptSeconds)
        return fail("a wait lasts at most " + kMaxSeconds + " seconds, got " + engine::Quoted(args[0]));
    } else if (verb == "wait_until") {
      a.type = Action::Type::kWaitUntil;
      if (args.size() != 1) return fail("usage: wait_until KIND [field=value ...] [timeout=SECONDS]");
      a.target = args[0];
      // The limit is 60 seconds of played frames unless the line sets another.
      a.seconds = seconds >= 0 ? seconds : 60;
    } else if (verb == "tap" || verb == "press" || verb == "move") {
      a.type = verb == "tap"     ? Action::Type::kTap
               : verb == "press" ? Action::Type::kPress
                                 : Action::Type::kMove;
      // The joined usage string is a temporary that lives until the call returns, which is as long
      // as the lambda uses the pointer.
      if (!point_or_target((verb + " OBJECT | " + verb + " X Y").c_str())) return std::nullopt;
    } else if (verb == "drag") {
      a.type = Action::Type::kDrag;
      if (!point_or_target("drag OBJECT [seconds=S] | drag X Y [seconds=S]")) return std::nullopt;
      a.seconds = seconds >= 0 ? seconds : 0.5;
    } else if (verb == "drag_over_tag") {
      a.type = Action::Type::kDragOverTag;
      if (args.size() != 1) return fail("usage: drag_over_tag TAG [seconds=S]");
      a.target = args[0];
      a.seconds = seconds >= 0 ? seconds : 0.5;
    } else if (verb == "release" || verb == "back" || verb == "quit") {
      a.type = verb == "release" ? Action::Type::kRelease
               : verb == "back"  ? Action::Type::kBack
                                 : Action::Type::kQuit;
      if (!args.empty()) return fail(verb + " takes nothing more");
    } else {
      return fail("unknown action " + engine::Quoted(verb));
    }
    // Checked after the verb is known, because the option loop takes seconds= and timeout= for
    // every verb. "tap Door seconds=2" is refused here.
    if (seconds >= 0 && a.type != Action::Type::kWaitUntil && a.type != Action::Type::kDrag &&
        a.type != Action::Type::kDragOverTag)
      return fail(verb + " takes no seconds= or timeout=");
    actions.push_back(std::move(a));
  }
  return actions;
}

// Everything that lasts from one Tick to the next. It holds the engine by reference, so the engine
// must outlive it. `frames_left`, `waited` and the drag fields belong to the action in progress
// and are set afresh when one that uses them starts.
struct ScriptPlayer::State {
  engine::Engine& engine;
  std::vector<Action> actions;
  std::string file;
  double dt;
  size_t next = 0;
  // The action in progress.
  bool active = false;
  int64_t frames_left = 0;
  // A drag in progress: its legs from stop to stop, walked one step a frame.
  std::vector<engine::Vec2> stops;
  engine::Vec2 leg_from;
  size_t leg = 0;
  int64_t step = 0, steps_per_leg = 1;
  bool tap_release = false;
  bool seen = false;  // the watched wait's event has happened
  size_t watch = 0;   // the first wait_until not yet over
  double waited = 0;
  size_t listener_hits = 0;

  State(engine::Engine& e, std::vector<Action> a, std::string f, double d)
      : engine(e), actions(std::move(a)), file(std::move(f)), dt(d) {
    // Set before the first frame, so that events raised during the opening actions already count
    // for the first wait.
    watch = NextWait(0);
  }

  // Gives actions.size() when no wait is left, which the listener takes as nothing to watch for.
  size_t NextWait(size_t from) const {
    while (from < actions.size() && actions[from].type != Action::Type::kWaitUntil) ++from;
    return from;
  }

  std::string Where(const Action& a) const {
    return file + ":" + std::to_string(a.line) + ": " + engine::Printable(a.text, 200) + ": ";
  }

  // The screen point of an object: a UI element's centre, or a world object's collider centre.
  bool PointOf(const std::string& target, engine::Vec2* out, std::string* error, const Action& a) {
    // Looked up when the action runs, so a script can name objects of a scene that loads midway.
    engine::Scene* scene = engine.scene();
    engine::GameObject* o = scene ? scene->FindByPath(target) : nullptr;
    if (!o) {
      *error = Where(a) + "no object " + engine::Quoted(target) + " in scene " +
               engine::Quoted(scene ? scene->name() : "");
      return false;
    }
    *out = ScreenPointOf(engine, *o);
    return true;
  }

  bool Resolve(const Action& a, engine::Vec2* out, std::string* error) {
    if (a.at) {
      *out = *a.at;
      return true;
    }
    return PointOf(a.target, out, error, a);
  }

  // A drag's steps are worked out as they are taken, so a long one costs no more memory than a short one.
  void PlanDrag(engine::Vec2 from, std::vector<engine::Vec2> to, double seconds) {
    // The time is shared equally between the legs, however long each is. With dt at 1/60, 0.5
    // seconds makes 30 steps for one stop, or 10 per leg for three stops. A leg gets at least one
    // step, so a drag of 0 seconds reaches its stop in a single frame.
    stops = std::move(to);
    leg_from = from;
    leg = 0;
    step = 0;
    const double legs = double(std::max<size_t>(1, stops.size()));
    steps_per_leg = std::max<int64_t>(1, std::llround(seconds / dt / legs));
  }

  // The next step's point; true when it is the last.
  bool NextDragStep(engine::Vec2* out) {
    // Needs at least one stop, which both kinds of drag ensure. From x 0 to 100 in 4 steps the
    // points are 25, 50, 75 and then the stop itself, after which the next leg starts from there.
    ++step;
    const engine::Vec2 stop = stops[leg];
    if (step < steps_per_leg) {
      double k = double(step) / double(steps_per_leg);
      *out = {float(leg_from.x + (stop.x - leg_from.x) * k), float(leg_from.y + (stop.y - leg_from.y) * k)};
      return false;
    }
    *out = stop;  // exactly on it: a step of the lerp may land a rounding step beside it
    leg_from = stop;
    step = 0;
    return ++leg >= stops.size();
  }

  // Returns true when the action is finished (this frame's input is queued).
  bool Run(const Action& a, std::string* error, bool first) {
    // False has two meanings: with `error` filled the action failed, with `error` empty it goes on
    // next frame. `first` is true just on the call that starts the action, which is when its
    // counters and targets are set.
    auto& input = engine.input();
    switch (a.type) {
      case Action::Type::kWait:
        // At dt 1/60, 0.05 seconds makes 3 frames: the calls leave 2, 1 and 0, and the third one
        // finishes the wait.
        if (first) frames_left = std::llround(a.seconds / dt);
        if (frames_left <= 0) return true;
        --frames_left;
        return frames_left == 0;
      case Action::Type::kWaitUntil:
        if (first) waited = 0;
        // Tested ahead of the time limit, so an event that arrives in the last allowed frame still
        // counts. With timeout=0 the wait passes if the event has come already and fails at once
        // otherwise.
        if (seen) return true;
        if (waited >= a.seconds) {
          *error = Where(a) + "not seen within " + std::to_string(a.seconds) + " s";
          return false;
        }
        waited += dt;
        return false;
      case Action::Type::kTap: {
        // The press and the release fall in two separate frames. The release uses the pointer's
        // position at that time, so the object is not looked up again and may have vanished
        // through the press.
        if (first) {
          engine::Vec2 p;
          if (!Resolve(a, &p, error)) return false;
          input.PointerMove(p);
          input.PointerDown(p);
          tap_release = true;
          return false;
        }
        input.PointerUp(input.pointer());
        return true;
      }
      case Action::Type::kPress:
      case Action::Type::kMove: {
        engine::Vec2 p;
        if (!Resolve(a, &p, error)) return false;
        // The pointer moves to the point before it goes down, so the press starts there without a
        // jump from the old position.
        input.PointerMove(p);
        if (a.type == Action::Type::kPress) input.PointerDown(p);
        return true;
      }
      case Action::Type::kDrag:
      case Action::Type::kDragOverTag: {
        // The stops are fixed in the first frame, so an object that moves during the drag is not
        // followed. A drag neither presses nor releases: the script needs a press before it and a
        // release after it to carry something.
        if (first) {
          std::vector<engine::Vec2> to;
          if (a.type == Action::Type::kDrag) {
            engine::Vec2 p;
            if (!Resolve(a, &p, error)) return false;
            to.push_back(p);
          } else {
            engine::Scene* scene = engine.scene();
            if (scene)
              scene->VisitInOrder([&](engine::GameObject& o) {
                if (o.tag() == a.target && o.active_in_hierarchy()) {
                  engine::Vec2 p;
                  // An object whose point cannot be found is passed over and its message dropped;
                  // the action fails only when no stop is left.
                  std::string ignored;
                  if (PointOf(o.path(), &p, &ignored, a)) to.push_back(p);
                }
              });
            if (to.empty()) {
              *error = Where(a) + "no active object tagged " + engine::Quoted(a.target);
              return false;
            }
          }
          // Starts from wherever the pointer is now, and the first step is taken in this same
          // frame.
          PlanDrag(input.pointer(), std::move(to), a.seconds);
        }
        engine::Vec2 p;
        bool last = NextDragStep(&p);
        input.PointerMove(p);
        return last;
      }
      case Action::Type::kRelease:
        input.PointerUp(input.pointer());
        return true;
      case Action::Type::kBack:
        input.BackKey();
        return true;
      case Action::Type::kQuit:
        engine.platform().Quit();
        return true;
    }
    return true;
  }
};

ScriptPlayer::ScriptPlayer(engine::Engine& engine, std::vector<Action> actions, std::string file, double dt)
    : s_(std::make_unique<State>(engine, std::move(actions), std::move(file), dt)) {
  State* s = s_.get();
  engine.trace().AddListener([s](const engine::TraceEvent& e) {
    // Events count for the coming wait from the end of the wait before it (or from the start), so an
    // event that comes while the actions before the wait still run is not missed.
    if (s->watch >= s->actions.size()) return;
    // The kind must be equal and so must each listed field, compared as text; without fields the
    // kind is enough. `seen` then stays set until Tick finishes the wait.
    const Action& a = s->actions[s->watch];
    if (e.kind != a.target) return;
    for (auto& [k, v] : a.match)
      if (e.Text(k) != v) return;
    s->seen = true;
  });
}

// Defined here because State is incomplete in the header, and unique_ptr needs the full type to
// delete it.
ScriptPlayer::~ScriptPlayer() = default;

// Returns true while the script goes on, and false when it has ended or failed; a filled `error`
// tells the two apart. `error` must be empty on entry, or the first action is taken for a failure.
// When the last action is an input, that Tick still returns true and the next one reports the end.
bool ScriptPlayer::Tick(std::string* error) {
  State& s = *s_;
  // Several instant actions may run in one frame only when they are waits that are already over.
  while (s.next < s.actions.size()) {
    bool first = !s.active;
    s.active = true;
    const Action& a = s.actions[s.next];
    bool done = s.Run(a, error, first);
    if (!error->empty()) return false;
    if (!done) return true;
    s.active = false;
    ++s.next;
    if (a.type == Action::Type::kWaitUntil) {
      // Done after `next` has moved on, so the search starts behind the finished wait. Clearing
      // `seen` here means that one event cannot satisfy two waits in a row: the second needs an
      // event raised after this point.
      s.seen = false;
      s.watch = s.NextWait(s.next);
    }
    // A zero wait or a satisfied wait_until hands straight on; any input ends this frame's turn.
    bool instant = (a.type == Action::Type::kWait && a.seconds == 0) || a.type == Action::Type::kWaitUntil;
    if (!instant) return true;
  }
  return false;
}

}  // namespace app
