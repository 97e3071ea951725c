// Drawing: frames of the demo scene and of a fixture scene drawn with the software renderer, checked at
// places computed from the scenes; letterboxing; the asset check; headless screenshots.

#include "engine_sdl/render.h"

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "driver.h"
#include "engine/audio.h"
#include "engine/engine.h"
#include "engine/particles.h"
#include "engine/scene.h"
#include "engine/scene_file.h"
#include "engine_sdl/asset_check.h"
#include "game.h"
#include "support.h"

namespace fs = std::filesystem;
using engine::Vec2;
using engine::Vec3;
using engine_sdl::Renderer;
using engine_sdl::SoftwareTarget;

namespace {

// SDL keeps its error texts in thread storage that only SDL_Quit frees, also when SDL was never started.
struct SdlCleanup : ::testing::Environment {
  void TearDown() override {
    SDL_Quit();
    SDL_TLSCleanup();
  }
};
[[maybe_unused]] ::testing::Environment* const kSdlCleanup =
    ::testing::AddGlobalTestEnvironment(new SdlCleanup);

const std::string kRoot = DENTAL_SOURCE_DIR;
const std::string kFixtures = kRoot + "/tests/data/render";

uint32_t Rgb(uint32_t rgba) {
  return rgba >> 8;
}

// Colours as 0xRRGGBB, equal within a small step per channel (edges and scaling blend a little).
bool Near(uint32_t a, uint32_t b, int tol = 6) {
  for (int shift : {0, 8, 16})
    if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > tol) return false;
  return true;
}

std::string Hex(uint32_t rgb) {
  std::ostringstream s;
  s << std::hex << rgb;
  return s.str();
}

// An engine running one scene, drawn into a memory surface of the given size.
struct Drawn {
  engine::Engine engine;
  SoftwareTarget target;
  Renderer renderer;
  Drawn(const std::string& assets, int w, int h, engine::EngineConfig config = {})
      : engine([&] {
          config.assets_dir = assets;
          return config;
        }()),
        target(w, h),
        renderer(target.renderer(), assets) {
    renderer.DrawInto(target.surface());
  }

  void Draw() { renderer.Draw(engine); }
  engine_sdl::View View() const {
    auto s = const_cast<engine::Engine&>(engine).platform().screen_size();
    return engine_sdl::Letterbox(target.surface()->w, target.surface()->h, s.width, s.height);
  }
  // The output pixel of a world point.
  Vec2 At(Vec3 world) const {
    Vec2 s = engine.WorldToScreen(world);
    auto v = View();
    return {v.x + s.x * v.scale, v.y + s.y * v.scale};
  }
  uint32_t PixelAt(Vec2 p) const { return Rgb(target.Pixel(int(p.x), int(p.y))); }
  uint32_t PixelAt(Vec3 world) const { return PixelAt(At(world)); }
  engine::GameObject& Object(const std::string& path) {
    engine::GameObject* o = engine.scene()->FindByPath(path);
    EXPECT_TRUE(o) << path;
    return *o;
  }
};

std::unique_ptr<Drawn> DemoAt(double seconds, int w = 1920, int h = 1080) {
  auto d = std::make_unique<Drawn>(kRoot + "/assets", w, h);
  game::RegisterGame(d->engine, kRoot);
  d->engine.LoadScene("Demo");
  for (int i = 0; i < int(seconds * 60 + 0.5); ++i) d->engine.Step(1.0 / 60);
  return d;
}

std::unique_ptr<Drawn> Shapes(int w = 1920, int h = 1080) {
  auto d = std::make_unique<Drawn>(kFixtures, w, h);
  d->engine.RunScene(engine::LoadSceneFile(d->engine, "Shapes", kFixtures + "/scenes/shapes.json"));
  return d;
}

