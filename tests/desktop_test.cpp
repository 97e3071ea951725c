// The desktop program without a display: the install, the version, the window's size on a screen, its
// stored state, when it holds, the layered settings and the mute key.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/components.h"
#include "game_support.h"
#include "options.h"
#include "settings_file.h"
#include "shell/prefs_keys.h"
#include "shell/settings.h"
#include "support.h"
#include "window_keys.h"
#include "window_state.h"

namespace fs = std::filesystem;

namespace {

// Runs a command line; returns its exit code and, in `out`, what it wrote to standard output.
int Command(const std::string& command, std::string* out) {
  return testing_support::RunShell(command, out);
}

// ------------------------------------------------------------------ the install

// The installed program plays from its own data, run from another folder: the road of the four
// patients gives the trace of the build tree's program, byte for byte, and a scene removed from the
// prefix (not from the source tree) stops it, naming the installed file.
TEST(InstallTest, TheInstalledProgramPlaysFromItsOwnDataAnywhere) {
  testing_support::TempDir prefix("install_prefix"), elsewhere("install_cwd");
  std::string out;
  ASSERT_EQ(Command(std::string(DENTAL_CMAKE) + " --install " + DENTAL_BUILD_DIR + " --prefix " +
                        prefix.path.string() + " 2>&1",
                    &out),
            0)
      << out;
  for (const char* file :
       {"bin/dental-clinic", "share/dental-clinic/scenes/main_menu.json",
        "share/dental-clinic/assets/icon.svg", "share/applications/dental-clinic.desktop",
        "share/metainfo/org.example.DentalClinic.metainfo.xml", "share/man/man6/dental-clinic.6.gz",
        "share/icons/hicolor/scalable/apps/dental-clinic.svg",
        "share/icons/hicolor/48x48/apps/dental-clinic.png",
        "share/icons/hicolor/256x256/apps/dental-clinic.png"})
    EXPECT_TRUE(fs::exists(prefix.path / file)) << file;
  EXPECT_FALSE(fs::exists(prefix.path / "share/dental-clinic/assets/README.md"));

  const std::string installed = (prefix.path / "bin/dental-clinic").string();
  const std::string road = " --headless --autoplay-count 4 --trace - 2>&1";
  std::string theirs, ours;
  ASSERT_EQ(Command("cd " + elsewhere.path.string() + " && " + installed + road, &theirs), 0) << theirs;
  ASSERT_EQ(Command(std::string(DENTAL_CLINIC_BIN) + road, &ours), 0) << ours;
  EXPECT_GT(theirs.size(), 100000u);
  EXPECT_TRUE(theirs == ours) << "the installed program's road differs from the build tree's";

  fs::remove(prefix.path / "share/dental-clinic/scenes/splash.json");
  ASSERT_EQ(Command("cd " + elsewhere.path.string() + " && " + installed + " --headless --max-seconds 1 2>&1",
                    &out),
            2);
  EXPECT_NE(out.find((prefix.path / "share/dental-clinic/scenes/splash.json").string()), std::string::npos)
      << out;
}

TEST(ProgramVersionTest, VersionPrintsTheVersionAlone) {
  std::string out;
  ASSERT_EQ(Command(std::string(DENTAL_CLINIC_BIN) + " --version 2>&1", &out), 0);
  EXPECT_EQ(out, std::string("dental-clinic ") + DENTAL_VERSION + "\n");
}

// ------------------------------------------------------------------ the window's size and state

struct FitCase {
  app::WindowRect usable, expected;
  const char* what;
};
void PrintTo(const FitCase& c, std::ostream* os) {
  *os << c.what;
}
class FitWindowTest : public ::testing::TestWithParam<FitCase> {};

TEST_P(FitWindowTest, TheLargest16By9WindowWithAMarginCentred) {
  const FitCase& c = GetParam();
  EXPECT_EQ(app::FitWindow(c.usable), c.expected) << c.what;
}
INSTANTIATE_TEST_SUITE_P(
    Screens, FitWindowTest,
    ::testing::Values(FitCase{{0, 0, 1920, 1080}, {96, 54, 1728, 972}, "full HD"},
                      FitCase{{0, 0, 1080, 1920}, {60, 690, 960, 540}, "portrait"},
                      FitCase{{0, 0, 640, 360}, {32, 18, 576, 324}, "small"},
                      FitCase{{0, 32, 1366, 736}, {107, 76, 1152, 648}, "a laptop with a panel at the top"},
                      FitCase{{1920, 0, 2560, 1440}, {2048, 72, 2304, 1296}, "a second screen"},
                      FitCase{{0, 0, 300, 200}, {-10, 10, 320, 180}, "below the smallest window"}));

TEST(WindowStateTest, StoredStateReadsBackAndDamagedStateIsRefusedWithItsReason) {
  const app::WindowState s{{10, 20, 800, 450}, true};
  std::string error;
  auto back = app::ParseWindowState(app::WindowStateJson(s), &error);
  ASSERT_TRUE(back) << error;
  EXPECT_EQ(back->rect, s.rect);
  EXPECT_TRUE(back->fullscreen);
  struct Bad {
    const char* text;
    const char* reason;
  } bad[] = {
      {"", "not a JSON object"},
      {"{\"x\":1,", "not a JSON object"},
      {"[1,2]", "not a JSON object"},
      {R"({"y":0,"width":800,"height":450,"fullscreen":false})", "\"x\""},
      {R"({"x":"0","y":0,"width":800,"height":450,"fullscreen":false})", "\"x\""},
      {R"({"x":0,"y":0,"width":800.5,"height":450,"fullscreen":false})", "\"width\""},
      {R"({"x":0,"y":0,"width":800,"height":450,"fullscreen":1})", "\"fullscreen\""},
      {R"({"x":0,"y":0,"width":100,"height":50,"fullscreen":false})", "outside"},
      {R"({"x":0,"y":0,"width":99999,"height":450,"fullscreen":false})", "outside"},
      {R"({"x":9999999999,"y":0,"width":800,"height":450,"fullscreen":false})", "\"x\""},
  };
  for (const Bad& b : bad) {
    error.clear();
    EXPECT_FALSE(app::ParseWindowState(b.text, &error)) << b.text;
    EXPECT_NE(error.find(b.reason), std::string::npos) << b.text << ": " << error;
  }
}

TEST(WindowStateTest, AStoredWindowCountsOnlyWhileItsTitleBarIsOnTheScreen) {
  const app::WindowRect screen{0, 0, 1920, 1080};
  EXPECT_TRUE(app::StillFits({100, 100, 1280, 720}, screen));
  EXPECT_TRUE(app::StillFits({-600, 0, 1280, 720}, screen));     // half off to the left: still reachable
  EXPECT_FALSE(app::StillFits({-700, 0, 1280, 720}, screen));    // its middle is off the screen
  EXPECT_FALSE(app::StillFits({100, 1060, 1280, 720}, screen));  // its title bar is below the screen
  EXPECT_FALSE(app::StillFits({100, -10, 1280, 720}, screen));   // its title bar is above it
  EXPECT_FALSE(app::StillFits({0, 0, 1280, 720}, {0, 0, 1080, 1920}));         // wider than the screen now
  EXPECT_FALSE(app::StillFits({100, 100, 1280, 720}, {1920, 0, 1920, 1080}));  // on a screen now gone
}

SDL_Event WindowEvent(Uint8 what) {
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.event = what;
  return e;
}

TEST(FocusHoldTest, HeldWhileUnfocusedOrMinimisedAndFreeOnlyWhenBothEnd) {
  app::FocusHold hold;
  EXPECT_FALSE(hold.held());
  EXPECT_FALSE(hold.Handle(WindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED)));
  EXPECT_TRUE(hold.Handle(WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST)));
  EXPECT_TRUE(hold.held());
  EXPECT_FALSE(hold.Handle(WindowEvent(SDL_WINDOWEVENT_MINIMIZED)));  // already held
  EXPECT_FALSE(hold.Handle(WindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED)));
  EXPECT_TRUE(hold.held()) << "still minimised";
  EXPECT_TRUE(hold.Handle(WindowEvent(SDL_WINDOWEVENT_RESTORED)));
  EXPECT_FALSE(hold.held());
  EXPECT_TRUE(hold.Handle(WindowEvent(SDL_WINDOWEVENT_HIDDEN)));
  EXPECT_TRUE(hold.Handle(WindowEvent(SDL_WINDOWEVENT_SHOWN)));
  EXPECT_FALSE(hold.Handle(WindowEvent(SDL_WINDOWEVENT_MOVED)));
  SDL_Event key{};
  key.type = SDL_KEYDOWN;
  EXPECT_FALSE(hold.Handle(key));
  // Hidden while focused, shown again: no window manager gives the focus back, and none is needed.
  EXPECT_TRUE(hold.Handle(WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST)));
  EXPECT_FALSE(hold.Handle(WindowEvent(SDL_WINDOWEVENT_HIDDEN)));
  EXPECT_TRUE(hold.Handle(WindowEvent(SDL_WINDOWEVENT_SHOWN)));
  // Unfocused but on the screen, a press in the window brings it to the front.
  EXPECT_TRUE(hold.Handle(WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST)));
  SDL_Event press{};
  press.type = SDL_MOUSEBUTTONDOWN;
  EXPECT_TRUE(hold.Handle(press));
  EXPECT_FALSE(hold.held());
  EXPECT_FALSE(hold.Handle(press));
}

