// The window front end: the real window under Xvfb, the message without a display, the pointer from SDL
// events through the letterbox, sound through SDL_mixer on its dummy driver, and the platform services.

#include "window.h"

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/engine.h"
#include "engine/scene.h"
#include "engine_sdl/audio_mixer.h"
#include "engine_sdl/render.h"
#include "engine_sdl/sdl_input.h"
#include "engine_sdl/sdl_platform.h"
#include "game.h"
#include "support.h"
#include "window_state.h"

namespace fs = std::filesystem;
using engine::Vec2;

namespace {

const std::string kRoot = DENTAL_SOURCE_DIR;

// Runs a shell command line; returns its exit code and what it wrote to standard error.
int Shell(const std::string& command, std::string* err_text) {
  testing_support::TempDir dir("window_run");
  const std::string err_file = (dir.path / "err.txt").string();
  int status = std::system((command + " 2>" + err_file).c_str());
  std::ifstream in(err_file);
  std::stringstream ss;
  ss << in.rdbuf();
  *err_text = ss.str();
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The environment of the window under test. In a sanitizer build, leaks of system libraries are
// suppressed (tools/lsan.supp), and Mesa's software driver is kept loaded: unloaded at exit, what it
// still holds would be reported as leaks of an unknown module.
std::string WindowEnv() {
  std::string env = "SDL_AUDIODRIVER=dummy";
#if defined(__SANITIZE_ADDRESS__)
  env += " LSAN_OPTIONS=suppressions=" + kRoot + "/tools/lsan.supp";
  const char* driver = "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so";
  if (fs::exists(driver))
    env += std::string(" ASAN_OPTIONS=detect_leaks=1:verify_asan_link_order=0 LD_PRELOAD=") + driver;
#endif
  return env;
}

bool HaveXvfb() {
  return std::system("command -v xvfb-run >/dev/null 2>&1") == 0;
}

TEST(WindowTest, TheWindowPlaysTheDemoAndWritesItsScreenshot) {
  if (!HaveXvfb()) GTEST_SKIP() << "xvfb-run is not installed";
  testing_support::TempDir dir("window_test");
  const std::string png = (dir.path / "frame.png").string();
  std::string err;
  // The dummy sound driver keeps the run quiet; the data folder is the test's own.
  // Each window test looks for a free display from a number of its own, so two tests run at once do not
  // race for the same one.
  int code = Shell("xvfb-run -a -n 150 env " + WindowEnv() + " " + std::string(DENTAL_CLINIC_BIN) +
                       " --scene Demo --max-seconds 1.5 --screenshot 1:" + png + " --data-dir " +
                       (dir.path / "data").string(),
                   &err);
  ASSERT_EQ(code, 0) << err;
  SDL_Surface* loaded = IMG_Load(png.c_str());
  ASSERT_TRUE(loaded) << IMG_GetError();
  SDL_Surface* s = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0);
  SDL_FreeSurface(loaded);
  // Where the stains are, from the scene and the letterbox of the window's size.
  engine::Engine engine;
  game::RegisterGame(engine, kRoot);
  engine.LoadScene("Demo");
  engine_sdl::View view = engine_sdl::Letterbox(s->w, s->h, 1920, 1080);
  for (const char* stain : {"Teeth/Tooth_1/Stain", "Teeth/Tooth_2/Stain"}) {
    Vec2 p = engine.WorldToScreen(engine.scene()->FindByPath(stain)->position());
    int x = int(view.x + p.x * view.scale), y = int(view.y + p.y * view.scale);
    uint32_t px = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(s->pixels) + y * s->pitch)[x] & 0xFFFFFF;
    EXPECT_NEAR(int(px >> 16), 0x8B, 8) << stain;
    EXPECT_NEAR(int((px >> 8) & 0xFF), 0x5A, 8) << stain;
    EXPECT_NEAR(int(px & 0xFF), 0x2B, 8) << stain;
  }
  SDL_FreeSurface(s);
}