TEST(RenderTest, TheDemoFrameShowsItsSpritesWhereTheSceneHasThem) {
  // 16:9 at full size and smaller, and a square window with bars above and below.
  for (auto [w, h] : {std::pair{1920, 1080}, {1280, 720}, {900, 900}}) {
    SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
    auto d = DemoAt(0.5, w, h);
    d->Draw();
    std::set<uint32_t> colours;
    for (int y = 0; y < h; y += 7)
      for (int x = 0; x < w; x += 7) colours.insert(Rgb(d->target.Pixel(x, y)));
    EXPECT_GT(colours.size(), 5u) << "the frame is nearly blank";

    for (const char* stain : {"Teeth/Tooth_1/Stain", "Teeth/Tooth_3/Stain"})
      EXPECT_TRUE(Near(d->PixelAt(d->Object(stain).position()), 0x8B5A2B)) << stain;
    // The tooth shows around its stain (the stain, drawn later and higher, covers its middle).
    Vec3 tooth = d->Object("Teeth/Tooth_2").position();
    EXPECT_TRUE(Near(d->PixelAt(tooth + Vec3{0, 0.65f, 0}), 0xFFFFFF))
        << Hex(d->PixelAt(tooth + Vec3{0, 0.65f, 0}));
    EXPECT_TRUE(Near(d->PixelAt(d->Object("Toothbrush").position()), 0x4DA3FF));
    auto v = d->View();
    if (v.y >= 2) {
      EXPECT_EQ(Rgb(d->target.Pixel(w / 2, 0)), 0x000000u) << "the letterbox bar";
    }
  }
}

TEST(RenderTest, TheProgressBarIsDrawnToItsFillAmountClamped) {
  struct Case {
    float fill, drawn;
  } cases[] = {{0, 0}, {0.25f, 0.25f}, {0.5f, 0.5f}, {1.001f, 1}, {1.7f, 1}, {-0.3f, 0}};
  auto d = DemoAt(0.1);
  engine::GameObject& bar = d->Object("Canvas/Progress_Back/Progress_Fill");
  float r[4];
  ASSERT_TRUE(d->engine.ScreenRectOf(bar, r));
  const int row = int(r[1] + r[3] / 2);
  for (const Case& c : cases) {
    bar.image()->fill_amount = c.fill;
    d->Draw();
    // The filled part starts at the left edge; count the bar's colour along its middle row.
    int filled = 0;
    for (int x = int(r[0]) - 4; x < int(r[0] + r[2]) + 4; ++x)
      filled += Near(Rgb(d->target.Pixel(x, row)), 0x4DA3FF);
    EXPECT_NEAR(filled, c.drawn * r[2], 2) << "fill " << c.fill;
    if (c.drawn > 0) {
      EXPECT_TRUE(Near(Rgb(d->target.Pixel(int(r[0]) + 1, row)), 0x4DA3FF)) << "fill " << c.fill;
    }
  }
}

TEST(RenderTest, VerticalAndRadialFillsCoverTheirPart) {
  auto d = DemoAt(0.1);
  engine::GameObject& bar = d->Object("Canvas/Progress_Back/Progress_Fill");
  bar.image()->size = {400, 400};
  float r[4];
  ASSERT_TRUE(d->engine.ScreenRectOf(bar, r));
  const float cx = r[0] + r[2] / 2, cy = r[1] + r[3] / 2, q = r[2] / 4;
  auto blue = [&](float x, float y) { return Near(Rgb(d->target.Pixel(int(x), int(y))), 0x4DA3FF); };
  bar.image()->fill_amount = 0.5f;
  bar.image()->fill_method = engine::FillMethod::kVertical;  // from the bottom
  d->Draw();
  EXPECT_TRUE(blue(cx, cy + q));
  EXPECT_FALSE(blue(cx, cy - q));
  // Radial from the bottom, clockwise: a quarter reaches the left side, not the top.
  bar.image()->fill_method = engine::FillMethod::kRadial360;
  bar.image()->fill_amount = 0.3f;
  d->Draw();
  EXPECT_TRUE(blue(cx - q, cy + q)) << "bottom left";
  EXPECT_TRUE(blue(cx - q, cy)) << "left";
  EXPECT_FALSE(blue(cx, cy - q)) << "top";
  EXPECT_FALSE(blue(cx + q, cy + q)) << "bottom right";
}