// ------------------------------------------------------------------ a parent's settings

struct SettingsFiles {
  testing_support::TempDir dir{"layered_settings"};
  app::Options o;
  SettingsFiles() {
    o.system_settings = (dir.path / "system.json").string();
    o.data_dir = (dir.path / "data").string();
    fs::create_directories(o.data_dir);
  }
  void System(const std::string& text) { std::ofstream(o.system_settings) << text; }
  void User(const std::string& text) { std::ofstream(o.data_dir + "/settings.json") << text; }
};

TEST(LayeredSettingsTest, TheUsersFileLiesOverTheSystemWideOne) {
  SettingsFiles f;
  shell::GameSettings s;
  std::string error;
  ASSERT_TRUE(app::ReadSettings(f.o, &s, &error)) << error;  // neither file: the defaults
  EXPECT_FALSE(s.fullscreen || s.noquit);
  EXPECT_TRUE(s.sound && s.captions);

  f.System(
      R"({"fullscreen": true, "noquit": true, "sound": false, "privacy_url": "https://school.example/p"})");
  f.User(R"({"noquit": false, "captions": false})");
  ASSERT_TRUE(app::ReadSettings(f.o, &s, &error)) << error;
  EXPECT_TRUE(s.fullscreen);
  EXPECT_FALSE(s.noquit) << "the user's file wins";
  EXPECT_FALSE(s.sound);
  EXPECT_FALSE(s.captions);
  EXPECT_EQ(s.privacy_url, "https://school.example/p");
  EXPECT_EQ(s.store_url, shell::GameSettings{}.store_url);

  f.o.system_settings = "";  // none asked for
  ASSERT_TRUE(app::ReadSettings(f.o, &s, &error)) << error;
  EXPECT_FALSE(s.fullscreen);
  EXPECT_FALSE(s.captions);
}

TEST(LayeredSettingsTest, ABadSettingInEitherFileNamesThatFileAndKey) {
  struct Case {
    const char* system;
    const char* user;
    const char* file;
    const char* key;
  } cases[] = {
      {R"({"sound": "off"})", "{}", "system.json", "\"sound\""},
      {R"({"noquit": true})", R"({"fullscreen": 1})", "settings.json", "\"fullscreen\""},
      {"{", "{}", "system.json", "not valid JSON"},
      {R"({"privacy_url": "file:///etc/passwd"})", "{}", "system.json", "\"privacy_url\""},
      {"{}", R"({"quiet": true})", "settings.json", "\"quiet\""},
  };
  for (const Case& c : cases) {
    SettingsFiles f;
    f.System(c.system);
    f.User(c.user);
    shell::GameSettings s;
    std::string error;
    EXPECT_FALSE(app::ReadSettings(f.o, &s, &error)) << c.system << " " << c.user;
    EXPECT_NE(error.find(c.file), std::string::npos) << error;
    EXPECT_NE(error.find(c.key), std::string::npos) << error;
  }
}

// ------------------------------------------------------------------ the mute key

// In the main menu the key is the sound button: picture, stored preference and volume in step, both
// ways; elsewhere it turns the volume off and on with the same preference.
TEST(MuteKeyTest, TheKeyMovesTheMenusSoundButtonAndItsPreferenceInStep) {
  testing_support::Game g;
  g.Load("MainMenu");
  g.Run(1);
  const engine::UIImage& toggle = *g.Find("SoundOnOff_Button").image();
  const std::string on = toggle.image;
  game::ToggleSound(g.engine);
  EXPECT_EQ(g.engine.prefs().GetInt(shell::keys::kSoundOnOff), 1);
  EXPECT_EQ(g.engine.listener_volume(), 0);
  EXPECT_NE(toggle.image, on);
  g.Tap("SoundOnOff_Button");  // the button itself brings the sound back
  EXPECT_EQ(g.engine.prefs().GetInt(shell::keys::kSoundOnOff), 0);
  EXPECT_EQ(g.engine.listener_volume(), 1);
  EXPECT_EQ(toggle.image, on);

  g.Load("GamePlay Pinguin");
  g.Run(0.5);
  game::ToggleSound(g.engine);
  EXPECT_EQ(g.engine.listener_volume(), 0);
  EXPECT_EQ(g.engine.prefs().GetInt(shell::keys::kSoundOnOff), 1);
  game::ToggleSound(g.engine);
  EXPECT_EQ(g.engine.listener_volume(), 1);
  EXPECT_EQ(g.engine.prefs().GetInt(shell::keys::kSoundOnOff), 0);
}

}  // namespace
