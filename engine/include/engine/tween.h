#pragma once
// Tweens: one property of one object animated over game time, with an ease, a delay, loops and an
// on-complete callback owned by a behaviour. They hold their target by id: a target that is gone ends its
// tween quietly.
//
// Each frame every running tween writes its value at the frame's end, in the order the tweens were
// started, so of two tweens on one property the one started later wins. A tween's end (and a delayed
// tween's start) is handled at its exact moment inside the frame; its on-complete runs then, and what it
// starts counts from that moment. An on-complete whose owner has been destroyed (even if only marked for
// the frame's end) is dropped, as are all of them when their scene ends: the callee never guards itself.

#include <array>
#include <cstdint>
#include <functional>
#include <queue>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/callback.h"
#include "engine/ease.h"
#include "engine/object.h"

namespace engine {

class Behaviour;
class Scene;

enum class TweenProperty {
  kPosition,       ///< world position (3)
  kLocalPosition,  ///< (3)
  kLocalX,         ///< (1)
  kLocalY,         ///< (1)
  kLocalJump,      ///< local position (3) along arcs of jump_height, `jumps` times, landing exactly on it
  kScale,          ///< local scale (3)
  kLocalRotation,  ///< Euler degrees (3)
  kSpriteAlpha,    ///< (1)
  kImageAlpha,     ///< (1)
  kSpriteColor,    ///< (4)
  kImageColor,     ///< (4)
  kImageFill,      ///< UI image fill amount (1)
  kSoundVolume,    ///< (1)
  kCameraFov,      ///< perspective field of view (1)
  kCameraSize,     ///< orthographic size (1)
  kScaleShake,     ///< local scale (3) pushed about its start value, ending exactly on it (see ShakeScale)
};

enum class LoopType { kRestart, kYoyo };

/// What a tween does. Built with the helpers below and chained: `LocalX(0, 2).Delay(1).Then(*this, fn)`.
struct TweenDef {
  TweenProperty property = TweenProperty::kLocalPosition;
  std::array<float, 4> to{};
  float duration = 0;
  engine::Ease ease_ = engine::Ease::kDefault;
  float delay_ = 0;
  float jump_height = 0;
  int jumps = 1;
  int loops_ = 1;  ///< -1: for ever
  LoopType loop_type = LoopType::kRestart;
  int vibrato = 10;                  ///< shakes: pushes a second
  float randomness = 90;             ///< shakes: degrees a push may turn from straight against the one before
  bool fade_out = true;              ///< shakes: the pushes shrink towards the end
  const Behaviour* owner = nullptr;  ///< set with on_complete by Then; never one without the other
  Callback on_complete;              ///< what it captures is kept inside up to Callback::kInline bytes

  // Each also has a form for a temporary, which hands it on moved (so a chain copies nothing).
  TweenDef& Ease(engine::Ease e) & {
    ease_ = e;
    return *this;
  }
  TweenDef&& Ease(engine::Ease e) && { return std::move(Ease(e)); }
  TweenDef& Delay(float d) & {
    delay_ = d;
    return *this;
  }
  TweenDef&& Delay(float d) && { return std::move(Delay(d)); }
  TweenDef& Loops(int n, LoopType type = LoopType::kRestart) & {
    loops_ = n;
    loop_type = type;
    return *this;
  }
  TweenDef&& Loops(int n, LoopType type = LoopType::kRestart) && { return std::move(Loops(n, type)); }
  /// Runs `fn` at the tween's end, after its final value is written, while `owner` (a behaviour of the
  /// tween's scene) lives: once the owner is destroyed, or marked for destruction, `fn` is dropped.
  TweenDef& Then(const Behaviour& owner, Callback fn) & {
    this->owner = &owner;
    on_complete = std::move(fn);
    return *this;
  }
  TweenDef&& Then(const Behaviour& owner, Callback fn) && { return std::move(Then(owner, std::move(fn))); }
};

TweenDef MoveTo(Vec3 world, float duration);
TweenDef LocalMoveTo(Vec3 local, float duration);
TweenDef LocalX(float x, float duration);
TweenDef LocalY(float y, float duration);
TweenDef LocalJump(Vec3 local, float height, int jumps, float duration);
TweenDef ScaleTo(Vec3 scale, float duration);
TweenDef LocalRotate(Vec3 euler, float duration);
TweenDef SpriteFade(float alpha, float duration);
TweenDef ImageFade(float alpha, float duration);
TweenDef SpriteColorTo(Color c, float duration);
TweenDef ImageColorTo(Color c, float duration);
TweenDef FillTo(float amount, float duration);
TweenDef VolumeTo(float volume, float duration);
TweenDef FovTo(float degrees, float duration);
TweenDef OrthoSizeTo(float size, float duration);
/// Shakes the local scale about the value it has when the shake starts and ends exactly on it. The
/// shake is `vibrato` pushes a second (at least one, and the way back), each `strength` (per axis) away
/// from the start value in a direction of the x-y plane: the first drawn at random, each next one
/// against the one before, turned by up to `randomness` degrees either way. With `fade_out` the pushes
/// shrink to nothing by the end. The directions come from the engine's seeded random generator when the
/// shake starts, so a run is repeatable. Between pushes the scale moves linearly; the ease is not used.
TweenDef ShakeScale(float duration, Vec3 strength, int vibrato = 10, float randomness = 90,
                    bool fade_out = true);
TweenDef ShakeScale(float duration, float strength, int vibrato = 10, float randomness = 90,
                    bool fade_out = true);

/// A handle to a started tween; 0 is none.
using TweenId = uint64_t;

class TweenSystem {
 public:
  explicit TweenSystem(Scene& scene);
  ~TweenSystem();

