#include "engine/audio.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <system_error>

#include "engine/asset_path.h"
#include "engine/engine.h"
#include "engine/object.h"
#include "engine/scene.h"

namespace engine {

namespace {

namespace fs = std::filesystem;

constexpr double kForever = std::numeric_limits<double>::infinity();
// How long the silent backend lets a clip play when it cannot read the clip's length.
constexpr double kUnknownLength = 1.0;

// WAVE format tags for samples stored as they are (integers, floats); anything else is compressed and
// its length cannot be told from the byte count.
constexpr uint16_t kFormatPcm = 1;
constexpr uint16_t kFormatFloat = 3;
constexpr uint16_t kFormatExtensible = 0xFFFE;

float ClampVolume(float v) {
  return std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 1.0f);
}

uint16_t Le16(const unsigned char* p) {
  return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
uint32_t Le32(const unsigned char* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

// Reads exactly `n` bytes at `offset`; false if the file has fewer.
bool ReadAt(int fd, uint64_t offset, unsigned char* out, size_t n) {
  size_t got = 0;
  while (got < n) {
    const ssize_t r = ::pread(fd, out + got, n - got, static_cast<off_t>(offset + got));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return false;
    got += static_cast<size_t>(r);
  }
  return true;
}

// An open file whose first bytes are read at once (the header and the chunks after it mostly lie there),
// closed when it goes.
struct Fd {
  explicit Fd(int d) : fd(d) {}
  int fd;
  unsigned char first[512];
  size_t have = 0;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
  void ReadFirst(uint64_t size) {
    const size_t want = static_cast<size_t>(std::min<uint64_t>(size, sizeof first));
    while (have < want) {
      const ssize_t r = ::pread(fd, first + have, want - have, static_cast<off_t>(have));
      if (r < 0 && errno == EINTR) continue;
      if (r <= 0) break;
      have += static_cast<size_t>(r);
    }
  }
  // Exactly `n` bytes at `offset`; false if the file has fewer.
  bool ReadAt(uint64_t offset, unsigned char* out, size_t n) const {
    if (offset + n <= have) {
      std::memcpy(out, first + offset, n);
      return true;
    }
    return engine::ReadAt(fd, offset, out, n);
  }
};

}  // namespace

double WavLength(const std::string& path) {
  try {
    // One open and a few reads of the header (the file's size says where the chunks end).
    // (Without waiting: a pipe or a device is no WAV file, and is not read.)
    Fd in(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (in.fd < 0) return -1;
    struct stat st {};
    if (::fstat(in.fd, &st) != 0 || !S_ISREG(st.st_mode)) return -1;
    const uint64_t size = static_cast<uint64_t>(st.st_size);
    in.ReadFirst(size);

    unsigned char head[12];
    if (size < sizeof head || !in.ReadAt(0, head, sizeof head)) return -1;
    if (std::memcmp(head, "RIFF", 4) != 0 || std::memcmp(head + 8, "WAVE", 4) != 0) return -1;

    bool have_format = false;
    bool have_data = false;
    uint16_t channels = 0, bits = 0;
    uint32_t rate = 0;
    uint64_t data_bytes = 0;
    // Walk the chunks by the file's real size: the RIFF size field is often wrong in the wild.
    for (uint64_t at = sizeof head; at + 8 <= size && !(have_format && have_data);) {
      unsigned char chunk[8];
      if (!in.ReadAt(at, chunk, sizeof chunk)) return -1;
      const uint64_t body = at + 8;
      const uint64_t length = Le32(chunk + 4);
      if (length > size - body) return -1;  // the chunk claims more than the file holds
      if (std::memcmp(chunk, "fmt ", 4) == 0) {
        unsigned char fmt[40] = {};
        if (length < 16) return -1;
        const size_t want = static_cast<size_t>(std::min<uint64_t>(length, sizeof fmt));
        if (!in.ReadAt(body, fmt, want)) return -1;
        uint16_t tag = Le16(fmt);
        if (tag == kFormatExtensible) {
          // The real format is the first two bytes of the sub-format id at byte 24 of the extension.
          if (want < 26) return -1;
          tag = Le16(fmt + 24);
        }
        if (tag != kFormatPcm && tag != kFormatFloat) return -1;
        channels = Le16(fmt + 2);
        rate = Le32(fmt + 4);
        bits = Le16(fmt + 14);
        have_format = true;
      } else if (std::memcmp(chunk, "data", 4) == 0) {
        data_bytes = length;
        have_data = true;
      }
      at = body + length + (length & 1);  // chunks are padded to an even size
    }
    if (!have_format || !have_data || channels == 0 || rate == 0 || bits == 0) return -1;
    // Samples sit in whole bytes (12-bit samples take two).
    const double frame_bytes = static_cast<double>(channels) * ((bits + 7) / 8);
    return static_cast<double>(data_bytes) / frame_bytes / static_cast<double>(rate);
  } catch (...) {
    // A file that cannot be read is simply not a WAV file to the caller.
    return -1;
  }
}

// ---------------------------------------------------------------- the silent backend

uint64_t SilentAudio::Play(const std::string& clip, float volume, bool loop) {
  // Finished voices are dropped here, so a long session of short sounds does not pile them up.
  std::erase_if(voices_, [this](const Voice& v) { return v.ends <= clock_; });
  const double length = ClipLength(clip);
  const uint64_t id = next_++;
  voices_.push_back(Voice{id, loop ? kForever : clock_ + length, ClampVolume(volume)});
  return id;
}

const SilentAudio::Voice* SilentAudio::FindVoice(uint64_t id) const {
  auto it = std::lower_bound(voices_.begin(), voices_.end(), id,
                             [](const Voice& v, uint64_t want) { return v.id < want; });
  return it != voices_.end() && it->id == id ? &*it : nullptr;
}

void SilentAudio::Stop(uint64_t voice) {
  if (const Voice* v = FindVoice(voice)) voices_.erase(voices_.begin() + (v - voices_.data()));
}

bool SilentAudio::IsPlaying(uint64_t voice) const {
  const Voice* v = FindVoice(voice);
  return v && clock_ < v->ends;
}

void SilentAudio::SetVolume(uint64_t voice, float volume) {
  if (const Voice* v = FindVoice(voice)) voices_[size_t(v - voices_.data())].volume = ClampVolume(volume);
}

void SilentAudio::Advance(double unscaled_dt) {
  if (unscaled_dt > 0) clock_ += unscaled_dt;  // the clock never runs backwards (nor turns NaN)
}

float SilentAudio::volume(uint64_t voice) const {
  const Voice* v = FindVoice(voice);
  return v ? v->volume : 0.0f;
}

double SilentAudio::ClipLength(const std::string& clip) {
  // A clip left empty for later art, or a game without a sounds folder, still takes its time.
  if (clip.empty() || sounds_dir_.empty()) return kUnknownLength;
  if (auto it = lengths_.find(clip); it != lengths_.end()) return it->second;
  double length = StaysInsideFolder(clip) ? WavLength(sounds_dir_ + "/" + clip) : -1;
  if (length < 0) length = kUnknownLength;
  lengths_.emplace(clip, length);
  return length;
}

void SilentAudio::PrepareAll() {
  if (sounds_dir_.empty()) return;
  std::error_code ec;
  const fs::path root(sounds_dir_);
  for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.size() < 4 || name.compare(name.size() - 4, 4, ".wav") != 0) continue;
    if (!it->is_regular_file(ec)) continue;
    const std::string clip = it->path().lexically_relative(root).generic_string();
    // The same read as a clip's first Prepare, under the name a scene gives it.
    if (StaysInsideFolder(clip) && !lengths_.count(clip)) ClipLength(clip);
  }
}

// ---------------------------------------------------------------- sound sources

SoundSource::~SoundSource() {
  if (voice_ != 0) owner_->scene().engine().audio().Stop(voice_);
}

void SoundSource::SetVolume(float v) {
  volume_ = ClampVolume(v);
  if (voice_ != 0) owner_->scene().engine().audio().SetVolume(voice_, volume_);
}

void SoundSource::Play() {
  Engine& engine = owner_->scene().engine();
  // Starting again cuts the voice that plays now; only the new start is reported.
  if (voice_ != 0) engine.audio().Stop(voice_);
  voice_ = engine.audio().Play(clip, volume_, loop);
  if (engine.trace().active())
    engine.trace().Emit("sound", {{"name", owner_->name()}, {"action", std::string("play")}, {"clip", clip}});
}

void SoundSource::Stop() {
  if (voice_ == 0) return;
  Engine& engine = owner_->scene().engine();
  // A voice that already ran out was not stopped by anyone: nothing to report.
  const bool playing = engine.audio().IsPlaying(voice_);
  engine.audio().Stop(voice_);
  voice_ = 0;
  if (playing && engine.trace().active())
    engine.trace().Emit("sound", {{"name", owner_->name()}, {"action", std::string("stop")}});
}

bool SoundSource::IsPlaying() const {
  return voice_ != 0 && owner_->scene().engine().audio().IsPlaying(voice_);
}

}  // namespace engine
