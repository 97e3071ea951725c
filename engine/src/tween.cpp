/*
 * Animates properties of game objects over game time. Start copies a TweenDef into a slot of
 * tweens_ and queues an Event for the moment the tween begins or ends; FireNext handles those
 * moments, while Sample writes the values in between. Ids and events carry the slot's generation,
 * so those left from an earlier use of the slot are recognised as stale. Freed slots wait in
 * retired_ until Sample compacts order_. Configured tweens are stored definitions that can be
 * played, paused and restarted by object or by name, and they run through the same Start.
 */
#include "engine/tween.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/assert.h"
#include "engine/audio.h"
#include "engine/behaviour.h"
#include "engine/engine.h"
#include "engine/platform.h"
#include "engine/scene.h"
#include "slots.h"

namespace engine {

namespace {
constexpr double kNever = std::numeric_limits<double>::infinity();

TweenDef MakeTween(TweenProperty p, std::array<float, 4> to, float duration) {
  TweenDef s;
  s.property = p;
  s.to = to;
  s.duration = duration;
  return s;
}

// std::floor, without a call for the values a tween's cycles take: a whole number below 2^52 in size is
// exact in a double, and so is its truncation.
double Floor(double x) {
  // The negated comparison also catches NaN, for which the cast to int64_t below would be
  // undefined.
  if (!(std::fabs(x) < 4503599627370496.0)) return std::floor(x);  // huge, infinite or NaN
  const double t = static_cast<double>(static_cast<int64_t>(x));
  if (t == x) return x;  // whole already (and -0 stays -0)
  // The cast truncates toward zero, so a negative fraction lands one too high: -1.5 becomes -1,
  // which is above x, and the result is -2.
  return t > x ? t - 1 : t;
}

// Number of leading array elements that Apply interpolates for a property. It must agree with the
// layout used by ReadProperty and WriteProperty, or some components would jump straight to their
// end value.
int Width(TweenProperty p) {
  switch (p) {
    case TweenProperty::kPosition:
    case TweenProperty::kLocalPosition:
    case TweenProperty::kLocalJump:
    case TweenProperty::kScale:
    case TweenProperty::kScaleShake:
    case TweenProperty::kLocalRotation:
      return 3;
    case TweenProperty::kSpriteColor:
    case TweenProperty::kImageColor:
      return 4;
    default:
      return 1;
  }
}
}  // namespace

TweenDef MoveTo(Vec3 w, float d) {
  return MakeTween(TweenProperty::kPosition, {w.x, w.y, w.z, 0}, d);
}
TweenDef LocalMoveTo(Vec3 l, float d) {
  return MakeTween(TweenProperty::kLocalPosition, {l.x, l.y, l.z, 0}, d);
}
TweenDef LocalX(float x, float d) {
  return MakeTween(TweenProperty::kLocalX, {x}, d);
}
TweenDef LocalY(float y, float d) {
  return MakeTween(TweenProperty::kLocalY, {y}, d);
}
TweenDef LocalJump(Vec3 l, float height, int jumps, float d) {
  TweenDef s = MakeTween(TweenProperty::kLocalJump, {l.x, l.y, l.z, 0}, d);
  s.jump_height = height;
  // At least one hop, because Apply multiplies progress by this count to find the current hop.
  s.jumps = std::max(1, jumps);
  return s;
}
TweenDef ScaleTo(Vec3 s, float d) {
  return MakeTween(TweenProperty::kScale, {s.x, s.y, s.z, 0}, d);
}
TweenDef LocalRotate(Vec3 e, float d) {
  return MakeTween(TweenProperty::kLocalRotation, {e.x, e.y, e.z, 0}, d);
}
TweenDef SpriteFade(float a, float d) {
  return MakeTween(TweenProperty::kSpriteAlpha, {a}, d);
}
TweenDef ImageFade(float a, float d) {
  return MakeTween(TweenProperty::kImageAlpha, {a}, d);
}
TweenDef SpriteColorTo(Color c, float d) {
  return MakeTween(TweenProperty::kSpriteColor, {c.r, c.g, c.b, c.a}, d);
}
TweenDef ImageColorTo(Color c, float d) {
  return MakeTween(TweenProperty::kImageColor, {c.r, c.g, c.b, c.a}, d);
}
TweenDef FillTo(float f, float d) {
  return MakeTween(TweenProperty::kImageFill, {f}, d);
}
TweenDef VolumeTo(float v, float d) {
  return MakeTween(TweenProperty::kSoundVolume, {v}, d);
}
TweenDef FovTo(float f, float d) {
  return MakeTween(TweenProperty::kCameraFov, {f}, d);
}
TweenDef OrthoSizeTo(float s, float d) {
  return MakeTween(TweenProperty::kCameraSize, {s}, d);
}
TweenDef ShakeScale(float d, Vec3 strength, int vibrato, float randomness, bool fade_out) {
  // For a shake, `to` holds the strength per axis and not a destination; PlanShake scales its
  // pushes by it, and the property ends at its start value.
  TweenDef s = MakeTween(TweenProperty::kScaleShake, {strength.x, strength.y, strength.z, 0}, d);
  s.vibrato = vibrato;
  s.randomness = randomness;
  s.fade_out = fade_out;
  return s;
}
TweenDef ShakeScale(float d, float strength, int vibrato, float randomness, bool fade_out) {
  return ShakeScale(d, Vec3{strength, strength, strength}, vibrato, randomness, fade_out);
}

// Packs the current value into four floats, with single values in element 0 whatever their axis
// (kLocalY too). A missing component reads as 0 or a default Color, so a tween on such an object
// still runs.
std::array<float, 4> ReadProperty(const GameObject& o, TweenProperty p) {
  switch (p) {
    case TweenProperty::kPosition: {
      Vec3 w = o.position();
      return {w.x, w.y, w.z, 0};
    }
    case TweenProperty::kLocalPosition:
    case TweenProperty::kLocalJump:
      return {o.local_position.x, o.local_position.y, o.local_position.z, 0};
    case TweenProperty::kLocalX:
      return {o.local_position.x};
    case TweenProperty::kLocalY:
      return {o.local_position.y};
    case TweenProperty::kScale:
    case TweenProperty::kScaleShake:
      return {o.local_scale.x, o.local_scale.y, o.local_scale.z, 0};
    case TweenProperty::kLocalRotation:
      return {o.local_rotation.x, o.local_rotation.y, o.local_rotation.z, 0};
    case TweenProperty::kSpriteAlpha:
      return {o.sprite() ? o.sprite()->color.a : 0};
    case TweenProperty::kImageAlpha:
      return {o.image() ? o.image()->color.a : 0};
    case TweenProperty::kSpriteColor: {
      Color c = o.sprite() ? o.sprite()->color : Color{};
      return {c.r, c.g, c.b, c.a};
    }
    case TweenProperty::kImageColor: {
      Color c = o.image() ? o.image()->color : Color{};
      return {c.r, c.g, c.b, c.a};
    }
    case TweenProperty::kImageFill:
      return {o.image() ? o.image()->fill_amount : 0};
    case TweenProperty::kSoundVolume:
      return {o.sound() ? o.sound()->volume() : 0};
    case TweenProperty::kCameraFov:
      return {o.camera() ? o.camera()->field_of_view : 0};
    case TweenProperty::kCameraSize:
      return {o.camera() ? o.camera()->orthographic_size : 0};
  }
  return {};
}

// The mirror of ReadProperty, with the same element layout. A write to a missing component does
// nothing, and kLocalX and kLocalY touch only their own axis, so the two can run on one object
// side by side.
void WriteProperty(GameObject& o, TweenProperty p, const std::array<float, 4>& v) {
  switch (p) {
    case TweenProperty::kPosition:
      o.SetPosition({v[0], v[1], v[2]});
      break;
    case TweenProperty::kLocalPosition:
    case TweenProperty::kLocalJump:
      o.local_position = {v[0], v[1], v[2]};
      break;
    case TweenProperty::kLocalX:
      o.local_position.x = v[0];
      break;
    case TweenProperty::kLocalY:
      o.local_position.y = v[0];
      break;
    case TweenProperty::kScale:
    case TweenProperty::kScaleShake:
      o.local_scale = {v[0], v[1], v[2]};
      break;
    case TweenProperty::kLocalRotation:
      o.local_rotation = {v[0], v[1], v[2]};
      break;
    case TweenProperty::kSpriteAlpha:
      if (o.sprite()) o.sprite()->color.a = v[0];
      break;
    case TweenProperty::kImageAlpha:
      if (o.image()) o.image()->color.a = v[0];
      break;
    case TweenProperty::kSpriteColor:
      if (o.sprite()) o.sprite()->color = {v[0], v[1], v[2], v[3]};
      break;
    case TweenProperty::kImageColor:
      if (o.image()) o.image()->color = {v[0], v[1], v[2], v[3]};
      break;
    case TweenProperty::kImageFill:
      if (o.image()) o.image()->fill_amount = v[0];
      break;
    case TweenProperty::kSoundVolume:
      if (o.sound()) o.sound()->SetVolume(v[0]);
      break;
    case TweenProperty::kCameraFov:
      if (o.camera()) o.camera()->field_of_view = v[0];
      break;
    case TweenProperty::kCameraSize:
      if (o.camera()) o.camera()->orthographic_size = v[0];
      break;
  }
}

// State of one slot, reused by later tweens. Start resets the fields for each use except
// generation, which must carry on counting. The callbacks live apart in completions_, under the
// same slot number.
struct TweenSystem::Tween {
  // What every frame's sample reads comes first, so that it shares the tween's first cache line.
  ObjectId target;
  TweenProperty property;
  Ease ease;
  LoopType loop_type;
  bool alive = false;
  bool begun = false;  ///< start value read (the delay is over)
  bool paused = false;
  uint8_t width = 1;
  // Negative means forever. Start turns 0 into 1, so it is never 0 in a running tween.
  int loops = 1;
  double start = 0;  ///< game time it starts moving (after its delay)
  double duration = 0;
  std::array<float, 4> from{}, to{};
  int jumps = 1;
  float jump_height = 0;
  int vibrato = 10;
  float randomness = 90;
  bool fade_out = true;
  std::vector<Vec3> knots;  ///< shakes: the offsets from the start value, first and last zero
  // Game time between start and the moment of pausing, negative when paused during the delay.
  double paused_elapsed = 0;
  uint32_t generation = 1;
  const Behaviour* owner = nullptr;  ///< of the on-complete in `completions_`, or nullptr
};

TweenSystem::TweenSystem(Scene& scene) : scene_(scene) {
  // Room made with the scene for the tweens a room runs at once, so that starting one allocates nothing
  // until there are more than this.
  constexpr size_t kRoomAtOnce = 128;
  tweens_.reserve(kRoomAtOnce);
  completions_.reserve(kRoomAtOnce);
  order_.reserve(kRoomAtOnce);
  free_.reserve(kRoomAtOnce);
  retired_.reserve(kRoomAtOnce);
  std::vector<Event> events;
  events.reserve(kRoomAtOnce);
  // std::priority_queue has no reserve of its own, so it is built around a vector that already has
  // the room. With std::greater the smallest event is on top, where the default order would put
  // the largest.
  events_ = decltype(events_)(std::greater<Event>(), std::move(events));
}
TweenSystem::~TweenSystem() = default;

namespace {
// Generation in the high half, slot plus one in the low half, which leaves 0 free to mean no
// tween. Slot 0 in generation 1 gives 4294967297.
TweenId MakeId(uint32_t slot, uint32_t generation) {
  return (uint64_t(generation) << 32) | (uint64_t(slot) + 1);
}
}  // namespace

// Returns nullptr for 0, for a slot out of range and for an id whose tween has ended. The pointer
// goes into tweens_, so it must not be kept across a Start, which may grow the vector.
TweenSystem::Tween* TweenSystem::Lookup(TweenId id) {
  if (id == 0) return nullptr;
  uint32_t slot = uint32_t(id & 0xffffffffu) - 1;
  uint32_t gen = uint32_t(id >> 32);
  if (slot >= tweens_.size()) return nullptr;
  Tween& t = tweens_[slot];
  return t.alive && t.generation == gen ? &t : nullptr;
}

const TweenSystem::Tween* TweenSystem::Lookup(TweenId id) const {
  return const_cast<TweenSystem*>(this)->Lookup(id);
}

// Start plus all loops: start 2, duration 0.5 and 4 loops end at 4. An endless tween returns
// kNever, which Schedule does not queue, so it stops only when killed or when its target is gone.
double TweenSystem::EndTime(const Tween& t) const {
  if (t.loops < 0) return kNever;
  return t.start + t.duration * std::max(1, t.loops);
}

// Drops dead slots from order_ and only then offers them for reuse. The other way round, a reused
// slot would be alive again under its old entry and be listed twice. The erase keeps the remaining
// tweens in start order.
void TweenSystem::Compact() {
  if (!order_dirty_) return;
  std::erase_if(order_, [this](uint32_t s) { return !tweens_[s].alive; });
  free_.insert(free_.end(), retired_.begin(), retired_.end());
  retired_.clear();
  order_dirty_ = false;
}

// An on-complete needs an owner from this scene, because Finish asks the owner whether it still
// lives before it runs the callback.
void TweenSystem::CheckOwner(const TweenDef& def) const {
  if (!def.on_complete) return;
  ENGINE_CHECK(def.owner != nullptr, "tween on-complete without an owner");
  ENGINE_CHECK(&def.owner->scene() == &scene_, "tween on-complete owned by a behaviour of another scene");
}

TweenId TweenSystem::Start(GameObject& target, TweenDef def) {
  ENGINE_CHECK(&target.scene() == &scene_, "tween target of another scene");
  CheckOwner(def);
  const uint32_t slot = AcquireSlot(tweens_, free_);
  // completions_ is indexed by the same slots as tweens_, so it must grow along with it.
  if (completions_.size() < tweens_.size()) completions_.resize(tweens_.size());
  Tween& t = tweens_[slot];
  t.target = target.id();
  t.property = def.property;
  t.ease = def.ease_;
  t.loop_type = def.loop_type;
  t.alive = true;
  t.begun = false;
  t.paused = false;
  t.width = static_cast<uint8_t>(Width(def.property));
  t.loops = def.loops_ == 0 ? 1 : def.loops_;
  t.jumps = std::max(1, def.jumps);
  t.jump_height = def.jump_height;
  t.vibrato = def.vibrato;
  t.randomness = def.randomness;
  t.fade_out = def.fade_out;
  t.knots.clear();
  t.to = def.to;
  // A negative, infinite or NaN duration counts as 0. That keeps EndTime comparable in the queue,
  // and Sample then goes straight to the end value.
  t.duration = std::isfinite(def.duration) && def.duration > 0 ? def.duration : 0;
  t.start = scene_.now() + (def.delay_ > 0 ? def.delay_ : 0);
  // Stored only together with a callback, so that DropCompletions finds just the tweens that have
  // something to drop.
  t.owner = def.on_complete ? def.owner : nullptr;
  completions_[slot] = std::move(def.on_complete);
  ++live_;
  order_.push_back(slot);
  // Without a delay the start value is read now. With one it is read when the start event fires,
  // so changes made to the object during the delay are respected.
  if (t.start <= scene_.now()) BeginTween(t, target);
  Schedule(slot);
  return MakeId(slot, t.generation);
}

void TweenSystem::BeginTween(Tween& t, GameObject& target) {
  t.begun = true;
  t.from = ReadProperty(target, t.property);
  if (t.property == TweenProperty::kScaleShake) PlanShake(t);
}

// The pushes of a shake, drawn once when it starts: the start, the pushes, and the start again.
void TweenSystem::PlanShake(Tween& t) {
  // vibrato counts pushes per second: 10 over 0.5 s gives 5. The clamp keeps at least one push and
  // bounds the size of knots before the conversion to int.
  const double wanted = std::round(double(std::max(0, t.vibrato)) * t.duration);
  const int pushes = int(std::clamp(wanted, 1.0, 10000.0));
  Random& random = scene_.engine().random();
  const float turn = std::clamp(t.randomness, 0.0f, 180.0f);
  t.knots.assign(size_t(pushes) + 2, Vec3{});
  float angle = random.RangeF(0, 360);
  for (int i = 1; i <= pushes; ++i) {
    // Each push points roughly opposite the last, off by at most `turn` degrees. With randomness 0
    // the shake swings along one line.
    if (i > 1) angle += 180 + random.RangeF(-turn, turn);
    // With fade_out, five pushes have sizes 1, 0.8, 0.6, 0.4 and 0.2.
    const float size = t.fade_out ? 1 - float(i - 1) / float(pushes) : 1;
    const float a = DegToRad(angle);
    t.knots[size_t(i)] = {t.to[0] * size * std::cos(a), t.to[1] * size * std::sin(a), 0};
  }
}

// Queues the next moment of the tween: its start while it waits, its end once begun. A paused
// tween queues nothing, and Resume calls this again with the shifted times.
void TweenSystem::Schedule(uint32_t slot) {
  Tween& t = tweens_[slot];
  if (t.paused) return;
  double due = t.begun ? EndTime(t) : t.start;
  if (due != kNever) events_.push({due, next_order_++, slot, t.generation});
}

bool TweenSystem::IsRunning(TweenId id) const {
  return Lookup(id) != nullptr;
}

void TweenSystem::Free(uint32_t slot) {
  Tween& t = tweens_[slot];
  t.alive = false;
  // Makes existing ids and queued events of this slot stale without searching for them.
  ++t.generation;
  t.owner = nullptr;
  completions_[slot] = nullptr;
  --live_;
  // The slot is reused only once the start order no longer lists it, so no slot stands there twice.
  retired_.push_back(slot);
  order_dirty_ = true;
}

// Ends a tween at its final value, even one still in its delay, whose start value is read first
// because an even yoyo returns to it. The callback runs only if the target was found and the owner
// lives.
void TweenSystem::Finish(uint32_t slot, bool run_callback) {
  Tween& t = tweens_[slot];
  GameObject* target = scene_.Find(t.target);
  if (target) {
    if (!t.begun) BeginTween(t, *target);
    // A yoyo with an even number of legs comes home to its start.
    bool back = t.loop_type == LoopType::kYoyo && t.loops > 1 && t.loops % 2 == 0;
    Apply(t, *target, back ? 0.0f : 1.0f);
  }
  // The owner is checked at the very moment: one destroyed earlier in this frame is already out.
  const bool owner_lives = t.owner && !t.owner->destroyed();
  Callback done;
  // Moved out before Free, which clears the entry.
  if (run_callback && target && owner_lives) done = std::move(completions_[slot]);
  Free(slot);
  // Runs last, when the slot is already released. The callback may start tweens and so move the
  // storage behind `t`, which must not be used after this.
  if (done) done();
}

// Removes the callbacks of one owner while its tweens run on. Configured definitions are cleared
// too, since each later play copies them into a new tween and would bring the owner pointer back.
void TweenSystem::DropCompletions(const Behaviour* owner) {
  for (size_t i = 0; i < tweens_.size(); ++i)
    if (tweens_[i].alive && tweens_[i].owner == owner) {
      tweens_[i].owner = nullptr;
      completions_[i] = nullptr;
    }
  for (Configured& c : configured_)
    if (c.def.owner == owner) {
      c.def.owner = nullptr;
      c.def.on_complete = nullptr;
    }
}

// With `complete` the property jumps to its final value and the callback may run; without it the
// property stays where it is and the callback is dropped. An ended id is ignored.
void TweenSystem::Kill(TweenId id, bool complete) {
  if (!Lookup(id)) return;
  uint32_t slot = uint32_t(id & 0xffffffffu) - 1;
  if (complete)
    Finish(slot, true);
  else
    Free(slot);
}

int TweenSystem::KillAll(ObjectId target) {
  int n = 0;
  // Free leaves order_ untouched and only marks it dirty, so freeing inside this loop is fine.
  for (uint32_t slot : order_) {
    Tween& t = tweens_[slot];
    if (t.alive && t.target == target) {
      Free(slot);
      ++n;
    }
  }
  return n;
}

void TweenSystem::Pause(TweenId id) {
  Tween* t = Lookup(id);
  if (!t || t->paused) return;
  t->paused = true;
  // Paused at 3 with a start at 5, this stores -2. Resumed at 10, the start becomes 12, so the
  // remaining delay is kept. The end moves along, since EndTime counts from start.
  t->paused_elapsed = scene_.now() - t->start;
}

void TweenSystem::Resume(TweenId id) {
  Tween* t = Lookup(id);
  if (!t || !t->paused) return;
  t->paused = false;
  t->start = scene_.now() - t->paused_elapsed;
  Schedule(uint32_t(id & 0xffffffffu) - 1);
}

// Time of the next valid event, or kNever. Stale events are not removed when a tween is killed,
// paused or resumed; they are recognised and popped here once they reach the top. The exact
// comparison of times works because both sides come from the same calculation on the stored
// fields.
double TweenSystem::NextDue() {
  while (!events_.empty()) {
    const Event& e = events_.top();
    const Tween& t = tweens_[e.slot];
    bool current =
        t.alive && t.generation == e.generation && !t.paused && e.due == (t.begun ? EndTime(t) : t.start);
    if (current) return e.due;
    events_.pop();
  }
  return kNever;
}

void TweenSystem::FireNext() {
  // Besides testing for an empty queue, this call clears stale events, so that top() below is a
  // current one.
  if (NextDue() == kNever) return;
  Event e = events_.top();
  events_.pop();
  Tween& t = tweens_[e.slot];
  GameObject* target = scene_.Find(t.target);
  if (!target) {
    Free(e.slot);  // its object is gone: the tween ends quietly
    return;
  }
  if (!t.begun) {
    BeginTween(t, *target);
    // The start event is used up, so the end needs an event of its own.
    Schedule(e.slot);
    return;
  }
  Finish(e.slot, true);
}

void TweenSystem::ApplyShake(Tween& t, GameObject& target, float p) {
  {
    std::array<float, 4> v = t.from;
    // Five knots make four legs. At p 0.6, x is 2.4, so the offset lies 0.4 of the way from knot 2
    // to knot 3. At p 1, or without knots, the plain start value is written.
    const size_t legs = t.knots.empty() ? 0 : t.knots.size() - 1;
    if (p < 1 && legs > 0) {
      const float x = std::max(0.0f, p) * float(legs);
      // Rounding in float can lift x to `legs` just below p 1; the limit keeps i + 1 inside knots.
      const size_t i = std::min(size_t(x), legs - 1);
      const float f = x - float(i);
      const Vec3& a = t.knots[i];
      const Vec3& b = t.knots[i + 1];
      v[0] += Lerp(a.x, b.x, f);
      v[1] += Lerp(a.y, b.y, f);
      v[2] += Lerp(a.z, b.z, f);
    }
    WriteProperty(target, t.property, v);
  }
}

// Inlined into Sample, where every running tween comes each frame.
inline void TweenSystem::Apply(Tween& t, GameObject& target, float p) {
  if (t.property == TweenProperty::kScaleShake) {
    ApplyShake(t, target, p);
    return;
  }
  float e = EaseValue(t.ease, p);
  std::array<float, 4> v = t.to;
  for (int i = 0; i < t.width; ++i) v[i] = Lerp(t.from[i], t.to[i], e);
  if (t.property == TweenProperty::kLocalJump) {
    // Each hop is a parabola over linear time; at the end the last hop lands exactly on the target.
    float hops = p * float(t.jumps);
    float f = hops - std::floor(hops);
    if (p >= 1) f = 0;
    // The factor 4f(1 - f) peaks at 1 in mid-hop. With 2 jumps of height 3, p 0.25 gives f 0.5 and
    // adds the full 3 to y.
    v[1] += t.jump_height * 4 * f * (1 - f);
    if (p >= 1) v = t.to;
  } else if (p >= 1) {
    v = t.to;  // exactly the target, whatever rounding the lerp carries
  }
  WriteProperty(target, t.property, v);
}

// Writes the value of each begun, unpaused tween at `now`. It goes in start order, so of two
// tweens on the same property the later one wins. Endings and callbacks are left to FireNext.
void TweenSystem::Sample(double now) {
  Compact();
  // Index loop: an on-complete never runs here, but a property write may (sound volume) reach outside.
  for (size_t i = 0; i < order_.size(); ++i) {
    Tween& t = tweens_[order_[i]];
    if (!t.alive || !t.begun || t.paused) continue;
    GameObject* target = scene_.Find(t.target);
    if (!target) {
      Free(order_[i]);
      continue;
    }
    double elapsed = now - t.start;
    float p;
    if (t.duration <= 0) {
      p = 1;
    } else if (t.loops == 1) {
      p = float(std::min(1.0, elapsed / t.duration));
    } else {
      double cycles = elapsed / t.duration;
      double whole = Floor(cycles);
      // Past the last loop, progress stays at the end of that loop and does not wrap to 0: with 3
      // loops, 3.2 cycles become whole 2 and cycles 3, so p is 1.
      if (t.loops > 0 && whole >= t.loops) whole = t.loops - 1, cycles = t.loops;
      p = float(cycles - whole);
      // Odd legs run backwards. At 1.25 cycles p is 0.25 on leg 1, which becomes 0.75.
      if (t.loop_type == LoopType::kYoyo && (static_cast<int64_t>(whole) & 1)) p = 1 - p;
    }
    Apply(t, *target, p);
  }
}

// ---------------------------------------------------------------- configured tweens

void TweenSystem::Configure(GameObject& target, std::string id, TweenDef def, bool autoplay) {
  CheckOwner(def);
  Configured c;
  c.target = target.id();
  c.id = std::move(id);
  c.def = std::move(def);
  c.autoplay = autoplay;
  if (c.def.loops_ < 0) {
    const std::pair<uint32_t, uint32_t> entry{c.target.index, static_cast<uint32_t>(configured_.size())};
    // Keeps the list sorted by target index, then by position in configured_, which the binary
    // search in LoopingConfigured relies on. The positions stay valid because configured_ is only
    // appended to here.
    looping_configured_.insert(
        std::upper_bound(looping_configured_.begin(), looping_configured_.end(), entry), entry);
  }
  configured_.push_back(std::move(c));
}

bool TweenSystem::HasConfigured(std::string_view id) const {
  return std::any_of(configured_.begin(), configured_.end(),
                     [&](const Configured& c) { return !id.empty() && c.id == id; });
}

bool TweenSystem::LoopingConfigured(ObjectId target) const {
  const auto first = std::lower_bound(looping_configured_.begin(), looping_configured_.end(),
                                      std::pair<uint32_t, uint32_t>{target.index, 0});
  for (auto it = first; it != looping_configured_.end() && it->first == target.index; ++it) {
    const Configured& c = configured_[it->second];
    // The list is keyed by index alone, so the full id is compared to tell apart objects that
    // share one.
    if (c.target != target) continue;
    const Tween* t = Lookup(c.running);
    if (t && !t->paused) return true;
  }
  return false;
}

void TweenSystem::StartAutoplay() {
  for (auto& c : configured_)
    if (c.autoplay) PlayConfigured(c);
}

// Resumes a paused run, leaves a running one alone and otherwise starts a new one from a copy of
// the definition.
void TweenSystem::PlayConfigured(Configured& c) {
  if (Tween* t = Lookup(c.running)) {
    if (t->paused) Resume(c.running);
    return;
  }
  GameObject* target = scene_.Find(c.target);
  if (!target) return;
  // Taken at the first play only, so a restart goes back to that value and not to wherever a later
  // play began.
  if (!c.captured) {
    c.from = ReadProperty(*target, c.def.property);
    c.captured = true;
  }
  c.running = Start(*target, c.def);
}

void TweenSystem::RestartConfigured(Configured& c) {
  GameObject* target = scene_.Find(c.target);
  if (!target) return;
  if (Lookup(c.running)) Kill(c.running);
  // Without a running id, PlayConfigured starts afresh. The captured value is written before that,
  // so the new tween reads it as its start.
  c.running = 0;
  if (c.captured) WriteProperty(*target, c.def.property, c.from);
  PlayConfigured(c);
}

void TweenSystem::PlayConfigured(ObjectId target) {
  for (auto& c : configured_)
    if (c.target == target) PlayConfigured(c);
}
void TweenSystem::PlayConfigured(std::string_view id) {
  for (auto& c : configured_)
    if (!id.empty() && c.id == id) PlayConfigured(c);
}
// Entries that are not running hold an ended or zero id, which Pause ignores.
void TweenSystem::PauseConfigured(ObjectId target) {
  for (auto& c : configured_)
    if (c.target == target) Pause(c.running);
}
void TweenSystem::PauseConfigured(std::string_view id) {
  for (auto& c : configured_)
    if (!id.empty() && c.id == id) Pause(c.running);
}
void TweenSystem::RestartConfigured(ObjectId target) {
  for (auto& c : configured_)
    if (c.target == target) RestartConfigured(c);
}
void TweenSystem::RestartConfigured(std::string_view id) {
  for (auto& c : configured_)
    if (!id.empty() && c.id == id) RestartConfigured(c);
}

}  // namespace engine
