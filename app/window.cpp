#include "window.h"

#include <SDL.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <vector>

#include "autoplay/autoplay.h"
#include "driver.h"
#include "engine/engine.h"
#include "engine/scene.h"
#include "engine/scene_file.h"
#include "engine_sdl/asset_check.h"
#include "engine_sdl/audio_mixer.h"
#include "engine_sdl/render.h"
#include "engine_sdl/sdl_input.h"
#include "engine_sdl/sdl_platform.h"
#include "front_end.h"
#include "game.h"

namespace app {

namespace {

constexpr double kFramePeriod = 1.0 / 60;  // paced here: the offscreen and dummy drivers ignore vsync
constexpr int kWindowWidth = 1280, kWindowHeight = 720;

struct SdlSession {
  ~SdlSession() {
    SDL_Quit();
    SDL_TLSCleanup();  // SDL's error texts of this thread
  }
};
struct WindowDeleter {
  void operator()(SDL_Window* w) const { SDL_DestroyWindow(w); }
};
struct RendererDeleter {
  void operator()(SDL_Renderer* r) const { SDL_DestroyRenderer(r); }
};

}  // namespace

std::string DefaultDataDir() {
  // Only an absolute XDG_DATA_HOME counts, as the base directory rules say; a relative one is ignored.
  const char* xdg = std::getenv("XDG_DATA_HOME");
  if (xdg && xdg[0] == '/') return std::string(xdg) + "/dental-clinic";
  const char* home = std::getenv("HOME");
  if (home && home[0] == '/') return std::string(home) + "/.local/share/dental-clinic";
  return "";
}

namespace {

// True when the window's renderer draws through OpenGL rasterised on the CPU (Mesa's llvmpipe or
// softpipe, as under Xvfb or on a machine without a graphics driver).
bool IsCpuRasterisedGl(SDL_Renderer* renderer) {
  SDL_RendererInfo info;
  if (SDL_GetRendererInfo(renderer, &info) != 0 || std::string(info.name).rfind("opengl", 0) != 0)
    return false;
  using GetString = const unsigned char* (*)(unsigned int);
  auto get_string = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
  const unsigned char* name = get_string ? get_string(0x1F01 /* GL_RENDERER */) : nullptr;
  if (!name) return false;
  const std::string gl = reinterpret_cast<const char*>(name);
  return gl.find("llvmpipe") != std::string::npos || gl.find("softpipe") != std::string::npos;
}

SDL_Window* MakeWindow() {
  SDL_Window* w =
      SDL_CreateWindow("Dental Clinic", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, kWindowWidth,
                       kWindowHeight, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (w) SDL_SetWindowMinimumSize(w, 320, 180);
  return w;
}

// The window and its renderer: the graphics card's when there is one. OpenGL rasterised on the CPU
// costs about a hundred megabytes for the compiler it brings and draws no faster than SDL's own software
// renderer (the one the screenshots use), so then the window draws with that instead, on an
// unaccelerated frame buffer. SDL_RENDER_DRIVER, when set, chooses as SDL's documentation says.
bool OpenWindow(std::unique_ptr<SDL_Window, WindowDeleter>& window,
                std::unique_ptr<SDL_Renderer, RendererDeleter>& renderer, std::ostream& err) {
  window.reset(MakeWindow());
  if (!window) {
    err << "dental-clinic: cannot open a window: " << SDL_GetError() << "\n";
    return false;
  }
  renderer.reset(SDL_CreateRenderer(window.get(), -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC));
  const bool driver_chosen = SDL_getenv("SDL_RENDER_DRIVER") != nullptr;
  if (!renderer || (!driver_chosen && IsCpuRasterisedGl(renderer.get()))) {
    renderer.reset();
    window.reset();
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    window.reset(MakeWindow());
    if (window) renderer.reset(SDL_CreateRenderer(window.get(), -1, SDL_RENDERER_SOFTWARE));
  }
  if (!window || !renderer) {
    err << "dental-clinic: cannot draw into the window: " << SDL_GetError() << "\n";
    return false;
  }
  return true;
}

}  // namespace

int RunWindow(const Options& o, std::ostream& err) {
  if (!o.script.empty()) {
    err << "dental-clinic: option --script plays only with --headless\n";
    return kExitBadInput;
  }
  const std::string root = ProjectRoot(o);
  std::ofstream trace_file;
  std::ostream* trace_out = nullptr;
  if (!OpenTrace(o, trace_file, &trace_out, err)) return kExitBadInput;
  auto warn = [&err](const std::string& m) { err << "dental-clinic: warning: " << m << "\n"; };

  engine_sdl::SetPointerHints();
  SdlSession session;
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    err << "dental-clinic: no display (" << SDL_GetError() << "); run with --headless to play without one\n";
    return kExitRunFailed;
  }
  // With no display and no driver asked for, SDL quietly draws into memory: nobody would see the game.
  const char* driver = SDL_GetCurrentVideoDriver();
  const char* asked = std::getenv("SDL_VIDEODRIVER");
  if (driver && (std::string(driver) == "offscreen" || std::string(driver) == "dummy") &&
      !(asked && *asked)) {
    err << "dental-clinic: no display found (SDL fell back to its \"" << driver
        << "\" driver); run with --headless to play without one\n";
    return kExitRunFailed;
  }

