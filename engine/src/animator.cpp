#include "engine/animator.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/components.h"
#include "engine/scene.h"

namespace engine {

namespace {

// Sums of frame steps carry rounding: 60 steps of 1/60 s must reach the end of a 1 s state.
constexpr double kTimeEpsilon = 1e-9;

// Properties whose keys carry three numbers and are written to the transform.
constexpr bool IsVector(AnimProperty p) {
  return p == AnimProperty::kLocalPosition || p == AnimProperty::kLocalRotation ||
         p == AnimProperty::kLocalScale;
}

Vec3* VectorOf(GameObject& o, AnimProperty p) {
  switch (p) {
    case AnimProperty::kLocalPosition:
      return &o.local_position;
    case AnimProperty::kLocalRotation:
      return &o.local_rotation;
    case AnimProperty::kLocalScale:
      return &o.local_scale;
    default:
      return nullptr;
  }
}

std::array<float, 4> ToArray(Color c) {
  return {c.r, c.g, c.b, c.a};
}
Color ToColor(const std::array<float, 4>& v) {
  return {v[0], v[1], v[2], v[3]};
}

// The first key later than `t` (keys are in time order).
std::vector<Keyframe>::const_iterator KeyAfter(const std::vector<Keyframe>& keys, double t) {
  return std::upper_bound(keys.begin(), keys.end(), t,
                          [](double time, const Keyframe& k) { return time < k.time; });
}

// The value of a smooth track at `t`: held before the first and after the last key, straight lines between.
std::array<float, 4> Sample(const std::vector<Keyframe>& keys, double t) {
  auto after = KeyAfter(keys, t);
  if (after == keys.begin()) return keys.front().value;
  if (after == keys.end()) return keys.back().value;
  const Keyframe& a = *(after - 1);
  const Keyframe& b = *after;
  const float u = static_cast<float>((t - a.time) / (b.time - a.time));  // b.time > a.time by upper_bound
  std::array<float, 4> out;
  for (size_t i = 0; i < out.size(); ++i) out[i] = Lerp(a.value[i], b.value[i], u);
  return out;
}

// The key in force at `t` for a stepped track: the latest at or before it, or the first before any.
const Keyframe& StepKey(const std::vector<Keyframe>& keys, double t) {
  auto after = KeyAfter(keys, t);
  return after == keys.begin() ? keys.front() : *(after - 1);
}

double LengthOf(const AnimState& s) {
  if (s.length > 0) return s.length;
  double last = 0;
  for (const AnimTrack& t : s.tracks)
    if (!t.keys.empty()) last = std::max(last, static_cast<double>(t.keys.back().time));
  return last;
}

}  // namespace

void Animator::AddState(AnimState state) {
  // Sampling searches keys by time; a state built in code may list them in any order.
  for (AnimTrack& t : state.tracks)
    std::stable_sort(t.keys.begin(), t.keys.end(),
                     [](const Keyframe& a, const Keyframe& b) { return a.time < b.time; });
  std::vector<int> channels;
  channels.reserve(state.tracks.size());
  for (const AnimTrack& t : state.tracks) channels.push_back(ChannelFor(t));
  lengths_.push_back(LengthOf(state));
  track_channels_.push_back(std::move(channels));
  states_.push_back(std::move(state));
}

int Animator::ChannelFor(const AnimTrack& track) {
  int target = -1;
  for (size_t i = 0; i < targets_.size(); ++i)
    if (targets_[i].path == track.path) target = static_cast<int>(i);
  if (target < 0) {
    targets_.push_back({track.path, ObjectId{}});
    target = static_cast<int>(targets_.size()) - 1;
  }
  size_t room = 0;
  if (track.property == AnimProperty::kSprite)
    for (const Keyframe& k : track.keys) room = std::max(room, k.sprite.size());
  for (size_t i = 0; i < channels_.size(); ++i)
    if (channels_[i].target == target && channels_[i].property == track.property) {
      Channel& c = channels_[i];
      if (room > c.sprite_room) {
        c.sprite_room = room;
        if (c.captured) MakeSpriteRoom(c);
      }
      return static_cast<int>(i);
    }
  Channel c;
  c.target = target;
  c.property = track.property;
  c.sprite_room = room;
  // A state added after the pose was taken still gets its properties' values of this moment.
  if (pose_captured_) Capture(c);
  channels_.push_back(std::move(c));
  return static_cast<int>(channels_.size()) - 1;
}

const std::string& Animator::current_state() const {
  static const std::string kNone;
  return state_ >= 0 ? states_[state_].name : kNone;
}

void Animator::MakeSpriteRoom(Channel& c) {
  if (c.property != AnimProperty::kSprite) return;
  GameObject* o = Resolve(c.target);
  if (!o) return;
  std::string* shown = o->sprite() ? &o->sprite()->image : o->image() ? &o->image()->image : nullptr;
  if (shown) shown->reserve(std::max(c.sprite_room, c.sprite.size()));
}

const AnimState* Animator::FindState(std::string_view name) const {
  for (auto& s : states_)
    if (s.name == name) return &s;
  return nullptr;
}

GameObject* Animator::Resolve(int index) {
  Target& t = targets_[index];
  if (t.path.empty()) return owner_;
  if (t.id.valid())
    if (GameObject* o = owner_->scene().Find(t.id)) return o;
  GameObject* o = owner_->FindDescendant(t.path);
  t.id = o ? o->id() : ObjectId{};
  return o;
}

void Animator::Capture(Channel& c) {
  GameObject* o = Resolve(c.target);
  c.captured = o != nullptr;
  if (!o) return;
  Sprite* sprite = o->sprite();
  UIImage* image = o->image();
  switch (c.property) {
    case AnimProperty::kLocalPosition:
    case AnimProperty::kLocalRotation:
    case AnimProperty::kLocalScale: {
      const Vec3 v = *VectorOf(*o, c.property);
      c.value = {v.x, v.y, v.z, 0};
      break;
    }
    case AnimProperty::kColor:
    case AnimProperty::kAlpha:
      if (sprite) c.value = ToArray(sprite->color);
      if (image) c.image_value = ToArray(image->color);
      break;
    case AnimProperty::kActive:
      c.active = o->active_self();
      break;
    case AnimProperty::kSprite:
      if (sprite)
        c.sprite = sprite->image;
      else if (image)
        c.sprite = image->image;
      MakeSpriteRoom(c);
      break;
  }
}

void Animator::CaptureDefaultPose() {
  for (Channel& c : channels_) Capture(c);
  pose_captured_ = true;
}

void Animator::ResetToDefaultPose() {
  for (Channel& c : channels_) {
    if (!c.captured) continue;
    GameObject* o = Resolve(c.target);
    if (!o) continue;
    Sprite* sprite = o->sprite();
    UIImage* image = o->image();
    switch (c.property) {
      case AnimProperty::kLocalPosition:
      case AnimProperty::kLocalRotation:
      case AnimProperty::kLocalScale:
        *VectorOf(*o, c.property) = {c.value[0], c.value[1], c.value[2]};
        break;
      case AnimProperty::kColor:
        if (sprite) sprite->color = ToColor(c.value);
        if (image) image->color = ToColor(c.image_value);
        break;
      case AnimProperty::kAlpha:
        if (sprite) sprite->color.a = c.value[3];
        if (image) image->color.a = c.image_value[3];
        break;
      case AnimProperty::kActive:
        o->SetActive(c.active);
        break;
      case AnimProperty::kSprite:
        if (sprite)
          sprite->image = c.sprite;
        else if (image)
          image->image = c.sprite;
        break;
    }
  }
  state_ = -1;
  time_ = 0;
}

void Animator::Play(std::string_view name) {
  int found = -1;
  for (size_t i = 0; i < states_.size(); ++i)
    if (states_[i].name == name) {
      found = static_cast<int>(i);
      break;
    }
  if (found < 0) {
    // One whole line at once, so it never interleaves with other output.
    const std::string line = "animator: " + owner_->path() + ": no state \"" + std::string(name) + "\"\n";
    std::fputs(line.c_str(), stderr);
    return;
  }
  // An animator added to a running scene takes its default pose from the moment it is first played.
  if (!pose_captured_ && owner_->scene().started()) CaptureDefaultPose();
  state_ = found;
  time_ = 0;
  Apply();
}

void Animator::ResetPlay(std::string_view state) {
  ResetToDefaultPose();
  Play(state);
}

void Animator::EnableResetPlay(std::string_view state) {
  SetEnabled(true);
  ResetPlay(state);
}

bool Animator::finished() const {
  return state_ >= 0 && !states_[state_].loop && time_ >= lengths_[state_];
}

void Animator::Advance(double game_dt) {
  if (!enabled_ || state_ < 0) return;
  const double step = game_dt * speed;
  // A paused or held state writes nothing; a finished once-state already shows its last frame and leaves
  // those properties to the game from then on.
  if (step == 0 || !std::isfinite(step) || finished()) return;
  const double length = lengths_[state_];
  time_ += step;
  if (states_[state_].loop) {
    if (length > 0) {
      time_ = std::fmod(time_, length);
      if (time_ < 0) time_ += length;  // played backwards
    } else {
      time_ = 0;
    }
  } else {
    time_ = std::clamp(time_, 0.0, length);
    if (length - time_ < kTimeEpsilon) time_ = length;  // frame steps never add up exactly
  }
  Apply();
}

void Animator::Apply() {
  const AnimState& state = states_[state_];
  const std::vector<int>& channels = track_channels_[state_];
  for (size_t i = 0; i < state.tracks.size(); ++i) {
    const AnimTrack& track = state.tracks[i];
    if (track.keys.empty()) continue;
    GameObject* o = Resolve(channels_[channels[i]].target);
    if (!o) continue;  // a missing child is left out
    if (IsVector(track.property)) {
      const auto v = Sample(track.keys, time_);
      *VectorOf(*o, track.property) = {v[0], v[1], v[2]};
      continue;
    }
    Sprite* sprite = o->sprite();
    UIImage* image = o->image();
    switch (track.property) {
      case AnimProperty::kColor: {
        const Color c = ToColor(Sample(track.keys, time_));
        if (sprite) sprite->color = c;
        if (image) image->color = c;
        break;
      }
      case AnimProperty::kAlpha: {
        const float a = Sample(track.keys, time_)[0];
        if (sprite) sprite->color.a = a;
        if (image) image->color.a = a;
        break;
      }
      case AnimProperty::kActive:
        o->SetActive(StepKey(track.keys, time_).value[0] >= 0.5f);
        break;
      case AnimProperty::kSprite: {
        const std::string& want = StepKey(track.keys, time_).sprite;
        std::string* shown = sprite ? &sprite->image : image ? &image->image : nullptr;
        if (shown && *shown != want) *shown = want;
        break;
      }
      default:
        break;
    }
  }
}

}  // namespace engine