  /// Starts a tween on `target` now. Its start value is read when it starts (after its delay).
  TweenId Start(GameObject& target, TweenDef def);
  /// Drops every on-complete `owner` holds, started or configured (the owner is being destroyed).
  void DropCompletions(const Behaviour* owner);
  bool IsRunning(TweenId id) const;
  /// Ends a tween where it stands; with `complete`, jumps to its end and runs its on-complete.
  void Kill(TweenId id, bool complete = false);
  /// Ends every tween of `target` where it stands, without on-complete. Returns how many.
  int KillAll(ObjectId target);
  /// A paused tween holds its value and its remaining time.
  void Pause(TweenId id);
  void Resume(TweenId id);
  size_t running() const { return live_; }
  /// How many entries the start order holds; after a frame, exactly the running tweens (for tests).
  size_t listed() const { return order_.size(); }

  // ---- scene-configured tweens (set in scene files; an id is optional) ----
  /// Registers a configured tween on `target`, under `id` (empty: reached only by its object);
  /// `autoplay` starts it when the scene starts.
  void Configure(GameObject& target, std::string id, TweenDef def, bool autoplay);
  /// Play: starts (or resumes) the configured tweens of an object / under an id.
  void PlayConfigured(ObjectId target);
  void PlayConfigured(std::string_view id);
  void PauseConfigured(ObjectId target);
  void PauseConfigured(std::string_view id);
  /// Restart: back to the start value captured at its first start, then plays from the beginning.
  void RestartConfigured(ObjectId target);
  void RestartConfigured(std::string_view id);
  bool HasConfigured(std::string_view id) const;
  /// A configured tween of `target` that loops for ever is playing (a pulsing button, a bobbing hint).
  bool LoopingConfigured(ObjectId target) const;
  /// Starts every autoplay configured tween (the scene calls it when it starts).
  void StartAutoplay();

  // ---- driven by the scene ----
  /// Game time of the next tween start or end, or +infinity.
  double NextDue();
  /// Handles the earliest start or end at its moment.
  void FireNext();
  /// Writes every running tween's value at `now` (the frame's end).
  void Sample(double now);

 private:
  struct Tween;
  struct Event {
    double due;
    uint64_t order;
    uint32_t slot;
    uint32_t generation;
    bool operator>(const Event& o) const { return due != o.due ? due > o.due : order > o.order; }
  };
  struct Configured {
    ObjectId target;
    std::string id;
    TweenDef def;
    bool autoplay = false;
    bool captured = false;
    std::array<float, 4> from{};
    TweenId running = 0;
  };
  Tween* Lookup(TweenId id);
  const Tween* Lookup(TweenId id) const;
  void Schedule(uint32_t slot);
  void BeginTween(Tween& t, GameObject& target);
  void PlanShake(Tween& t);
  void Finish(uint32_t slot, bool run_callback);
  void CheckOwner(const TweenDef& def) const;
  void Free(uint32_t slot);
  void Compact();
  void Apply(Tween& t, GameObject& target, float progress);
  void ApplyShake(Tween& t, GameObject& target, float progress);
  double EndTime(const Tween& t) const;
  void PlayConfigured(Configured& c);
  void RestartConfigured(Configured& c);

  Scene& scene_;
  std::vector<Tween> tweens_;          ///< slots; order of starting kept by `order_`
  std::vector<Callback> completions_;  ///< per slot, its on-complete (apart: a frame's sample never reads it)
  std::vector<uint32_t> order_;        ///< running slots in start order
  std::vector<uint32_t> free_;         ///< slots ready for reuse
  std::vector<uint32_t> retired_;      ///< freed slots still listed in order_ until it is compacted
  std::vector<Configured> configured_;
  /// Those of configured_ that loop for ever, as (target's slot, index), in that order.
  std::vector<std::pair<uint32_t, uint32_t>> looping_configured_;
  std::priority_queue<Event, std::vector<Event>, std::greater<Event>> events_;
  uint64_t next_order_ = 0;
  size_t live_ = 0;
  bool order_dirty_ = false;
};

/// The current value of a property (as many floats as it has), for capturing start values.
std::array<float, 4> ReadProperty(const GameObject& o, TweenProperty p);
/// Writes a property; missing components are ignored.
void WriteProperty(GameObject& o, TweenProperty p, const std::array<float, 4>& v);

}  // namespace engine
