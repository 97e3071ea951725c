#include "engine/particles.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <stdexcept>
#include <string>

#include "engine/object.h"

namespace engine {

namespace {
// Sums of frame steps carry rounding: 60 steps of 1/60 s must count as one whole second.
constexpr double kTimeEpsilon = 1e-9;
// Ages are summed in floats; a particle this close to its lifetime has lived it out.
constexpr float kAgeEpsilon = 1e-4f;

float LifeFraction(const Particle& p) {
  if (p.lifetime <= 0) return 1;
  return std::clamp(p.age / p.lifetime, 0.0f, 1.0f);
}
}  // namespace

float ParticleEmitter::Random01() {
  // The top 24 bits of one draw: exact in a float and independent of the library's distributions.
  if (!rng_) {
    if (rng_room_) {
      rng_ = new (rng_room_) std::mt19937(seed_);  // (nothing to end: it holds plain numbers)
    } else {
      own_rng_ = std::make_unique<std::mt19937>(seed_);
      rng_ = own_rng_.get();
    }
  }
  return static_cast<float>((*rng_)() >> 8) * (1.0f / 16777216.0f);
}

void ParticleEmitter::Play() {
  playing_ = true;
  emitted_time_ = 0;
  carry_ = 0;
  pending_burst_ = 0;
  if (def.burst <= 0) return;
  if (owner_->active_in_hierarchy()) {
    const Vec3 at = owner_->position();
    Emit(def.burst, {at.x, at.y});
  } else {
    pending_burst_ = def.burst;
  }
}

const Particle& ParticleList::at(size_t i) const {
  if (i >= size_) throw std::out_of_range("particle " + std::to_string(i) + " of " + std::to_string(size_));
  return data_[i];
}

void ParticleRoomFree::operator()(std::byte* p) const {
  ::operator delete[](p);
}

ParticleRoom MakeParticleRoom(size_t bytes) {
  return ParticleRoom(static_cast<std::byte*>(::operator new[](bytes)));
}

namespace {
constexpr size_t kGeneratorBytes = (sizeof(std::mt19937) + 15) / 16 * 16;
static_assert(alignof(std::mt19937) <= 16 && alignof(Particle) <= 16);
}  // namespace

size_t ParticleEmitter::RoomBytes() const {
  constexpr int kMostReserved = 4096;  // a larger cap still works; it only grows as it fills
  const size_t particles = static_cast<size_t>(std::clamp(def.max_particles, 0, kMostReserved));
  return kGeneratorBytes + (particles * sizeof(Particle) + 15) / 16 * 16;
}

void ParticleEmitter::ReserveRoom() {
  if (rng_room_) return;
  own_room_ = MakeParticleRoom(RoomBytes());
  UseRoom(own_room_.get());
}

void ParticleEmitter::UseRoom(std::byte* room) {
  if (rng_ || size_ != 0 || rng_room_) return;
  rng_room_ = room;
  data_ = reinterpret_cast<Particle*>(room + kGeneratorBytes);
  capacity_ = (RoomBytes() - kGeneratorBytes) / sizeof(Particle);
}

void ParticleEmitter::PushBack(const Particle& p) {
  if (size_ == capacity_) {
    // Past the room made: grows as a vector does.
    const size_t grown = std::max<size_t>(1, capacity_ * 2);
    std::unique_ptr<Particle[]> room(new Particle[grown]);
    std::copy(data_, data_ + size_, room.get());
    own_particles_ = std::move(room);
    data_ = own_particles_.get();
    capacity_ = grown;
  }
  data_[size_++] = p;
}

void ParticleEmitter::Stop() {
  playing_ = false;
  pending_burst_ = 0;
  carry_ = 0;
}

Color ParticleEmitter::ColorOf(const Particle& p) const {
  const float t = LifeFraction(p);
  return {Lerp(def.color.r, def.end_color.r, t), Lerp(def.color.g, def.end_color.g, t),
          Lerp(def.color.b, def.end_color.b, t), Lerp(def.color.a, def.end_color.a, t)};
}

float ParticleEmitter::SizeOf(const Particle& p) const {
  return Lerp(def.size, def.end_size, LifeFraction(p));
}

void ParticleEmitter::Advance(double game_dt) {
  // The pause, and a hidden emitter: everything stays as it is.
  if (!(game_dt > 0) || !owner_->active_in_hierarchy()) return;
  const float dt = static_cast<float>(game_dt);

  for (Particle* p = data_; p != data_ + size_; ++p) {
    p->velocity = p->velocity + def.gravity * dt;
    p->position = p->position + p->velocity * dt;
    p->age += dt;
  }
  const Particle* kept = std::remove_if(data_, data_ + size_,
                                        [](const Particle& p) { return p.age + kAgeEpsilon >= p.lifetime; });
  size_ = static_cast<size_t>(kept - data_);

  // Where the births are: only asked when there are any to be.
  if (pending_burst_ <= 0 && !playing_) return;
  const Vec3 at3 = owner_->position();
  const Vec2 at{at3.x, at3.y};
  if (pending_burst_ > 0) {
    Emit(pending_burst_, at);
    pending_burst_ = 0;
  }
  if (!playing_) return;

  double emitting = game_dt;
  if (!def.looping) {
    emitting = std::clamp(static_cast<double>(def.duration) - emitted_time_, 0.0, game_dt);
    emitted_time_ += game_dt;
  }
  if (def.rate > 0 && std::isfinite(def.rate)) {
    carry_ += def.rate * emitting;
    const double whole = std::floor(carry_ + kTimeEpsilon);
    carry_ = std::max(0.0, carry_ - whole);
    // Never more births than room, whatever the rate (a huge rate must not turn into a huge loop).
    const double room = std::max(0, def.max_particles - static_cast<int>(size_));
    Emit(static_cast<int>(std::min(whole, room)), at);
  }
  if (!def.looping && emitted_time_ + kTimeEpsilon >= def.duration) {
    playing_ = false;
    carry_ = 0;
  }
}

void ParticleEmitter::Emit(int count, Vec2 at) {
  const int room = std::max(0, def.max_particles - static_cast<int>(size_));
  count = std::min(count, room);  // births past the cap are dropped
  for (int i = 0; i < count; ++i) {
    const float angle = DegToRad(def.direction + (Random01() - 0.5f) * def.spread);
    Particle p;
    p.position = at;
    p.velocity = {std::cos(angle) * def.speed, std::sin(angle) * def.speed};
    p.lifetime = def.lifetime;
    PushBack(p);
  }
}

}  // namespace engine