TEST(RenderTest, MirroredTurnedMaskedAndSortedSpritesOfTheFixtureScene) {
  auto d = Shapes();
  d->Draw();
  const uint32_t green = 0x00C000, blue = 0x0000FF, grey = 0x808080;
  struct Case {
    const char* object;
    Vec3 offset;  // from the object's position, in world units
    uint32_t colour;
  } cases[] = {
      {"Plain", {-0.5f, 0, 0}, green},
      {"Plain", {0.5f, 0, 0}, blue},
      {"Mirrored", {-0.5f, 0, 0}, blue},
      {"Mirrored", {0.5f, 0, 0}, green},
      {"Flipped_Parent/Mirrored_Child", {-0.5f, 0, 0}, blue},  // mirrored by the product of the scales
      {"Turned", {0, -0.5f, 0}, green},                        // a quarter turn counter-clockwise
      {"Turned", {0, 0.5f, 0}, blue},
      {"Inside", {0, 0, 0}, 0xFF0000},  // inside the round mask
      {"Inside", {0.3f, -0.3f, 0}, 0xFF0000},
      {"Inside", {0.9f, 0.9f, 0}, grey},  // the square's corner lies outside the circle
      {"Outside", {0, 0, 0}, grey},       // the square hole
      {"Outside", {0.8f, 0.8f, 0}, 0xFFFF00},
      {"Over", {0, 0, 0}, 0x00FFFF},  // the higher sorting order is on top, though earlier in the scene
      {"Under", {0.6f, 0, 0}, 0xFF00FF},
      {"Hidden", {0, 0, 0}, grey},  // inactive: not drawn
  };
  for (const Case& c : cases) {
    uint32_t got = d->PixelAt(d->Object(c.object).position() + c.offset);
    EXPECT_TRUE(Near(got, c.colour)) << c.object << " +(" << c.offset.x << "," << c.offset.y << "): got "
                                     << Hex(got);
  }
  // The label's glyphs are dark pixels near its place on the canvas.
  float r[4];
  ASSERT_TRUE(d->engine.ScreenRectOf(d->Object("Canvas/Label"), r));
  int dark = 0;
  for (int y = int(r[1]) - 40; y < int(r[1]) + 40; ++y)
    for (int x = int(r[0]) - 150; x < int(r[0]) + 150; ++x) dark += Rgb(d->target.Pixel(x, y)) < 0x202020;
  EXPECT_GT(dark, 300);
}

