// The window's manners through the real program under Xvfb (no window manager): the size it opens at
// on a portrait and on a small screen, full screen and back, holding while hidden, the stored window
// state and a damaged one, the mute key, a fresh seed each launch, and a quiet console.

#include <SDL_image.h>
#include <SDL_mixer.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "engine_sdl/audio_mixer.h"
#include "support.h"
#include "window_state.h"

namespace fs = std::filesystem;

namespace {

const std::string kRoot = DENTAL_SOURCE_DIR;

bool HaveXvfb() {
  return std::system("command -v xvfb-run >/dev/null 2>&1 && command -v xdotool >/dev/null 2>&1") == 0;
}

std::string ReadText(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

std::vector<nlohmann::json> Records(const fs::path& trace, const std::string& kind) {
  std::vector<nlohmann::json> out;
  std::istringstream lines(ReadText(trace));
  for (std::string line; std::getline(lines, line);) {
    auto j = nlohmann::json::parse(line, nullptr, false);
    if (!j.is_discarded() && j.value("kind", "") == kind) out.push_back(j);
  }
  return out;
}

// One run of the real window on an Xvfb screen of its own, with a shell script of xdotool steps after
// the window has appeared ($w is the window). The game's standard error is kept.
struct WindowRun {
  testing_support::TempDir dir{"desktop_window"};
  fs::path trace = dir.path / "trace.jsonl", data = dir.path / "data", err = dir.path / "err.txt";
  std::string sound_env = "SDL_AUDIODRIVER=dummy";
  std::string data_option;  ///< "" : --data-dir DATA; else these words in its place
  WindowRun() { fs::create_directories(data); }

  // The environment of the window under test; as in window_test.cpp, a sanitizer build keeps Mesa's
  // software driver loaded and suppresses the system libraries' leaks.
  std::string Env() const {
    std::string env = sound_env;
#if defined(__SANITIZE_ADDRESS__)
    env += " LSAN_OPTIONS=suppressions=" + kRoot + "/tools/lsan.supp:print_suppressions=0";
    const char* driver = "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so";
    if (fs::exists(driver))
      env += std::string(" ASAN_OPTIONS=detect_leaks=1:verify_asan_link_order=0 LD_PRELOAD=") + driver;
#endif
    return env;
  }

  // Waits (polling the trace file, for at most 30 s) until it holds `text` `count` times.
  static std::string WaitFor(const fs::path& trace, const std::string& text, int count = 1) {
    return "n=0; until [ \"$(grep -cF '" + text + "' " + trace.string() + " 2>/dev/null)\" -ge " +
           std::to_string(count) + " ] || [ $n -ge 1500 ]; do n=$((n+1)); sleep 0.02; done\n";
  }

  int Play(int display, const std::string& screen, const std::string& args, const std::string& steps = "") {
    const fs::path script = dir.path / "run.sh";
    {
      std::ofstream sh(script);
      sh << "env " << Env() << " " << DENTAL_CLINIC_BIN << " "
         << (data_option.empty() ? "--data-dir " + data.string() : data_option) << " --trace "
         << trace.string() << " --system-settings '' " << args << " 2>" << err.string() << " &\n"
         << "game=$!\n";
      // The steps wait for the window to be shown (keys and clicks sent to a window not yet mapped are
      // lost; a run without steps may be over before it could be found).
      if (!steps.empty())
        sh << "w=$(timeout 30 xdotool search --sync --onlyvisible --name 'Dental Clinic' | head -1)\n"
           << steps;
      sh << "wait $game\n";
    }
    int status = std::system(("xvfb-run -a -n " + std::to_string(display) + " -s '-screen 0 " + screen +
                              "x24' sh " + script.string() + " >/dev/null 2>&1")
                                 .c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  std::vector<nlohmann::json> Windows() const {
    return Records(trace, "window");
  }
  std::vector<std::string> ErrLines() const {
    std::vector<std::string> out;
    std::istringstream lines(ReadText(err));
    for (std::string line; std::getline(lines, line);) out.push_back(line);
    return out;
  }
};

app::WindowRect RectOf(const nlohmann::json& w) {
  return {w["x"].get<int>(), w["y"].get<int>(), w["width"].get<int>(), w["height"].get<int>()};
}

// On a portrait screen and on a small one the window opens whole on the screen at the largest 16:9
// size with a margin, and the frame it draws is that size: the whole canvas, letterboxed.
TEST(DesktopWindowTest, OnAPortraitAndASmallScreenTheWholeCanvasShows) {
  if (!HaveXvfb()) GTEST_SKIP() << "xvfb-run or xdotool is not installed";
  struct Case {
    int w, h;
  } screens[] = {{1080, 1920}, {640, 360}};
  int display = 410;
  std::vector<uint64_t> seeds;
  for (const Case& c : screens) {
    WindowRun run;
    const fs::path png = run.dir.path / "frame.png";
    ASSERT_EQ(run.Play(display++, std::to_string(c.w) + "x" + std::to_string(c.h),
                       "--scene Demo --max-seconds 1 --screenshot 0.5:" + png.string()),
              0)
        << ReadText(run.err);
    auto windows = run.Windows();
    ASSERT_FALSE(windows.empty());
    const app::WindowRect r = RectOf(windows[0]);
    EXPECT_EQ(r, app::FitWindow({0, 0, c.w, c.h})) << windows[0].dump();
    EXPECT_TRUE(r.x >= 0 && r.y >= 0 && r.x + r.width <= c.w && r.y + r.height <= c.h) << windows[0].dump();
    EXPECT_EQ(r.width * 9, r.height * 16);
    SDL_Surface* shot = IMG_Load(png.c_str());
    ASSERT_TRUE(shot) << IMG_GetError();
    EXPECT_EQ(shot->w, r.width);
    EXPECT_EQ(shot->h, r.height);
    SDL_FreeSurface(shot);
    auto runs = Records(run.trace, "run");
    ASSERT_EQ(runs.size(), 1u);
    seeds.push_back(runs[0]["seed"].get<uint64_t>());
  }
  EXPECT_NE(seeds[0], seeds[1]) << "each launch draws a seed of its own";
}

// F11 without a window manager: the window itself covers the screen and the drawing follows it; F11
// again brings back the window as it was. The "fullscreen" setting starts it so.
TEST(DesktopWindowTest, FullScreenAndBackWithoutAWindowManager) {
  if (!HaveXvfb()) GTEST_SKIP() << "xvfb-run or xdotool is not installed";
  WindowRun run;
  const std::string geometry = "xwininfo -id $w | grep -E 'Absolute|Width|Height' | tr -s ' ' >>" +
                               (run.dir.path / "geometry.txt").string() + "\n";
  const bool have_xwininfo = std::system("command -v xwininfo >/dev/null 2>&1") == 0;
  // Twenty seconds of play leave room for the steps on a busy machine (the run has no quit key).
  ASSERT_EQ(run.Play(420, "1280x1024", "--scene Demo --max-seconds 20",
                     "xdotool key --window $w F11\n" + WindowRun::WaitFor(run.trace, "\"fullscreen\":true") +
                         (have_xwininfo ? geometry : "") + "xdotool key --window $w F11\n" +
                         WindowRun::WaitFor(run.trace, "\"fullscreen\":false", 2)),
            0)
      << ReadText(run.err);
  auto windows = run.Windows();
  ASSERT_GE(windows.size(), 3u);
  const app::WindowRect fitted = app::FitWindow({0, 0, 1280, 1024});
  EXPECT_EQ(RectOf(windows.front()), fitted);
  bool full_seen = false;
  for (auto& w : windows)
    if (w["fullscreen"].get<bool>()) {
      full_seen = true;
      EXPECT_EQ(RectOf(w), (app::WindowRect{0, 0, 1280, 1024})) << w.dump();
    }
  EXPECT_TRUE(full_seen);
  EXPECT_EQ(RectOf(windows.back()), fitted);
  EXPECT_FALSE(windows.back()["fullscreen"].get<bool>());
  if (have_xwininfo) {
    const std::string g = ReadText(run.dir.path / "geometry.txt");
    EXPECT_NE(g.find("Width: 1280"), std::string::npos) << "the X window itself covers the screen:\n" << g;
    EXPECT_NE(g.find("Height: 1024"), std::string::npos) << g;
  }

  // The settings are read from the data folder the window uses, also when it is the default one.
  WindowRun set;
  set.data = set.dir.path / "home/dental-clinic";
  fs::create_directories(set.data);
  set.sound_env += " XDG_DATA_HOME=" + (set.dir.path / "home").string();
  set.data_option = " ";  // no --data-dir
  std::ofstream(set.data / "settings.json") << R"({"fullscreen": true})";
  ASSERT_EQ(set.Play(421, "800x600", "--scene Demo --max-seconds 0.5"), 0) << ReadText(set.err);
  ASSERT_FALSE(set.Windows().empty());
  EXPECT_EQ(RectOf(set.Windows()[0]), (app::WindowRect{0, 0, 800, 600}));
  EXPECT_TRUE(set.Windows()[0]["fullscreen"].get<bool>());
}

// Hidden (as when minimised), the game holds: not a frame of game time passes until it is shown again.
TEST(DesktopWindowTest, HiddenTheGameHoldsAndGoesOnWhereItWas) {
  if (!HaveXvfb()) GTEST_SKIP() << "xvfb-run or xdotool is not installed";
  WindowRun run;
  ASSERT_EQ(run.Play(430, "1280x1024", "--scene Demo --max-seconds 2",
                     "xdotool windowunmap $w\n" + WindowRun::WaitFor(run.trace, "\"held\":true") +
                         "xdotool windowmap $w\n"),
            0)
      << ReadText(run.err);
  auto holds = Records(run.trace, "hold");
  ASSERT_EQ(holds.size(), 2u) << ReadText(run.trace);
  EXPECT_TRUE(holds[0]["held"].get<bool>());
  EXPECT_FALSE(holds[1]["held"].get<bool>());
  EXPECT_EQ(holds[0]["frame"], holds[1]["frame"]) << "no frame ran while hidden";
  EXPECT_EQ(holds[0]["t"], holds[1]["t"]);
  EXPECT_GE(Records(run.trace, "scene_load").size(), 1u);
}

// The window opens where it was left, full screen too; a damaged state file is named in one line and
// the window opens at its own size; either way the state is written back when the window closes.
TEST(DesktopWindowTest, TheStoredWindowStateAndADamagedOne) {
  if (!HaveXvfb()) GTEST_SKIP() << "xvfb-run or xdotool is not installed";
  {
    WindowRun run;
    std::ofstream(run.data / "window.json")
        << R"({"x": 100, "y": 80, "width": 640, "height": 360, "fullscreen": false})";
    ASSERT_EQ(run.Play(440, "1280x1024", "--scene Demo --max-seconds 0.5 --seed 18446744073709551615"), 0)
        << ReadText(run.err);
    ASSERT_FALSE(run.Windows().empty());
    EXPECT_EQ(RectOf(run.Windows()[0]), (app::WindowRect{100, 80, 640, 360}));
    EXPECT_EQ(Records(run.trace, "run")[0]["seed"].get<uint64_t>(), 18446744073709551615u)
        << "--seed still fixes the draws, and the trace tells it whole";
    std::string error;
    auto back = app::ParseWindowState(ReadText(run.data / "window.json"), &error);
    ASSERT_TRUE(back) << error;
    EXPECT_EQ(back->rect, (app::WindowRect{100, 80, 640, 360}));
  }
  {
    WindowRun run;
    std::ofstream(run.data / "window.json")
        << R"({"x": 0, "y": 0, "width": 640, "height": 360, "fullscreen": true})";
    ASSERT_EQ(run.Play(441, "1280x1024", "--scene Demo --max-seconds 0.5"), 0) << ReadText(run.err);
    EXPECT_TRUE(run.Windows()[0]["fullscreen"].get<bool>());
    std::string error;
    auto back = app::ParseWindowState(ReadText(run.data / "window.json"), &error);
    ASSERT_TRUE(back) << error;
    EXPECT_TRUE(back->fullscreen);
    EXPECT_EQ(back->rect, (app::WindowRect{0, 0, 640, 360}))
        << "the window's own place is kept, not the screen's";
  }
  {
    WindowRun run;
    std::ofstream(run.data / "window.json") << R"({"x": 100, "y": )";
    ASSERT_EQ(run.Play(442, "1280x1024", "--scene Demo --max-seconds 0.5"), 0) << ReadText(run.err);
    EXPECT_EQ(RectOf(run.Windows()[0]), app::FitWindow({0, 0, 1280, 1024}));
    auto lines = run.ErrLines();
    ASSERT_EQ(lines.size(), 1u) << ReadText(run.err);
    EXPECT_NE(lines[0].find((run.data / "window.json").string()), std::string::npos) << lines[0];
    std::string error;
    EXPECT_TRUE(app::ParseWindowState(ReadText(run.data / "window.json"), &error))
        << "written anew: " << error;
  }
}

// M mutes and unmutes: in the menu it is the sound button, so the stored preference follows.
TEST(DesktopWindowTest, TheMKeyMutesAndUnmutes) {
  if (!HaveXvfb()) GTEST_SKIP() << "xvfb-run or xdotool is not installed";
  WindowRun run;
  ASSERT_EQ(run.Play(450, "1280x1024", "--scene MainMenu --max-seconds 3",
                     "xdotool key --window $w m\nxdotool key --window $w m\n"),
            0)
      << ReadText(run.err);
  std::vector<int> sound;
  for (auto& p : Records(run.trace, "pref"))
    if (p["key"] == "Sound_OnOff") sound.push_back(p["value"].get<int>());
  // The menu's start puts the sound on (0), then the key twice: off, on.
  EXPECT_EQ(sound, (std::vector<int>{0, 1, 0}));
  std::vector<double> volume;
  for (auto& v : Records(run.trace, "volume")) volume.push_back(v["value"].get<double>());
  ASSERT_GE(volume.size(), 2u) << ReadText(run.trace);
  EXPECT_EQ(volume[volume.size() - 2], 0);
  EXPECT_EQ(volume.back(), 1);
}

// Without a sound device the console gets one line, the game's own; with the "sound" setting off, not
// even that (no device is opened).
TEST(DesktopWindowTest, OneLineForAMissingSoundDeviceAndNoneWithSoundOff) {
  if (!HaveXvfb()) GTEST_SKIP() << "xvfb-run or xdotool is not installed";
  WindowRun run;
  // ALSA without its configuration: no device, and its library's own complaints on standard error.
  run.sound_env = "SDL_AUDIODRIVER=alsa ALSA_CONFIG_PATH=/nonexistent";
  ASSERT_EQ(run.Play(460, "1280x1024", "--scene Demo --max-seconds 0.3"), 0) << ReadText(run.err);
  auto lines = run.ErrLines();
  ASSERT_EQ(lines.size(), 1u) << ReadText(run.err);
  EXPECT_EQ(lines[0].rfind("dental-clinic: warning: no sound device", 0), 0u) << lines[0];

  WindowRun off;
  off.sound_env = run.sound_env;
  std::ofstream(off.data / "settings.json") << R"({"sound": false})";
  ASSERT_EQ(off.Play(461, "1280x1024", "--scene Demo --max-seconds 0.3"), 0) << ReadText(off.err);
  EXPECT_TRUE(off.ErrLines().empty()) << ReadText(off.err);
}

// The window's icon is the launcher's drawing, and SDL reads it.
TEST(DesktopWindowTest, TheWindowIconLoads) {
  SDL_Surface* icon = IMG_Load((kRoot + "/assets/icon.svg").c_str());
  ASSERT_TRUE(icon) << IMG_GetError();
  EXPECT_EQ(icon->w, 256);
  EXPECT_EQ(icon->h, 256);
  SDL_FreeSurface(icon);
}

// Held, every playing voice pauses where it is and goes on when let go.
TEST(MixerHoldTest, HoldingPausesEveryVoiceAndLettingGoResumesThem) {
  SDL_SetHint(SDL_HINT_AUDIODRIVER, "dummy");
  testing_support::TempDir dir("mixer_hold");
  {
    std::ofstream out(dir.path / "tone.wav", std::ios::binary);
    const uint32_t rate = 22050, data = rate * 2 * 5;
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
  std::string error;
  auto audio = engine_sdl::MixerAudio::Open(dir.path.string(), nullptr, &error);
  ASSERT_TRUE(audio) << error;
  const uint64_t a = audio->Play("tone.wav", 1, true), b = audio->Play("tone.wav", 1, false);
  ASSERT_TRUE(audio->IsPlaying(a) && audio->IsPlaying(b));
  EXPECT_EQ(Mix_Paused(-1), 0);
  // SDL_mixer marks a paused channel with the tick count, which reads 0 in the first millisecond.
  while (SDL_GetTicks() == 0) {
  }
  audio->Hold(true);
  EXPECT_EQ(Mix_Paused(-1), 2);
  EXPECT_TRUE(audio->held());
  audio->Hold(false);
  EXPECT_EQ(Mix_Paused(-1), 0);
  EXPECT_TRUE(audio->IsPlaying(a) && audio->IsPlaying(b));
}

}  // namespace