  std::string data_dir = o.data_dir.empty() ? DefaultDataDir() : o.data_dir;
  if (!data_dir.empty()) {
    std::error_code ec;
    std::filesystem::create_directories(data_dir, ec);
    if (ec) {
      warn("cannot make the data folder " + data_dir + " (" + ec.message() + "); preferences are not kept");
      data_dir.clear();
    }
  }

  std::unique_ptr<SDL_Window, WindowDeleter> window;
  std::unique_ptr<SDL_Renderer, RendererDeleter> sdl_renderer;
  if (!OpenWindow(window, sdl_renderer, err)) return kExitRunFailed;

  engine::EngineConfig config;
  config.seed = o.seed;
  config.data_dir = data_dir;
  config.assets_dir = root + "/assets";
  config.screen_width = o.screen_width;
  config.screen_height = o.screen_height;
  config.trace_out = trace_out;
  config.warn = warn;

  Screenshots shots(o.screenshots);
  try {
    engine::Engine engine(config);
    engine.trace().SetKeep(false);
    engine.SetPlatform(std::make_unique<engine_sdl::SdlPlatform>(
        &engine.trace(), engine::Platform::Size{o.screen_width, o.screen_height}));
    std::string audio_error;
    if (auto audio = engine_sdl::MixerAudio::Open(root + "/assets/sounds", warn, &audio_error))
      engine.SetAudio(std::move(audio));
    else
      warn(audio_error + "; the game plays without sound");
    std::unique_ptr<engine_sdl::Renderer> renderer;
    try {
      renderer = std::make_unique<engine_sdl::Renderer>(sdl_renderer.get(), root + "/assets");
    } catch (const engine_sdl::RenderError& e) {
      err << "dental-clinic: " << e.what() << "\n";
      return kExitRunFailed;
    }
    engine_sdl::AssetChecker checker(root + "/assets", engine_sdl::AssetChecker::Mode::kDecode);
    engine.OnSceneBuilt([&checker](engine::Scene& s) { checker.Check(s); });
    if (int code = StartGame(engine, o, root, err); code != kExitOk) return code;

    engine_sdl::PointerInput pointer;
    // The autoplay player plays in the window for a person to watch; when it is done the person plays on.
    std::unique_ptr<autoplay::Autoplay> autoplay;
    if (o.autoplay)
      autoplay = std::make_unique<autoplay::Autoplay>(
          engine, autoplay::AutoplayOptions{o.autoplay_count, o.autoplay_skip_intros});
    const double freq = double(SDL_GetPerformanceFrequency());
    Uint64 last = SDL_GetPerformanceCounter();
    double deadline = double(last) / freq;
    bool running = true;
    while (running) {
      renderer->Draw(engine);
      if (!shots.TakeDue(sdl_renderer.get(), engine.unscaled_time(), err)) return kExitRunFailed;
      SDL_RenderPresent(sdl_renderer.get());
      if (o.max_seconds && engine.unscaled_time() >= *o.max_seconds - 1e-9) break;

      // Hold the frame rate: sleep what is left of this frame's period.
      deadline += kFramePeriod;
      double now_s = double(SDL_GetPerformanceCounter()) / freq;
      if (now_s < deadline)
        SDL_Delay(Uint32((deadline - now_s) * 1000));
      else if (now_s > deadline + 0.1)
        deadline = now_s;  // far behind (a stall): start counting again from now

      int out_w = 0, out_h = 0;
      SDL_GetRendererOutputSize(sdl_renderer.get(), &out_w, &out_h);
      auto screen = engine.platform().screen_size();
      engine_sdl::View view = engine_sdl::Letterbox(out_w, out_h, screen.width, screen.height);
      SDL_Event e;
      while (SDL_PollEvent(&e)) {
        if (e.type == SDL_QUIT) {
          running = false;
        } else if (e.type == SDL_KEYDOWN && e.key.keysym.scancode == SDL_SCANCODE_F11 && !e.key.repeat) {
          bool full = SDL_GetWindowFlags(window.get()) & SDL_WINDOW_FULLSCREEN_DESKTOP;
          SDL_SetWindowFullscreen(window.get(), full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
        } else {
          pointer.Handle(e, engine.input(), view, out_w, out_h);
        }
      }
      if (!running) break;
      if (autoplay && !autoplay->Tick()) autoplay.reset();
      Uint64 now = SDL_GetPerformanceCounter();
      engine.Step(double(now - last) / freq);  // the engine cuts a stall to 0.25 s
      last = now;
      if (engine.quit_requested()) break;
    }
    if (trace_out) trace_out->flush();
    return shots.CheckAllTaken(engine.unscaled_time(), err);
  } catch (...) {
    return ExitForCurrentException(err);
  }
}

}  // namespace app