// On any screen shape the whole room is drawn, scaled into the largest 16:9 area that fits, with black
// bars beside it or above and below it: the penguin's room, the lamp waiting, at each shape against the
// reference screen on a grid of points of the room.
TEST(RenderTest, EveryScreenShapeShowsTheWholeRoomBetweenBlackBars) {
  auto room = [](int w, int h) {
    engine::EngineConfig config;
    config.screen_width = w;
    config.screen_height = h;
    auto d = std::make_unique<Drawn>(kRoot + "/assets", w, h, config);
    game::RegisterGame(d->engine, kRoot);
    d->engine.LoadScene("GamePlay Pinguin");
    for (int i = 0; i < 7 * 60; ++i) d->engine.Step(1.0 / 60);
    d->Draw();
    return d;
  };
  auto reference = room(1920, 1080);
  struct Case {
    int w, h;
    float x, y, vw, vh;  // where the room is drawn
  } cases[] = {
      {1080, 2160, 0, 776.25f, 1080, 607.5f}, {2560, 1080, 320, 0, 1920, 1080}, {800, 600, 0, 75, 800, 450}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
    auto d = room(c.w, c.h);
    // The bars: every pixel outside the room is black (sampled every 8 pixels).
    int bar_pixels = 0;
    for (int y = 0; y < c.h; y += 8)
      for (int x = 0; x < c.w; x += 8) {
        if (x >= c.x - 1 && x <= c.x + c.vw && y >= c.y - 1 && y <= c.y + c.vh) continue;
        ++bar_pixels;
        ASSERT_EQ(Rgb(d->target.Pixel(x, y)), 0u) << x << "," << y;
      }
    EXPECT_GT(bar_pixels, 0);
    // The room: a 32x18 grid over the reference, each point at its place in the smaller or larger room.
    int alike = 0, points = 0;
    for (int gy = 0; gy < 18; ++gy)
      for (int gx = 0; gx < 32; ++gx) {
        const float fx = (float(gx) + 0.5f) / 32, fy = (float(gy) + 0.5f) / 18;
        const uint32_t want = Rgb(reference->target.Pixel(int(fx * 1920), int(fy * 1080)));
        const uint32_t got = Rgb(d->target.Pixel(int(c.x + fx * c.vw), int(c.y + fy * c.vh)));
        ++points;
        if (Near(got, want, 24)) ++alike;
      }
    EXPECT_GE(alike, points * 9 / 10) << alike << " of " << points << " points drawn alike";
  }
}

TEST(RenderTest, AVoiceWithACaptionShowsItsWordsAtTheBottomWhileItPlays) {
  auto d = DemoAt(0.1);
  const int x = 960, y = 1080 - 70;  // inside the caption box, left of the middle of its words
  auto box = [&] {
    d->Draw();
    uint32_t c = Rgb(d->target.Pixel(x - 200, y));
    return Near(c, 0x2A1E16, 40);
  };
  EXPECT_FALSE(box());
  engine::SoundSource& cheer = *d->Object("Cheer_Sound").sound();
  ASSERT_FALSE(cheer.caption.empty());
  cheer.Play();
  EXPECT_TRUE(box()) << Hex(Rgb(d->target.Pixel(x - 200, y)));
  d->renderer.SetCaptions(false);  // a parent's "captions": false
  EXPECT_FALSE(box());
  d->renderer.SetCaptions(true);
  cheer.Stop();
  EXPECT_FALSE(box());
}

TEST(RenderTest, ATurnedSpriteIsDrawnAlikeWhileTurningAndAtRest) {
  auto d = Shapes();
  engine::GameObject& turned = d->Object("Turned");
  d->Draw();
  turned.local_rotation.z = 270;  // turning this frame: the renderer's rotation
  for (const char* when : {"turning", "at rest"}) {
    d->Draw();
    EXPECT_TRUE(Near(d->PixelAt(turned.position() + Vec3{0, 0.5f, 0}), 0x00C000)) << when;
    EXPECT_TRUE(Near(d->PixelAt(turned.position() + Vec3{0, -0.5f, 0}), 0x0000FF)) << when;
    EXPECT_TRUE(Near(d->PixelAt(turned.position() + Vec3{0.8f, 0, 0}), 0x808080)) << when << ": beside it";
  }
}

TEST(RenderTest, AMaskThatMovesMovesWhatItShows) {
  auto d = Shapes();
  Vec3 at = d->Object("Inside").position();
  d->Draw();
  ASSERT_TRUE(Near(d->PixelAt(at), 0xFF0000));
  d->Object("Round_Window").local_position.x += 3;  // away from the sprite: nothing of it shows
  d->Draw();
  EXPECT_TRUE(Near(d->PixelAt(at), 0x808080)) << Hex(d->PixelAt(at));
  d->Object("Round_Window").SetActive(false);
  d->Object("Square_Hole").SetActive(false);
  d->Draw();
  EXPECT_TRUE(Near(d->PixelAt(d->Object("Outside").position()), 0xFFFF00)) << "no mask: all of it outside";
}

