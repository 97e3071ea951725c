#include "engine/audio.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/object.h"
#include "engine/scene.h"
#include "engine/scene_file.h"
#include "engine/trace.h"
#include "support.h"

namespace engine {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

// ---- WAV files built byte by byte, so each test shows exactly what the header says.

std::string Le(uint32_t v, int bytes) {
  std::string s;
  for (int i = 0; i < bytes; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
  return s;
}

std::string Chunk(const std::string& id, const std::string& body) {
  std::string s = id + Le(static_cast<uint32_t>(body.size()), 4) + body;
  if (body.size() % 2) s.push_back('\0');  // chunks are padded to an even size
  return s;
}

std::string Fmt(uint16_t channels, uint32_t rate, uint16_t bits, uint16_t tag = 1) {
  uint16_t align = static_cast<uint16_t>(channels * (bits / 8));
  return Chunk("fmt ",
               Le(tag, 2) + Le(channels, 2) + Le(rate, 4) + Le(rate * align, 4) + Le(align, 2) + Le(bits, 2));
}

std::string Data(size_t bytes) {
  return Chunk("data", std::string(bytes, '\x55'));
}

std::string Riff(const std::string& chunks) {
  return "RIFF" + Le(static_cast<uint32_t>(4 + chunks.size()), 4) + "WAVE" + chunks;
}

// A 0.5 s mono 16-bit 22050 Hz clip.
std::string HalfSecond() {
  return Riff(Fmt(1, 22050, 16) + Data(22050));
}

void WriteFile(const fs::path& p, const std::string& bytes) {
  fs::create_directories(p.parent_path());
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// A fresh folder per test, removed afterwards.
class AudioTest : public ::testing::Test {
 protected:
  void SetUp() override { fs::create_directories(dir_ / "sounds"); }
  fs::path sounds() const { return dir_ / "sounds"; }

  testing_support::TempDir temp_{"audio_test"};
  fs::path dir_ = temp_.path;
};

// ---------------------------------------------------------------- WavLength

TEST_F(AudioTest, WavLengthReadsTheHeaderAndRejectsWhatIsNotAPcmWav) {
  std::string truncated = HalfSecond();
  truncated.resize(truncated.size() - 1000);  // the data chunk claims more than the file holds
  std::string zero_rate = Riff(Fmt(1, 0, 16) + Data(100));
  struct Case {
    const char* name;
    std::string bytes;
    double seconds;  // negative: not a WAV
  } cases[] = {
      {"mono16", HalfSecond(), 0.5},
      {"stereo8", Riff(Fmt(2, 8000, 8) + Data(4000)), 0.25},
      // An odd-sized chunk before the samples: its pad byte must be skipped to find "data".
      {"list_first",
       Riff(Fmt(1, 22050, 16) + Chunk("LIST", "INFOISFT" + Le(5, 4) + "game"s + '\0') + Data(22050)), 0.5},
      {"data_first", Riff(Data(44100) + Fmt(2, 11025, 16)), 1.0},
      {"float", Riff(Fmt(1, 8000, 32, 3) + Data(8000)), 0.25},
      {"truncated", truncated, -1},
      {"zero_rate", zero_rate, -1},
      {"compressed", Riff(Fmt(1, 22050, 4, 2) + Data(1000)), -1},
      {"no_data", Riff(Fmt(1, 22050, 16)), -1},
      {"short", "RIFF"s + Le(4, 4), -1},
      {"wrong_magic", "RIFX" + HalfSecond().substr(4), -1},
      {"text", "these are not the sounds you are looking for\n", -1},
  };
  for (const Case& c : cases) {
    fs::path p = dir_ / (std::string(c.name) + ".wav");
    WriteFile(p, c.bytes);
    double got = WavLength(p.string());
    if (c.seconds < 0)
      EXPECT_LT(got, 0) << c.name;
    else
      EXPECT_NEAR(got, c.seconds, 1e-9) << c.name;
  }
  EXPECT_LT(WavLength((dir_ / "missing.wav").string()), 0);
  EXPECT_LT(WavLength(dir_.string()), 0) << "a folder";
  EXPECT_LT(WavLength(""), 0);
}

// ---------------------------------------------------------------- SilentAudio

TEST_F(AudioTest, SilentVoiceLastsItsClipAndALoopingOneUntilStopped) {
  WriteFile(sounds() / "voice" / "half.wav", HalfSecond());
  SilentAudio audio(sounds().string());
  uint64_t once = audio.Play("voice/half.wav", 1, false);
  uint64_t looped = audio.Play("voice/half.wav", 1, true);
  audio.Advance(0.25);
  EXPECT_TRUE(audio.IsPlaying(once));
  audio.Advance(0.25);
  EXPECT_FALSE(audio.IsPlaying(once)) << "ends at exactly its length";
  for (int i = 0; i < 400; ++i) audio.Advance(0.25);
  EXPECT_TRUE(audio.IsPlaying(looped));
  audio.Stop(looped);
  EXPECT_FALSE(audio.IsPlaying(looped));
  audio.Stop(looped);  // stopping twice, or an unknown voice, is harmless
  audio.Stop(12345);
}

TEST_F(AudioTest, ClipsThatCannotBeReadCountOneSecond) {
  WriteFile(sounds() / "text.wav", "not audio");
  WriteFile(dir_ / "outside.wav", HalfSecond());  // a real clip, but outside the sounds folder
  SilentAudio audio(sounds().string());
  for (const char* clip : {"", "missing.wav", "text.wav", "../outside.wav"})
    EXPECT_EQ(audio.ClipLength(clip), 1) << clip;
  EXPECT_EQ(audio.ClipLength((dir_ / "outside.wav").string()), 1) << "an absolute path";

  SilentAudio no_folder;
  EXPECT_EQ(no_folder.ClipLength("half.wav"), 1);
  // An empty clip still plays for its second: scenes may leave the clip for later art.
  uint64_t v = no_folder.Play("", 1, false);
  EXPECT_NE(v, 0u);
  no_folder.Advance(0.75);
  EXPECT_TRUE(no_folder.IsPlaying(v));
  no_folder.Advance(0.25);
  EXPECT_FALSE(no_folder.IsPlaying(v));
}

TEST_F(AudioTest, ClipLengthIsReadOnceAndKept) {
  WriteFile(sounds() / "half.wav", HalfSecond());
  SilentAudio audio(sounds().string());
  EXPECT_DOUBLE_EQ(audio.ClipLength("half.wav"), 0.5);
  fs::remove(sounds() / "half.wav");
  EXPECT_DOUBLE_EQ(audio.ClipLength("half.wav"), 0.5);
}

TEST_F(AudioTest, PrepareAllReadsEveryClipOfTheFolderAsItsFirstPlayWould) {
  WriteFile(sounds() / "half.wav", HalfSecond());
  WriteFile(sounds() / "voice" / "half.wav", HalfSecond());
  WriteFile(sounds() / "text.wav", "not audio");
  SilentAudio audio(sounds().string());
  audio.PrepareAll();
  // Read at the start: gone from the folder afterwards, they keep the lengths they had.
  fs::remove_all(sounds());
  EXPECT_DOUBLE_EQ(audio.ClipLength("half.wav"), 0.5);
  EXPECT_DOUBLE_EQ(audio.ClipLength("voice/half.wav"), 0.5);
  EXPECT_EQ(audio.ClipLength("text.wav"), 1);
  // A clip that was not there at the start is read at its first play, as without PrepareAll.
  WriteFile(sounds() / "late.wav", HalfSecond());
  EXPECT_DOUBLE_EQ(audio.ClipLength("late.wav"), 0.5);
  SilentAudio no_folder;
  no_folder.PrepareAll();
  EXPECT_EQ(no_folder.ClipLength("half.wav"), 1);
}

TEST_F(AudioTest, VoiceIdsAreNeverReusedAndFinishedVoicesAreDropped) {
  SilentAudio audio;
  std::vector<uint64_t> ids;
  for (int i = 0; i < 1000; ++i) {
    ids.push_back(audio.Play("", 1, false));
    audio.Advance(2);  // each voice is over before the next starts
  }
  EXPECT_LE(audio.voice_count(), 1u);
  for (size_t i = 1; i < ids.size(); ++i) ASSERT_GT(ids[i], ids[i - 1]);
  // A stopped voice's id is not handed out again either, and a dropped voice stays gone.
  audio.Stop(ids.back());
  EXPECT_GT(audio.Play("", 1, false), ids.back());
  EXPECT_FALSE(audio.IsPlaying(ids.front()));
  EXPECT_EQ(audio.volume(ids.front()), 0);
}

// ---------------------------------------------------------------- SoundSource

// Remembers the last voice started, so tests can look at it in the silent backend.
class SpyAudio : public SilentAudio {
 public:
  using SilentAudio::SilentAudio;
  uint64_t Play(const std::string& clip, float volume, bool loop) override {
    last = SilentAudio::Play(clip, volume, loop);
    last_loop = loop;
    return last;
  }
  uint64_t last = 0;
  bool last_loop = false;
};

class SoundSourceTest : public AudioTest {
 protected:
  void SetUp() override {
    AudioTest::SetUp();
    WriteFile(sounds() / "half.wav", HalfSecond());
    EngineConfig config;
    config.assets_dir = dir_.string();
    engine_ = std::make_unique<Engine>(config);
    auto spy = std::make_unique<SpyAudio>(sounds().string());
    spy_ = spy.get();
    engine_->SetAudio(std::move(spy));
  }
  // An object of a running scene carrying a sound of the half-second clip.
  SoundSource& Sound(const std::string& name = "Drill") {
    if (!scene_) {
      auto s = std::make_unique<Scene>(*engine_, "T");
      scene_ = s.get();
      engine_->RunScene(std::move(s));
    }
    SoundSource& snd = scene_->Create(name).AddSound();
    snd.clip = "half.wav";
    return snd;
  }
  std::vector<std::vector<std::pair<std::string, std::string>>> SoundRecords() const {
    std::vector<std::vector<std::pair<std::string, std::string>>> out;
    for (const TraceEvent* e : engine_->trace().OfKind("sound")) {
      out.emplace_back();
      for (const auto& f : e->fields) out.back().emplace_back(f.first, e->Text(f.first));
    }
    return out;
  }

  std::unique_ptr<Engine> engine_;
  SpyAudio* spy_ = nullptr;
  Scene* scene_ = nullptr;
};

using Fields = std::vector<std::pair<std::string, std::string>>;

TEST_F(SoundSourceTest, PlayAndStopAreTracedOnlyWhenTheyHappen) {
  SoundSource& snd = Sound();
  snd.Play();
  EXPECT_TRUE(snd.IsPlaying());
  uint64_t first = spy_->last;
  snd.Play();  // again while playing: cuts the first voice, one more play record, no stop record
  EXPECT_FALSE(spy_->IsPlaying(first));
  EXPECT_TRUE(snd.IsPlaying());
  snd.Stop();
  EXPECT_FALSE(snd.IsPlaying());
  snd.Stop();  // not playing: nothing to report
  const Fields play{{"name", "Drill"}, {"action", "play"}, {"clip", "half.wav"}};
  const Fields stop{{"name", "Drill"}, {"action", "stop"}};
  EXPECT_EQ(SoundRecords(), (std::vector<Fields>{play, play, stop}));
}

TEST_F(SoundSourceTest, StoppingASoundThatEndedOnItsOwnWritesNothing) {
  SoundSource& snd = Sound();
  snd.Play();
  engine_->Step(0.25);
  EXPECT_TRUE(snd.IsPlaying());
  engine_->Step(0.25);
  EXPECT_FALSE(snd.IsPlaying());
  snd.Stop();
  EXPECT_EQ(SoundRecords().size(), 1u);
}

TEST_F(SoundSourceTest, VolumeIsClampedAndReachesTheLiveVoice) {
  SoundSource& snd = Sound();
  snd.loop = true;
  struct Case {
    float in, want;
  } cases[] = {
      {0.3f, 0.3f}, {-1, 0}, {2, 1}, {std::nanf(""), 0}, {std::numeric_limits<float>::infinity(), 1}};
  for (const Case& c : cases) {
    snd.SetVolume(c.in);
    EXPECT_EQ(snd.volume(), c.want) << c.in;
  }
  snd.SetVolume(0.5f);
  snd.Play();
  EXPECT_TRUE(spy_->last_loop);
  EXPECT_EQ(spy_->volume(spy_->last), 0.5f) << "starts at the source's volume";
  snd.SetVolume(0.25f);
  EXPECT_EQ(spy_->volume(spy_->last), 0.25f) << "a fade reaches the voice playing now";
}

TEST_F(SoundSourceTest, SoundKeepsPlayingWhileGameTimeIsPaused) {
  SoundSource& snd = Sound();
  engine_->SetTimeScale(0);
  snd.Play();
  engine_->Step(0.25);
  EXPECT_EQ(scene_->now(), 0) << "game time is paused";
  EXPECT_TRUE(snd.IsPlaying());
  engine_->Step(0.25);
  EXPECT_FALSE(snd.IsPlaying()) << "the 0.5 s clip ran out on real time";
}

TEST_F(SoundSourceTest, SourcesThatPlayOnAwakeStartWithTheScene) {
  auto s = std::make_unique<Scene>(*engine_, "Awake");
  GameObject& music = s->Create("Music");
  SoundSource& on = music.AddSound();
  on.clip = "half.wav";
  on.loop = true;
  on.play_on_awake = true;
  GameObject& hidden = s->Create("Hidden");
  hidden.SetActive(false);
  SoundSource& off = hidden.AddSound();
  off.play_on_awake = true;
  engine_->RunScene(std::move(s));
  EXPECT_TRUE(on.IsPlaying());
  EXPECT_FALSE(off.IsPlaying()) << "an inactive object stays silent";
  EXPECT_EQ(SoundRecords(),
            (std::vector<Fields>{{{"name", "Music"}, {"action", "play"}, {"clip", "half.wav"}}}));
}

TEST_F(SoundSourceTest, ASoundEndsWithItsObjectAndItsScene) {
  SoundSource& drill = Sound();
  drill.loop = true;
  drill.Play();
  uint64_t drill_voice = spy_->last;
  SoundSource& music = Sound("Music");
  music.loop = true;
  music.Play();
  uint64_t music_voice = spy_->last;

  scene_->Destroy(*scene_->FindByPath("Drill"));
  engine_->Step(0.1);
  EXPECT_FALSE(spy_->IsPlaying(drill_voice));
  EXPECT_TRUE(spy_->IsPlaying(music_voice));

  engine_->RunScene(std::make_unique<Scene>(*engine_, "Next"));
  EXPECT_FALSE(spy_->IsPlaying(music_voice)) << "looping music does not run on into the next scene";
}

// The loader reads each clip's length with the scene: a play later opens no file (here the file is gone
// by then, and the voice still lasts the clip's half second, not the one second of an unread clip).
TEST_F(SoundSourceTest, ASceneFileClipIsReadWhenTheSceneLoads) {
  auto scene = LoadSceneText(*engine_, "Loaded",
                             R"({"objects": [{"name": "Drill", "sound": {"clip": "half.wav"}}]})", "t.json");
  fs::remove(sounds() / "half.wav");
  Scene& s = *scene;
  engine_->RunScene(std::move(scene));
  s.FindByPath("Drill")->sound()->Play();
  engine_->Step(0.2);
  engine_->Step(0.2);
  EXPECT_TRUE(spy_->IsPlaying(spy_->last));
  engine_->Step(0.2);
  EXPECT_FALSE(spy_->IsPlaying(spy_->last)) << "0.6 s played: a clip of 0.5 s is over";
}

}  // namespace
}  // namespace engine
