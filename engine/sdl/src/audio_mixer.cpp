#include "engine_sdl/audio_mixer.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/asset_path.h"
#include "engine_sdl/asset_check.h"

namespace engine_sdl {

namespace {

constexpr int kChannels = 32;
constexpr int kMaxChannels = 256;

int MixVolume(float v) {
  if (!(v > 0)) return 0;
  return std::min(MIX_MAX_VOLUME, int(std::lround(v * MIX_MAX_VOLUME)));
}

constexpr int kRate = 22050;

// Standard error goes to /dev/null while it lives: the sound libraries under SDL print their own lines
// when there is no device (ALSA's eight), and the game says it in one.
class QuietStderr {
 public:
  QuietStderr() {
    std::fflush(stderr);
    saved_ = dup(2);
    int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (saved_ >= 0 && null >= 0) dup2(null, 2);
    if (null >= 0) close(null);
  }
  ~QuietStderr() {
    std::fflush(stderr);
    if (saved_ >= 0) {
      dup2(saved_, 2);
      close(saved_);
    }
  }
  QuietStderr(const QuietStderr&) = delete;
  QuietStderr& operator=(const QuietStderr&) = delete;

 private:
  int saved_ = -1;
};

bool OpenDevice(std::string* error) {
  QuietStderr quiet;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    *error = SDL_GetError();
    return false;
  }
  // The game's sounds are 22050 Hz mono. Mixing in that format (SDL converts for the device) keeps each
  // loaded clip at its file's size instead of four to eight times it at the device's rate and channels.
  if (Mix_OpenAudioDevice(kRate, AUDIO_S16SYS, 1, 1024, nullptr, 0) != 0) {
    *error = Mix_GetError();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  return true;
}

}  // namespace

std::unique_ptr<MixerAudio> MixerAudio::Open(std::string sounds_dir,
                                             const std::function<void(const std::string&)>& warn,
                                             std::string* error) {
  std::unique_ptr<MixerAudio> a(new MixerAudio(std::move(sounds_dir)));
  std::string why;
  if (!OpenDevice(&why)) {
    // No sound device: the dummy driver plays in real time and nothing is heard.
    // Over SDL_AUDIODRIVER too: a driver named there that fails must not stop the silent fallback.
    SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "dummy", SDL_HINT_OVERRIDE);
    std::string again;
    if (!OpenDevice(&again)) {
      *error = "cannot open sound: " + why + "; the silent driver failed too: " + again;
      return nullptr;
    }
    a->fallback_ = true;
    if (warn) warn("no sound device (" + why + "); the game plays without sound");
  }
  Mix_AllocateChannels(kChannels);
  a->channel_voice_.assign(kChannels, 0);
  return a;
}

MixerAudio::~MixerAudio() {
  Mix_HaltChannel(-1);
  for (auto& [clip, chunk] : chunks_)
    if (chunk) Mix_FreeChunk(chunk);
  Mix_CloseAudio();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

Mix_Chunk* MixerAudio::Chunk(const std::string& clip) {
  auto it = chunks_.find(clip);
  if (it != chunks_.end()) return it->second;
  // A clip that does not load is remembered as missing; the asset check named it when its scene loaded.
  Mix_Chunk* c = engine::StaysInsideFolder(clip) ? Mix_LoadWAV((sounds_dir_ + "/" + clip).c_str()) : nullptr;
  chunks_[clip] = c;
  return c;
}

int MixerAudio::ChannelOf(uint64_t voice) const {
  if (voice == 0) return -1;
  auto it = std::find(channel_voice_.begin(), channel_voice_.end(), voice);
  return it == channel_voice_.end() ? -1 : int(it - channel_voice_.begin());
}

uint64_t MixerAudio::Play(const std::string& clip, float volume, bool loop) {
  Mix_Chunk* c = Chunk(clip);
  if (!c) return 0;
  int ch = Mix_PlayChannel(-1, c, loop ? -1 : 0);
  if (ch < 0 && int(channel_voice_.size()) < kMaxChannels) {
    // Every channel busy: make room for more voices.
    int n = std::min(kMaxChannels, int(channel_voice_.size()) * 2);
    Mix_AllocateChannels(n);
    channel_voice_.resize(size_t(n), 0);
    ch = Mix_PlayChannel(-1, c, loop ? -1 : 0);
  }
  if (ch < 0 || ch >= int(channel_voice_.size())) return 0;
  Mix_Volume(ch, MixVolume(volume));
  const uint64_t voice = next_++;
  channel_voice_[size_t(ch)] = voice;
  return voice;
}

void MixerAudio::Stop(uint64_t voice) {
  int ch = ChannelOf(voice);
  if (ch < 0) return;
  Mix_HaltChannel(ch);
  channel_voice_[size_t(ch)] = 0;
}

bool MixerAudio::IsPlaying(uint64_t voice) const {
  // A channel taken over by a later voice no longer plays this one.
  int ch = ChannelOf(voice);
  return ch >= 0 && Mix_Playing(ch) != 0;
}

void MixerAudio::SetVolume(uint64_t voice, float volume) {
  int ch = ChannelOf(voice);
  if (ch >= 0) Mix_Volume(ch, MixVolume(volume));
}

void MixerAudio::Hold(bool held) {
  if (held == held_) return;
  held_ = held;
  if (held)
    Mix_Pause(-1);
  else
    Mix_Resume(-1);
}

void MixerAudio::SetListenerVolume(float volume) {
  Mix_MasterVolume(MixVolume(volume));
}

}  // namespace engine_sdl
