#pragma once
// Particle emitters: simple sprites that burst or stream from an object, move, fall and fade, on game
// time. Each emitter draws from its own generator, so effects never change the game's random draws.

#include <cstddef>
#include <cstdint>
#include <memory>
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

/// Room for emitters' generators and particles, left unwritten (a generator is made in it at its first
/// draw, a particle written whole when it is born).
struct ParticleRoomFree {
  void operator()(std::byte* p) const;
};
using ParticleRoom = std::unique_ptr<std::byte[], ParticleRoomFree>;
ParticleRoom MakeParticleRoom(size_t bytes);

/// An emitter's living particles, in birth order (read like a vector; copied into one where one is
/// wanted).
class ParticleList {
 public:
  ParticleList(const Particle* data, size_t size) : data_(data), size_(size) {}
  const Particle* begin() const { return data_; }
  const Particle* end() const { return data_ + size_; }
  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  const Particle& operator[](size_t i) const { return data_[i]; }
  /// Element `i`; throws std::out_of_range past the end.
  const Particle& at(size_t i) const;
  operator std::vector<Particle>() const { return {begin(), end()}; }  // NOLINT: reads as a vector

 private:
  const Particle* data_;
  size_t size_;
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
  bool idle() const { return size_ == 0 && !playing_ && pending_burst_ <= 0; }
  void Clear() { size_ = 0; }
  /// Makes room for its generator and as many particles as may live at once (up to a bound), so that
  /// draws and births allocate nothing.
  void ReserveRoom();
  /// The bytes of that room (a multiple of 16).
  size_t RoomBytes() const;
  /// Gives the emitter `room` of RoomBytes() (16-aligned), which outlives it: the scene makes one block
  /// for all its emitters when it starts, touched only by the emitters that emit. Before any draw or birth.
  void UseRoom(std::byte* room);
  ParticleList particles() const { return {data_, size_}; }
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
  std::mt19937* rng_ = nullptr;            // made at the first draw: in rng_room_, or own_rng_
  std::byte* rng_room_ = nullptr;          // room for it given with the particles' room
  std::unique_ptr<std::mt19937> own_rng_;  // an emitter without room (made after its scene started)
  void PushBack(const Particle& p);
  // The living particles: data_[0, size_) in room of capacity_, given to it (UseRoom), its own
  // (ReserveRoom), or grown past either (own_particles_).
  Particle* data_ = nullptr;
  size_t size_ = 0;
  size_t capacity_ = 0;
  ParticleRoom own_room_;
  std::unique_ptr<Particle[]> own_particles_;
  bool playing_ = false;
  int pending_burst_ = 0;    ///< a burst asked for while the object was inactive
  double emitted_time_ = 0;  ///< game seconds of emission since Play
  double carry_ = 0;         ///< the fraction of a particle owed to the next advance
};

}  // namespace engine
