#pragma once
// The autoplay player: finishes every scene it meets through real pointer input only, reading only what
// a child could see. Each frame it looks, in this order, for
//   0. a pressable button that closes the panel it lies in (the exit and home panels' "No", for a game it
//      takes over with a panel open);
//   1. a tool ready to be picked up (shown, its drag on, waiting in its slot): it presses it, and while
//      holding it rubs the tool's tip over the nearest tooth that still shows a hint marker, in and out
//      again (each time off far enough to leave it, so every rub is a new touch), until no tooth shows
//      one; then it lets go. A tool with no teeth to mark (its drag names none: it works on one plainly
//      drawn target, a stone, a crack) is taken where its pointing hand glides to while it waits
//      (`Indication_Ending_Position`, the scene's own declaration of where the tool is used), and
//      rubbed in and out there until its task ends and the tool is locked (or 4 s pass);
//   2. when asked to skip the intros, a pressable "Skip_Button";
//   3. the pressable button nearest to a pointing hand or hint on the screen (within 450 px of the
//      1920x1080 reference, scaled to the screen);
//   4. a pressable button that pulses (a configured tween looping for ever);
// and otherwise waits. It never calls into a controller and never presses the back key.

#include <optional>
#include <string>
#include <vector>

#include "engine/math.h"
#include "engine/object_id.h"

namespace engine {
class Engine;
class GameObject;
}  // namespace engine

namespace autoplay {

struct AutoplayOptions {
  int treatments = 1;        ///< stop once this many treatments have ended and the next scene runs
  bool skip_intros = false;  ///< press the intros' skip buttons
};

class Autoplay {
 public:
  Autoplay(engine::Engine& engine, AutoplayOptions options);
  /// Queues this frame's input. False once the asked number of treatments is done.
  bool Tick();
  int treatments_done() const { return done_; }
  /// What it did last, for messages when a run ends before the player is done.
  const std::string& last_action() const { return last_; }

 private:
  enum class Mode { kLooking, kReleaseTap, kHolding };
  void Look();
  void Hold();
  void TapAt(engine::Vec2 p, const std::string& what);
  void Survey();
  bool NewScene();

  engine::Engine& engine_;
  AutoplayOptions options_;
  Mode mode_ = Mode::kLooking;
  engine::Vec2 finger_;
  engine::ObjectId tool_;
  std::optional<engine::Vec3> hand_target_;  ///< where the held tool's hand glided to, for a single target
  double next_action_ = 0;                   ///< unscaled time before which it only waits
  double held_since_ = 0;
  int rub_frame_ = 0;
  uint32_t scene_serial_ = 0;
  std::string scene_name_;
  int done_ = 0;
  std::string last_;
  // The scene's objects worth a look (see Survey), and the makeup they were found in.
  uint32_t surveyed_serial_ = 0;
  uint64_t surveyed_makeup_ = 0;
  uint64_t surveyed_removals_ = 0;  ///< the live lists below hold while no object has been freed since
  bool surveyed_ = false;
  std::vector<engine::ObjectId> tool_ids_, teeth_ids_, button_ids_, cue_ids_;
  std::vector<engine::GameObject*> tools_, teeth_, buttons_, cues_;
  // Reused by each look and each held frame.
  std::vector<engine::GameObject*> pressable_, shown_cues_, hinted_;
  std::vector<engine::Vec2> button_at_;
};

}  // namespace autoplay