// A person's click in the real window: xdotool clicks the demo's start button, found by the window's
// name, at the place the scene puts it (letterboxed into the window's size on a 1280x1024 screen); the
// trace shows the press.
TEST(WindowTest, AClickInTheWindowPressesTheButtonUnderIt) {
  if (!HaveXvfb() || std::system("command -v xdotool >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "xvfb-run or xdotool is not installed";
  testing_support::TempDir dir("window_click");
  engine::Engine engine;
  game::RegisterGame(engine, kRoot);
  engine.LoadScene("Demo");
  float r[4];
  ASSERT_TRUE(engine.ScreenRectOf(*engine.scene()->FindByPath("Canvas/Start_Button"), r));
  const app::WindowRect at = app::FitWindow({0, 0, 1280, 1024});
  engine_sdl::View view = engine_sdl::Letterbox(at.width, at.height, 1920, 1080);
  const int x = int(view.x + (r[0] + r[2] / 2) * view.scale),
            y = int(view.y + (r[1] + r[3] / 2) * view.scale);
  const std::string trace = (dir.path / "trace.jsonl").string();
  const std::string script = (dir.path / "click.sh").string();
  {
    // The game runs in the background; xdotool waits for its window to be shown, then clicks.
    std::ofstream sh(script);
    sh << "env " << WindowEnv() << " " << DENTAL_CLINIC_BIN << " --scene Demo --max-seconds 5 --trace "
       << trace << " --data-dir " << (dir.path / "data").string() << " &\n"
       << "w=$(xdotool search --sync --onlyvisible --name 'Dental Clinic' | head -1)\n"
       << "xdotool mousemove --window \"$w\" " << x << " " << y << " click 1\n"
       << "wait $!\n";
  }
  std::string err;
  ASSERT_EQ(Shell("xvfb-run -a -n 250 -s '-screen 0 1280x1024x24' sh " + script, &err), 0) << err;
  std::ifstream in(trace);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_NE(text.str().find(R"("kind":"press","name":"Start_Button")"), std::string::npos) << text.str();
}

// The autoplay player plays in the real window too, for a person to watch: in the penguin's room it
// presses the lamp when it may be pressed (6.25 s), and the first tool comes.
TEST(WindowTest, TheAutoplayPlayerPlaysInTheWindow) {
  if (!HaveXvfb()) GTEST_SKIP() << "xvfb-run is not installed";
  testing_support::TempDir dir("window_autoplay");
  const std::string trace = (dir.path / "trace.jsonl").string();
  std::string err;
  ASSERT_EQ(Shell("xvfb-run -a -n 350 env " + WindowEnv() + " " + std::string(DENTAL_CLINIC_BIN) +
                      " --scene \"GamePlay Pinguin\" --autoplay --max-seconds 8 --trace " + trace +
                      " --data-dir " + (dir.path / "data").string(),
                  &err),
            0)
      << err;
  std::ifstream in(trace);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_NE(text.str().find(R"("kind":"press","name":"Lamp_Rotating")"), std::string::npos) << text.str();
}

TEST(WindowTest, WithoutADisplayItSaysSoAndPointsToHeadless) {
  std::string err;
  int code = Shell("env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER " + std::string(DENTAL_CLINIC_BIN) +
                       " --scene Demo --max-seconds 0.1",
                   &err);
  EXPECT_NE(code, 0);
  // One line of ours (the system's display libraries may add their own complaints).
  std::istringstream lines(err);
  std::vector<std::string> ours;
  for (std::string line; std::getline(lines, line);)
    if (line.rfind("dental-clinic:", 0) == 0) ours.push_back(line);
  ASSERT_EQ(ours.size(), 1u) << err;
  EXPECT_NE(ours[0].find("no display"), std::string::npos) << err;
  EXPECT_NE(ours[0].find("--headless"), std::string::npos) << err;
}

TEST(WindowTest, AScriptPlaysOnlyHeadless) {
  std::ostringstream err;
  app::Options o;
  o.script = "scripts/demo.txt";
  EXPECT_EQ(app::RunWindow(o, err), 2);
  EXPECT_EQ(err.str(), "dental-clinic: option --script plays only with --headless\n");
}

TEST(WindowTest, TheDefaultDataFolderFollowsTheUsersDataHome) {
  const char* old_xdg = std::getenv("XDG_DATA_HOME");
  std::string saved = old_xdg ? old_xdg : "";
  setenv("XDG_DATA_HOME", "/tmp/xdg-data", 1);
  EXPECT_EQ(app::DefaultDataDir(), "/tmp/xdg-data/dental-clinic");
  setenv("XDG_DATA_HOME", "relative/path", 1);  // not absolute: ignored
  EXPECT_EQ(app::DefaultDataDir(), std::string(std::getenv("HOME")) + "/.local/share/dental-clinic");
  if (old_xdg)
    setenv("XDG_DATA_HOME", saved.c_str(), 1);
  else
    unsetenv("XDG_DATA_HOME");
}

// ------------------------------------------------------------------ the pointer

SDL_Event Finger(Uint32 type, float x, float y, SDL_FingerID finger = 1) {
  SDL_Event e{};
  e.type = type;
  e.tfinger.touchId = 1;
  e.tfinger.fingerId = finger;
  e.tfinger.x = x;
  e.tfinger.y = y;
  return e;
}

SDL_Event Key(SDL_Scancode code) {
  SDL_Event e{};
  e.type = SDL_KEYDOWN;
  e.key.keysym.scancode = code;
  return e;
}

TEST(PointerTest, FingersAndTheMouseReachTheEngineScreenThroughTheLetterbox) {
  testing_support::World w;
  engine_sdl::PointerInput pointer;
  // A square 1000x1000 output: the 1920x1080 screen is scaled down with bars above and below.
  const engine_sdl::View view = engine_sdl::Letterbox(1000, 1000, 1920, 1080);
  EXPECT_TRUE(pointer.Handle(Finger(SDL_FINGERDOWN, 0.5f, 0.5f), w.engine.input(), view, 1000, 1000));
  w.engine.Step(1.0 / 60);
  EXPECT_TRUE(w.engine.input().pointer_down());
  EXPECT_NEAR(w.engine.input().pointer().x, 960, 0.5);
  EXPECT_NEAR(w.engine.input().pointer().y, 540, 0.5);
  // A second finger is not a second pointer.
  EXPECT_FALSE(pointer.Handle(Finger(SDL_FINGERDOWN, 0.1f, 0.1f, 2), w.engine.input(), view, 1000, 1000));
  EXPECT_FALSE(pointer.Handle(Finger(SDL_FINGERUP, 0.1f, 0.1f, 2), w.engine.input(), view, 1000, 1000));
  pointer.Handle(Finger(SDL_FINGERMOTION, 1.0f, view.y / 1000), w.engine.input(), view, 1000, 1000);
  w.engine.Step(1.0 / 60);
  EXPECT_TRUE(w.engine.input().pointer_down());
  EXPECT_NEAR(w.engine.input().pointer().x, 1920, 0.5);
  EXPECT_NEAR(w.engine.input().pointer().y, 0, 0.5);
  pointer.Handle(Finger(SDL_FINGERUP, 1.0f, view.y / 1000), w.engine.input(), view, 1000, 1000);
  w.engine.Step(1.0 / 60);
  EXPECT_FALSE(w.engine.input().pointer_down());
}

TEST(PointerTest, EscapeAndTheBackKeyAreTheBackKey) {
  for (SDL_Scancode code : {SDL_SCANCODE_ESCAPE, SDL_SCANCODE_AC_BACK}) {
    testing_support::World w;
    engine_sdl::PointerInput pointer;
    bool back = false;
    auto& probe = w.scene->Create("Probe").Add<testing_support::Probe>();
    probe.on_update = [&] { back = back || w.engine.input().back_pressed(); };
    EXPECT_TRUE(pointer.Handle(Key(code), w.engine.input(), {}, 1920, 1080));
    w.engine.Step(1.0 / 60);
    EXPECT_TRUE(back) << code;
  }
  testing_support::World w;
  engine_sdl::PointerInput pointer;
  EXPECT_FALSE(pointer.Handle(Key(SDL_SCANCODE_A), w.engine.input(), {}, 1920, 1080));
}

// ------------------------------------------------------------------ sound

// A 16-bit mono PCM WAV of `seconds` of silence.
void WriteWav(const fs::path& file, double seconds) {
  const uint32_t rate = 22050, samples = uint32_t(seconds * rate), data = samples * 2;
  std::ofstream out(file, std::ios::binary);
  auto u32 = [&](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
  auto u16 = [&](uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
  out << "RIFF";
  u32(36 + data);
  out << "WAVEfmt ";
  u32(16), u16(1), u16(1), u32(rate), u32(rate * 2), u16(2), u16(16);
  out << "data";
  u32(data);
  std::string zeros(data, '\0');
  out.write(zeros.data(), std::streamsize(zeros.size()));
}

struct MixerTest : ::testing::Test {
  testing_support::TempDir dir{"mixer"};
  std::unique_ptr<engine_sdl::MixerAudio> audio;
  void SetUp() override {
    SDL_SetHint(SDL_HINT_AUDIODRIVER, "dummy");
    WriteWav(dir.path / "beep.wav", 30);
    std::string error;
    audio = engine_sdl::MixerAudio::Open(dir.path.string(), nullptr, &error);
    ASSERT_TRUE(audio) << error;
  }
};

TEST_F(MixerTest, VoicesPlayStopAndKeepTheirOwnIds) {
  uint64_t a = audio->Play("beep.wav", 0.5f, false);
  uint64_t b = audio->Play("beep.wav", 1, true);
  ASSERT_GT(a, 0u);
  ASSERT_GT(b, a);
  EXPECT_TRUE(audio->IsPlaying(a));
  EXPECT_TRUE(audio->IsPlaying(b));
  audio->Stop(a);
  EXPECT_FALSE(audio->IsPlaying(a));
  EXPECT_TRUE(audio->IsPlaying(b));
  audio->Stop(a);    // stopped twice: nothing happens
  audio->Stop(999);  // never was
  audio->SetVolume(999, 0.3f);
  EXPECT_FALSE(audio->IsPlaying(0));
  // A new voice on the freed channel is not the old one.
  uint64_t c = audio->Play("beep.wav", 1, false);
  EXPECT_TRUE(audio->IsPlaying(c));
  EXPECT_FALSE(audio->IsPlaying(a));
}

TEST_F(MixerTest, MoreVoicesThanChannelsAllPlay) {
  std::vector<uint64_t> voices;
  for (int i = 0; i < 40; ++i) voices.push_back(audio->Play("beep.wav", 1, true));
  EXPECT_GE(audio->channels(), 40);
  for (uint64_t v : voices) EXPECT_TRUE(v > 0 && audio->IsPlaying(v));
}

TEST_F(MixerTest, AClipThatCannotLoadDoesNotPlay) {
  EXPECT_EQ(audio->Play("missing.wav", 1, false), 0u);
  EXPECT_EQ(audio->Play("../beep.wav", 1, false), 0u);
  EXPECT_EQ(audio->Play((dir.path / "beep.wav").string(), 1, false), 0u) << "absolute paths are refused";
}

TEST_F(MixerTest, ASoundSourcePlaysThroughTheMixer) {
  testing_support::World w;
  w.engine.SetAudio(std::move(audio));
  auto& src = w.scene->Create("Voice").AddSound();
  src.clip = "beep.wav";
  src.Play();
  EXPECT_TRUE(src.IsPlaying());
  src.Stop();
  EXPECT_FALSE(src.IsPlaying());
}

// ------------------------------------------------------------------ platform services

TEST(SdlPlatformTest, WritesTheSameTraceAsTheRecordingStandIn) {
  auto calls = [](engine::Platform& p) {
    p.Vibrate(40);
    p.VibratePattern({0, 100, 50, 100}, -1);
    p.CancelVibration();
    p.SetSleepTimeout(-1);
    p.SetTargetFrameRate(60);
    p.SetMultiTouch(false);
    p.OpenUrl("file:///etc/passwd");  // refused by the window, recorded all the same
    p.Quit();
  };
  engine::Trace a, b;
  engine::RecordingPlatform recording(&a);
  engine_sdl::SdlPlatform window(&b, {1920, 1080});
  calls(recording);
  calls(window);
  ASSERT_EQ(a.events().size(), b.events().size());
  for (size_t i = 0; i < a.events().size(); ++i) EXPECT_EQ(a.events()[i].ToJson(), b.events()[i].ToJson());
  EXPECT_TRUE(window.quit_requested());
  EXPECT_EQ(window.record().urls, std::vector<std::string>{"file:///etc/passwd"});
  EXPECT_EQ(window.screen_size().width, 1920);
}

TEST(SdlPlatformTest, OnlyWebAndStoreAddressesAreHandedToTheSystem) {
  struct Case {
    const char* url;
    bool openable;
  } cases[] = {
      {"https://example.org/privacy", true},
      {"HTTP://example.org", true},
      {"market://details?id=x", true},
      {"itms-apps://itunes.apple.com/app/id1", true},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"https://a.org/x y", false},
      {"https://a.org/\n--x", false},
      {"https://", false},
      {"", false},
      {"/usr/bin/xterm", false},
  };
  for (const Case& c : cases) EXPECT_EQ(engine::IsOpenableAddress(c.url), c.openable) << c.url;
}

}  // namespace
