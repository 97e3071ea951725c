#pragma once
// Sound: sound sources on objects, a listener (master) volume, and a backend that plays them. Headless
// runs use the silent backend, which keeps each voice "playing" for its clip's length in real time.

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class GameObject;

/// What plays voices. Volumes are 0..1. Voice ids are never reused.
class AudioBackend {
 public:
  virtual ~AudioBackend() = default;
  /// Starts `clip` (a path under the sounds folder). Returns a voice id > 0, or 0 if it cannot play.
  virtual uint64_t Play(const std::string& clip, float volume, bool loop) = 0;
  /// Ends the voice; an unknown or finished voice is ignored.
  virtual void Stop(uint64_t voice) = 0;
  /// True while the voice sounds: started, not stopped, not run out.
  virtual bool IsPlaying(uint64_t voice) const = 0;
  /// Changes a live voice's volume; an unknown voice is ignored.
  virtual void SetVolume(uint64_t voice, float volume) = 0;
  /// The master volume every voice is heard at.
  virtual void SetListenerVolume(float volume) = 0;
  /// Moves the backend's clock by real (unscaled) seconds; sound does not stop for the pause.
  virtual void Advance(double unscaled_dt) { (void)unscaled_dt; }
  /// Gets ready to play `clip` (the loader calls it for every sound of a scene it builds), so that a
  /// play opens no file.
  virtual void Prepare(const std::string& clip) { (void)clip; }
  /// Gets ready to play every clip of the sounds folder at once (a game calls it as it starts, so that
  /// a scene's load opens no sound file).
  virtual void PrepareAll() {}
};

/// Plays nothing; a voice lasts its clip's length, read from the WAV file's header under `sounds_dir`,
/// or 1 s when the file is missing or not a WAV file. A looping voice lasts until stopped.
class SilentAudio : public AudioBackend {
 public:
  explicit SilentAudio(std::string sounds_dir = "") : sounds_dir_(std::move(sounds_dir)) {
    voices_.reserve(64);  // more than a game plays at once: a play allocates nothing
  }
  uint64_t Play(const std::string& clip, float volume, bool loop) override;
  void Stop(uint64_t voice) override;
  bool IsPlaying(uint64_t voice) const override;
  void SetVolume(uint64_t voice, float volume) override;
  void SetListenerVolume(float volume) override { listener_volume_ = volume; }
  void Advance(double unscaled_dt) override;
  /// Reads the clip's length now (once per clip).
  void Prepare(const std::string& clip) override { ClipLength(clip); }
  /// Reads the length of every WAV file under the sounds folder now (clips named as a scene names them:
  /// "drill.wav", "voices/a.wav"); any other clip is still read when it is first prepared or played.
  void PrepareAll() override;
  float listener_volume() const { return listener_volume_; }
  /// The volume a voice was given last; 0 for a voice that is gone.
  float volume(uint64_t voice) const;
  /// Voices still held (finished ones are dropped on the next Play).
  size_t voice_count() const { return voices_.size(); }
  /// Seconds of `clip`, as the silent backend counts it.
  double ClipLength(const std::string& clip);

 private:
  struct Voice {
    uint64_t id;
    double ends;  ///< +infinity for a looping voice
    float volume;
  };
  /// The voice `id`, or nullptr. Voices are kept in the order they started (ids rise), in a flat list whose
  /// room is reused, so a play allocates nothing once the list has grown to the most voices at once.
  const Voice* FindVoice(uint64_t id) const;
  std::string sounds_dir_;
  std::map<std::string, double> lengths_;
  std::vector<Voice> voices_;
  uint64_t next_ = 1;
  double clock_ = 0;
  float listener_volume_ = 1;
};

/// Reads the length in seconds of a PCM WAV file; a negative value if it is not one.
double WavLength(const std::string& path);

/// A sound source on an object: one clip with its volume and loop flag.
class SoundSource {
 public:
  explicit SoundSource(GameObject& owner) : owner_(&owner) {}
  /// A sound ends with its object (and so with its scene); no trace record is written for that.
  ~SoundSource();
  SoundSource(const SoundSource&) = delete;
  SoundSource& operator=(const SoundSource&) = delete;

  GameObject& object() const { return *owner_; }

  std::string clip;
  bool loop = false;
  bool play_on_awake = false;
  /// Voice-over words shown as a caption while it plays (the window front end draws them).
  std::string caption;

  /// The source's own volume, 0..1 (heard under the listener volume).
  float volume() const { return volume_; }
  /// Sets the volume (clamped to 0..1; NaN is 0), also of the voice playing now.
  void SetVolume(float v);
  /// Starts the clip from its beginning (a voice already playing is stopped first). Reported to the trace.
  void Play();
  /// Stops the voice if one plays. Reported to the trace when it played.
  void Stop();
  /// True while its voice sounds (a clip that ran out is not playing).
  bool IsPlaying() const;

 private:
  GameObject* owner_;
  float volume_ = 1;
  uint64_t voice_ = 0;
};

}  // namespace engine
