#pragma once
// Particle emitters: simple sprites that burst or stream from an object, move, fall and fade, on game
// time. Each emitter draws from its own generator, so effects never change the game's random draws.

#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "engine/math.h"

namespace engine {

class GameObject;

struct EmitterDef {
  float rate = 20;      ///< particles per second while emitting
  int burst = 0;        ///< particles at once when played
  float duration = 1;   ///< seconds of emission for a once-emitter
  bool looping = true;  ///< emits until stopped
  bool play_on_awake = false;
  float lifetime = 1;    ///< seconds a particle lives
  float speed = 2;       ///< world units per second at birth
  float direction = 90;  ///< degrees, 90 = up
  float spread = 360;    ///< degrees around the direction
  Vec2 gravity{0, -3};
  float size = 0.3f;  ///< world units
  float end_size = 0.3f;
  Color color{1, 1, 1, 1};
  Color end_color{1, 1, 1, 0};
  std::string image;  ///< sprite of each particle; empty draws a round dot
  int sorting_order = 100;
  int max_particles = 300;
};

struct Particle {
  Vec2 position;  ///< world
  Vec2 velocity;
  float age = 0;
  float lifetime = 1;
};

class ParticleEmitter {
 public:
  explicit ParticleEmitter(GameObject& owner, uint64_t seed = 1) : owner_(&owner), seed_(seed) {}
  GameObject& object() const { return *owner_; }

  EmitterDef def;

  /// Starts emitting (a burst at once, then the rate); restarts a once-emitter's duration. Played while
  /// its object is inactive, the burst comes out when the object next advances active.
  void Play();
  /// Stops emitting at once; living particles finish their lives.
  void Stop();
  /// Emitting now (after Play, until Stop or, for a once-emitter, its duration).
  bool IsPlaying() const { return playing_; }
  /// Nothing to advance: no particle alive, none to be born.
  bool idle() const { return particles_.empty() && !playing_ && pending_burst_ <= 0; }
  void Clear() { particles_.clear(); }
  /// Makes room for as many particles as may live at once (up to a bound), so that births allocate
  /// nothing. The scene does it when it starts.
  void ReserveRoom();

  const std::vector<Particle>& particles() const { return particles_; }
  /// Colour and size of a particle at its age, for drawing.
  Color ColorOf(const Particle& p) const;
  float SizeOf(const Particle& p) const;

  /// Emits and moves particles by `game_dt`. Particles of an inactive emitter stop where they are.
  void Advance(double game_dt);

 private:
  void Emit(int count, Vec2 at);
  /// Uniform in [0, 1), the same on every standard library.
  float Random01();
  GameObject* owner_;
  /// Seeded at the first draw: most emitters of a room never emit, and seeding costs as much as a
  /// thousand draws. The draws are the same as from a generator seeded when the emitter is made.
  uint64_t seed_;
  std::optional<std::mt19937> rng_;
  std::vector<Particle> particles_;
  bool playing_ = false;
  int pending_burst_ = 0;    ///< a burst asked for while the object was inactive
  double emitted_time_ = 0;  ///< game seconds of emission since Play
  double carry_ = 0;         ///< the fraction of a particle owed to the next advance
};

}  // namespace engine