TEST(RenderTest, APerspectiveCameraZoomsWithItsFieldOfView) {
  testing_support::World w;
  SoftwareTarget target(1920, 1080);
  Renderer renderer(target.renderer(), kFixtures);
  engine::GameObject& cam = w.scene->Create("Camera");
  cam.local_position = {0, 0, -10};
  engine::Camera& camera = cam.AddCamera();
  camera.orthographic = false;
  camera.field_of_view = 60;
  camera.background = {0, 0, 0, 1};
  engine::Sprite& box = w.scene->Create("Box").AddSprite();
  box.size = {2, 2};
  box.color = {1, 0, 0, 1};
  auto width = [&] {
    renderer.Draw(w.engine);
    int n = 0;
    for (int x = 0; x < 1920; ++x) n += Rgb(target.Pixel(x, 540)) == 0xFF0000;
    return n;
  };
  int wide = width();
  cam.camera()->field_of_view = 30;
  int narrow = width();
  // Half the height at depth 10: 10 tan(fov/2); the box is 2 units wide.
  EXPECT_NEAR(wide, 2 / (10 * std::tan(engine::DegToRad(30))) * 540, 3);
  EXPECT_NEAR(narrow, 2 / (10 * std::tan(engine::DegToRad(15))) * 540, 3);
}

TEST(RenderTest, ArtIsRasterisedOncePerSizeStep) {
  auto d = Shapes();
  d->Draw();
  const uint64_t first = d->renderer.rasterisations();
  engine::GameObject& plain = d->Object("Plain");
  for (int i = 0; i < 20; ++i) {
    plain.local_scale = {1 + 0.001f * float(i), 1 + 0.001f * float(i), 1};  // a slow scale tween
    d->Draw();
  }
  EXPECT_LE(d->renderer.rasterisations(), first + 1);
}

// Art not drawn for two seconds leaves the cache, and the bytes it held are told once (the window hands
// such memory back to the system).
TEST(RenderTest, ArtLetGoIsToldOnceByItsBytes) {
  auto d = Shapes();
  d->Draw();
  const size_t held = d->renderer.cached_bytes();
  ASSERT_GT(held, 0u);
  d->renderer.TakeBytesLetGo();  // what the first frame made again in place of an earlier raster
  for (engine::GameObject* root : d->engine.scene()->roots()) root->SetActive(false);
  for (int i = 0; i < 125; ++i) d->Draw();
  EXPECT_EQ(d->renderer.cached_bytes(), 0u);
  EXPECT_EQ(d->renderer.TakeBytesLetGo(), held);
  EXPECT_EQ(d->renderer.TakeBytesLetGo(), 0u);
}

TEST(RenderTest, AnUnreadableFontIsAnErrorNamingIt) {
  SoftwareTarget target(64, 64);
  try {
    Renderer r(target.renderer(), kFixtures, "/nonexistent/font.ttf");
    FAIL() << "no error";
  } catch (const engine_sdl::RenderError& e) {
    EXPECT_NE(std::string(e.what()).find("/nonexistent/font.ttf"), std::string::npos) << e.what();
  }
}

// ------------------------------------------------------------------ the asset check

struct AssetDir : testing_support::TempDir {
  AssetDir() : testing_support::TempDir("asset_check") {
    fs::create_directories(path / "sprites");
    fs::create_directories(path / "sounds");
    fs::copy_file(kFixtures + "/sprites/circle.svg", path / "sprites/ok.svg");
    std::ofstream(path / "sprites/broken.svg") << "this is not a drawing";
    std::ofstream(path / "sounds/broken.wav") << "RIFF nonsense";
    fs::create_directories(path / "sprites/folder.svg");
  }
};

