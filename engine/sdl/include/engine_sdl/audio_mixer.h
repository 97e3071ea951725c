#pragma once
// Sound through SDL2_mixer: each voice on a mixer channel, the listener volume as the master volume.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio.h"

struct Mix_Chunk;

namespace engine_sdl {

class MixerAudio : public engine::AudioBackend {
 public:
  /// Opens the sound device. With none, falls back to SDL's dummy driver (silent, in real time) and says
  /// so once through `warn`. Returns nullptr when even that cannot open, with the reason in `error`.
  static std::unique_ptr<MixerAudio> Open(std::string sounds_dir,
                                          const std::function<void(const std::string&)>& warn,
                                          std::string* error);
  ~MixerAudio() override;
  MixerAudio(const MixerAudio&) = delete;
  MixerAudio& operator=(const MixerAudio&) = delete;

  uint64_t Play(const std::string& clip, float volume, bool loop) override;
  void Stop(uint64_t voice) override;
  bool IsPlaying(uint64_t voice) const override;
  void SetVolume(uint64_t voice, float volume) override;
  void SetListenerVolume(float volume) override;

  /// Holds every playing voice where it is (true) or lets them go on (false), as the window does while
  /// it is in the background.
  void Hold(bool held);
  bool held() const { return held_; }

  /// True when the dummy driver stands in for a missing device.
  bool silent_fallback() const { return fallback_; }
  int channels() const { return int(channel_voice_.size()); }

 private:
  explicit MixerAudio(std::string sounds_dir) : sounds_dir_(std::move(sounds_dir)) {}
  Mix_Chunk* Chunk(const std::string& clip);
  int ChannelOf(uint64_t voice) const;

  std::string sounds_dir_;
  bool fallback_ = false;
  bool held_ = false;
  std::map<std::string, Mix_Chunk*> chunks_;
  std::vector<uint64_t> channel_voice_;  ///< the voice each channel plays (or played last)
  uint64_t next_ = 1;
};

}  // namespace engine_sdl
