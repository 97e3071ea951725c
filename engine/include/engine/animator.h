#pragma once
// Animators: named states made of keyframe clips that drive the object and its children (local
// position, rotation, scale, colour, alpha, active flag, sprite swap), looping or once, on game time.

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "engine/object.h"

namespace engine {

class GameObject;

enum class AnimProperty { kLocalPosition, kLocalRotation, kLocalScale, kColor, kAlpha, kActive, kSprite };

struct Keyframe {
  float time = 0;
  std::array<float, 4> value{};  ///< as many as the property needs (3 for vectors, 4 for colour, 1 else)
  std::string sprite;            ///< kSprite: the image to show from this key on
};

/// One property of one object over time. `path` is relative to the animator's object ("" = itself,
/// "Arm/Hand" = a descendant). Values between keys are interpolated linearly; active and sprite step.
struct AnimTrack {
  std::string path;
  AnimProperty property = AnimProperty::kLocalPosition;
  std::vector<Keyframe> keys;
};

struct AnimState {
  std::string name;
  std::vector<AnimTrack> tracks;
  bool loop = false;
  float length = 0;  ///< 0: the time of the last key
};

class Animator {
 public:
  explicit Animator(GameObject& owner) : owner_(&owner) {}
  GameObject& object() const { return *owner_; }

  void AddState(AnimState state);
  const AnimState* FindState(std::string_view name) const;
  const std::vector<AnimState>& states() const { return states_; }
  /// Played from its start when the scene starts, if set.
  std::string default_state;

  /// A disabled animator holds its pose and does not advance.
  bool enabled() const { return enabled_; }
  void SetEnabled(bool on) { enabled_ = on; }
  /// Records, as the default pose, the current value of every property any state animates. The scene
  /// calls it when it starts.
  void CaptureDefaultPose();
  /// Puts every animated property back to the default pose and stops the current state.
  void ResetToDefaultPose();
  /// Plays `state` from its start and applies its first frame at once. An unknown name is ignored
  /// with a warning on stderr (the game goes on).
  void Play(std::string_view state);
  /// Every animated property back to its default, then `state` from its beginning.
  void ResetPlay(std::string_view state);
  /// The animator's `enabled`, reset and play, as one call: what the game means by "enable, reset and play".
  void EnableResetPlay(std::string_view state);

  float speed = 1;
  /// The state playing, or "" (a name the animator holds, never copied to play).
  const std::string& current_state() const;
  float state_time() const { return static_cast<float>(time_); }
  /// A once-state that has reached its end (it holds its last frame).
  bool finished() const;

  /// Advances the current state by `game_dt` x speed and applies it, while enabled and active. A finished
  /// once-state is not written again, so the game may change those properties afterwards.
  void Advance(double game_dt);

 private:
  // A place a track writes to: a path under the owner, resolved when first needed and kept as an id
  // (looked up again only if that object is gone).
  struct Target {
    std::string path;
    ObjectId id;
  };
  // One animated (target, property) pair and its value in the default pose.
  struct Channel {
    int target = 0;
    AnimProperty property = AnimProperty::kLocalPosition;
    bool captured = false;
    std::array<float, 4> value{};        ///< vectors; colour or alpha of the sprite
    std::array<float, 4> image_value{};  ///< colour or alpha of the UI image
    std::string sprite;
    /// kSprite: the longest image name any key or the default pose shows, for which the shown name's
    /// string has room once captured, so a swap never allocates.
    size_t sprite_room = 0;
    bool active = true;
  };
  int ChannelFor(const AnimTrack& track);
  GameObject* Resolve(int target);
  void Capture(Channel& c);
  void MakeSpriteRoom(Channel& c);
  void Apply();

  GameObject* owner_;
  std::vector<AnimState> states_;
  std::vector<std::vector<int>> track_channels_;  ///< per state, the channel of each track
  std::vector<double> lengths_;                   ///< per state, its played length
  std::vector<Target> targets_;
  std::vector<Channel> channels_;
  bool pose_captured_ = false;
  bool enabled_ = true;
  int state_ = -1;
  double time_ = 0;
};

}  // namespace engine