TEST(AssetCheckTest, AMissingOrBrokenFileIsOneErrorNamingSceneObjectAndFile) {
  AssetDir dir;
  using Mode = engine_sdl::AssetChecker::Mode;
  struct Case {
    std::function<void(engine::GameObject&)> name_file;
    Mode mode;
    std::string expected;  // "" : no error
  } cases[] = {
      {[](auto& o) { o.AddSprite().image = "ok.svg"; }, Mode::kDecode, ""},
      {[](auto& o) { o.AddSprite().image = "table.svg"; }, Mode::kExists,
       "scene \"Test\": object \"Parent/Table\": sprite \"table.svg\": file not found"},
      {[](auto& o) { o.AddImage().image = "folder.svg"; }, Mode::kExists, "image \"folder.svg\": not a file"},
      {[](auto& o) { o.AddMask().image = "../sprites/ok.svg"; }, Mode::kExists,
       "mask \"../sprites/ok.svg\": refused"},
      {[](auto& o) { o.AddSprite().image = "/etc/passwd"; }, Mode::kExists,
       "sprite \"/etc/passwd\": refused"},
      {[](auto& o) { o.AddSprite().image = "broken.svg"; }, Mode::kExists, ""},
      {[](auto& o) { o.AddSprite().image = "broken.svg"; }, Mode::kDecode, "does not rasterise"},
      {[](auto& o) { o.AddEmitter().def.image = "gone.svg"; }, Mode::kExists,
       "particle \"gone.svg\": file not found"},
      {[](auto& o) { o.AddSound().clip = "gone.wav"; }, Mode::kExists, "sound \"gone.wav\": file not found"},
      {[](auto& o) { o.AddSound().clip = "broken.wav"; }, Mode::kDecode,
       "sound \"broken.wav\": does not decode"},
  };
  for (const Case& c : cases) {
    testing_support::World w;
    engine::GameObject& parent = w.scene->Create("Parent");
    engine::GameObject& table = w.scene->Create("Table", &parent);
    table.SetActive(false);  // inactive objects are checked too: they may be switched on later
    c.name_file(table);
    engine_sdl::AssetChecker checker(dir.path.string(), c.mode);
    std::string error;
    try {
      checker.Check(*w.scene);
    } catch (const engine_sdl::AssetError& e) {
      error = e.what();
    }
    if (c.expected.empty())
      EXPECT_EQ(error, "");
    else
      EXPECT_NE(error.find(c.expected), std::string::npos)
          << "expected \"" << c.expected << "\", got \"" << error << "\"";
  }
}

// The check runs when a scene has been built, before it replaces the running one: a scene naming a
// missing file is never reported, started or heard, and the scene that ran keeps running.
TEST(AssetCheckTest, ASceneWithAMissingFileNeverReplacesTheRunningOne) {
  AssetDir dir;
  testing_support::World w;
  engine_sdl::AssetChecker checker(dir.path.string(), engine_sdl::AssetChecker::Mode::kExists);
  w.engine.OnSceneBuilt([&checker](engine::Scene& s) { checker.Check(s); });
  auto bad = std::make_unique<engine::Scene>(w.engine, "Bad");
  engine::SoundSource& music = bad->Create("Music").AddSound();
  music.clip = "gone.wav";
  music.play_on_awake = true;
  EXPECT_THROW(w.engine.RunScene(std::move(bad)), engine_sdl::AssetError);
  EXPECT_EQ(w.engine.scene(), w.scene);
  EXPECT_TRUE(w.engine.trace().OfKind("scene_load").empty() ||
              w.engine.trace().OfKind("scene_load").back()->Text("name") != "Bad");
  EXPECT_TRUE(w.engine.trace().OfKind("sound").empty());
}

TEST(AssetCheckTest, EveryRegisteredSceneNamesFilesThatExistAndDecode) {
  engine::Engine engine;
  game::RegisterGame(engine, kRoot);
  engine_sdl::AssetChecker checker(kRoot + "/assets", engine_sdl::AssetChecker::Mode::kDecode);
  for (const std::string& name : engine.scene_names()) {
    std::unique_ptr<engine::Scene> scene;
    try {
      scene = engine::LoadSceneFile(engine, name, engine.scene_file(name));
    } catch (const engine::SceneFileError&) {
      continue;  // a scene file that does not load is the scene file tests' to report
    }
    EXPECT_NO_THROW(checker.Check(*scene)) << name;
  }
}

// ------------------------------------------------------------------ headless screenshots

struct ShotTest : ::testing::Test {
  testing_support::TempDir dir{"shots"};
  std::ostringstream err;
  int Run(std::vector<std::string> args) {
    std::string error;
    auto o = app::ParseOptions(args, &error);
    EXPECT_TRUE(o) << error;
    return o ? app::RunHeadless(*o, err) : -1;
  }
};

TEST_F(ShotTest, HeadlessScreenshotsArePngsOfTheFrameAtTheirTime) {
  const std::string a = (dir.path / "a.png").string(), b = (dir.path / "b.png").string();
  ASSERT_EQ(Run({"--headless", "--scene", "Demo", "--max-seconds", "1", "--screen", "960x540", "--screenshot",
                 "1:" + a, "--screenshot", "0:" + b}),
            0)
      << err.str();
  auto demo = DemoAt(0, 960, 540);
  for (const std::string& file : {a, b}) {
    SDL_Surface* png = IMG_Load(file.c_str());
    ASSERT_TRUE(png) << file << ": " << IMG_GetError();
    EXPECT_EQ(png->w, 960);
    EXPECT_EQ(png->h, 540);
    SDL_Surface* argb = SDL_ConvertSurfaceFormat(png, SDL_PIXELFORMAT_ARGB8888, 0);
    Vec2 p = demo->engine.WorldToScreen(demo->Object("Teeth/Tooth_1/Stain").position());
    Vec2 scaled{p.x / 2, p.y / 2};  // the demo engine has the 1920x1080 screen; the run had 960x540
    uint32_t px = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(argb->pixels) +
                                              int(scaled.y) * argb->pitch)[int(scaled.x)];
    EXPECT_TRUE(Near(px & 0xFFFFFF, 0x8B5A2B)) << file << ": " << Hex(px);
    SDL_FreeSurface(argb);
    SDL_FreeSurface(png);
  }
}

TEST_F(ShotTest, AScreenshotThatCannotBeTakenFailsTheRun) {
  const std::string late = "5:" + (dir.path / "late.png").string();
  EXPECT_EQ(Run({"--headless", "--scene", "Demo", "--max-seconds", "0.5", "--screenshot", late}),
            app::kExitRunFailed);
  EXPECT_NE(err.str().find("screenshot at 5 s was not taken"), std::string::npos) << err.str();
  EXPECT_FALSE(fs::exists(dir.path / "late.png"));
  err.str("");
  const std::string nowhere = "0:" + (dir.path / "no/such/folder/x.png").string();
  EXPECT_EQ(Run({"--headless", "--scene", "Demo", "--max-seconds", "0.5", "--screenshot", nowhere}),
            app::kExitRunFailed);
  EXPECT_NE(err.str().find("x.png"), std::string::npos) << err.str();
}

TEST_F(ShotTest, ASceneNamingAMissingFileStopsTheStartWithOneLine) {
  fs::create_directories(dir.path / "scenes");
  fs::create_directories(dir.path / "assets/sprites");
  std::ofstream(dir.path / "scenes/demo.json")
      << R"({"objects": [{"name": "Table", "sprite": {"image": "pinguin/table.svg"}}]})";
  EXPECT_EQ(Run({"--headless", "--scene", "Demo", "--root", dir.path.string(), "--max-seconds", "0.1"}),
            app::kExitBadInput);
  EXPECT_EQ(
      err.str(),
      "dental-clinic: scene \"Demo\": object \"Table\": sprite \"pinguin/table.svg\": file not found\n");
}

}  // namespace
