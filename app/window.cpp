#include "window.h"

#include <SDL.h>
#include <SDL_image.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <sys/resource.h>
#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <random>
#include <sstream>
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
#include "settings_file.h"
#include "shell/settings.h"
#include "window_keys.h"
#include "window_state.h"

namespace app {

namespace {

constexpr double kFramePeriod = 1.0 / 60;  // paced here: the offscreen and dummy drivers ignore vsync
constexpr const char* kStateFile = "window.json";
// Pixels of art the window rasterises a frame where a drawing can wait for its sharp raster: about 6 ms
// of the software rasteriser.
constexpr size_t kRasterBudget = 64 * 1024;
// Once the renderer's cache has let go of this many bytes of art, the heap's free pages go back to the
// system (see the frame loop).
constexpr size_t kTrimAfterBytes = 2u << 20;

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

// Each frame's cost, for the window benchmark (tools/window_bench.sh): asked for by DENTAL_FRAME_STATS
// naming a file, written when the window closes. Holds the frames in memory so the writing costs no
// frame anything; the autoplay player's road then ends the run when it is done.
class FrameStats {
 public:
  static std::unique_ptr<FrameStats> FromEnvironment() {
    const char* path = std::getenv("DENTAL_FRAME_STATS");
    if (!path || !*path) return nullptr;
    return std::unique_ptr<FrameStats>(new FrameStats(path));
  }
  ~FrameStats() { Write(); }
  // The start of a frame's work: its drawing, presenting, events and step.
  void Begin() {
    wall0_ = Seconds(CLOCK_MONOTONIC);
    cpu0_ = Seconds(CLOCK_PROCESS_CPUTIME_ID);
    thread0_ = Seconds(CLOCK_THREAD_CPUTIME_ID);
    start_ = Seconds(CLOCK_REALTIME);
    getrusage(RUSAGE_THREAD, &usage0_);
    slept_ = 0;
  }
  // A frame was presented (the first one is the cold start's end), `whole` when it left out no art
  // still being made (the first of those is when the first scene shows with all its drawings).
  void Presented(bool whole) {
    const double now = Seconds(CLOCK_REALTIME);
    if (first_present_ < 0) first_present_ = now;
    if (whole && first_whole_ < 0) first_whole_ = now;
  }
  void Slept(double s) { slept_ += s; }
  void End(engine::Engine& engine) {
    const double wall = Seconds(CLOCK_MONOTONIC), cpu = Seconds(CLOCK_PROCESS_CPUTIME_ID);
    const double thread = Seconds(CLOCK_THREAD_CPUTIME_ID);
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    const engine::Scene* scene = engine.scene();
    const std::string& name = scene ? scene->name() : none_;
    if (scenes_.empty() || scenes_.back() != name) scenes_.push_back(name);
    frames_.push_back({cpu - cpu0_, wall - wall0_ - slept_, wall - wall0_, start_, thread - thread0_,
                       usage.ru_minflt - usage0_.ru_minflt + usage.ru_majflt - usage0_.ru_majflt,
                       usage.ru_nivcsw - usage0_.ru_nivcsw, scenes_.size() - 1});
  }

 private:
  // A frame's cost: the process's CPU (workers too), the game thread's work in wall time (its sleep left
  // out) and the whole interval; when it began (the clock of the machine, to set it beside the stolen
  // time the benchmark samples), the game thread's own CPU, its page faults and the times the system
  // took the core from it.
  struct Frame {
    double cpu, work, interval, start, thread;
    long faults, preempted;
    size_t scene;
  };
  explicit FrameStats(std::string path) : path_(std::move(path)) { frames_.reserve(1 << 16); }
  static double Seconds(clockid_t clock) {
    timespec t{};
    clock_gettime(clock, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
  }
  void Write() const {
    FILE* f = std::fopen(path_.c_str(), "w");
    if (!f) return;
    std::fprintf(f, "first_present_realtime %.6f\n", first_present_);
    std::fprintf(f, "first_whole_present_realtime %.6f\n", first_whole_);
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
      if (line.rfind("VmHWM:", 0) == 0) std::fprintf(f, "peak_rss %s\n", line.c_str() + 6);
    std::fprintf(f, "frame cpu_ms work_ms interval_ms start_s thread_ms faults preempted scene\n");
    for (const Frame& fr : frames_)
      std::fprintf(f, "frame %.4f %.4f %.4f %.6f %.4f %ld %ld %s\n", fr.cpu * 1e3, fr.work * 1e3,
                   fr.interval * 1e3, fr.start, fr.thread * 1e3, fr.faults, fr.preempted,
                   scenes_[fr.scene].c_str());
    std::fclose(f);
  }
  std::string path_;
  std::string none_ = "-";
  std::vector<Frame> frames_;
  std::vector<std::string> scenes_;  // each scene in the order the frames met it
  double first_present_ = -1, first_whole_ = -1;
  double wall0_ = 0, cpu0_ = 0, thread0_ = 0, start_ = 0, slept_ = 0;
  rusage usage0_{};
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

SDL_Window* MakeWindow(const WindowRect& at) {
  SDL_Window* w = SDL_CreateWindow("Dental Clinic", at.x, at.y, at.width, at.height,
                                   SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (w) SDL_SetWindowMinimumSize(w, 320, 180);
  return w;
}

// Whether the machine has a graphics device a driver could draw with: a DRM node or NVIDIA's own. Without
// one, OpenGL can only be rasterised on the CPU, and the window need not load a GL library to find out.
bool HasGraphicsDevice() {
  std::error_code ec;
  if (std::filesystem::exists("/dev/nvidia0", ec)) return true;
  for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", ec)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("card", 0) == 0 || name.rfind("renderD", 0) == 0) return true;
  }
  return false;
}

// The window and its renderer: the graphics card's when there is one. OpenGL rasterised on the CPU
// costs about a hundred megabytes for the compiler it brings and draws no faster than SDL's own software
// renderer (the one the screenshots use), so then the window draws with that instead, on an
// unaccelerated frame buffer (a texture-backed one would load OpenGL again). A machine without a
// graphics device goes straight there. SDL_RENDER_DRIVER, when set, chooses as SDL's documentation says.
bool OpenWindow(std::unique_ptr<SDL_Window, WindowDeleter>& window,
                std::unique_ptr<SDL_Renderer, RendererDeleter>& renderer, const WindowRect& at,
                std::ostream& err) {
  const bool driver_chosen = SDL_getenv("SDL_RENDER_DRIVER") != nullptr;
  const bool probe = driver_chosen || HasGraphicsDevice();
  if (!probe) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  window.reset(MakeWindow(at));
  if (!window) {
    err << "dental-clinic: cannot open a window: " << SDL_GetError() << "\n";
    return false;
  }
  if (probe)
    renderer.reset(
        SDL_CreateRenderer(window.get(), -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC));
  if (!renderer || (!driver_chosen && IsCpuRasterisedGl(renderer.get()))) {
    renderer.reset();
    if (probe) {
      window.reset();
      SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
      window.reset(MakeWindow(at));
    }
    if (window) renderer.reset(SDL_CreateRenderer(window.get(), -1, SDL_RENDERER_SOFTWARE));
  }
  if (!window || !renderer) {
    err << "dental-clinic: cannot draw into the window: " << SDL_GetError() << "\n";
    return false;
  }
  return true;
}

// The usable area of the display the window would open on (the first one), without the desktop's
// panels; the whole display when that cannot be told.
WindowRect UsableArea() {
  SDL_Rect r{0, 0, 1280, 720};
  if (SDL_GetDisplayUsableBounds(0, &r) != 0 || r.w <= 0 || r.h <= 0) SDL_GetDisplayBounds(0, &r);
  return {r.x, r.y, r.w, r.h};
}

// The stored window state, when there is one that still fits the screen. A damaged file is ignored
// with one line (it is written anew when the window closes).
std::optional<WindowState> LoadWindowState(const std::string& data_dir, const WindowRect& usable,
                                           const std::function<void(const std::string&)>& warn) {
  if (data_dir.empty()) return std::nullopt;
  const std::string path = data_dir + "/" + kStateFile;
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::stringstream ss;
  ss << in.rdbuf();
  std::string error;
  auto state = ParseWindowState(ss.str(), &error);
  if (!state) {
    warn(path + ": " + error + "; the window opens at its own size");
    return std::nullopt;
  }
  if (!StillFits(state->rect, usable)) {
    WindowState fitted{FitWindow(usable), state->fullscreen};
    return fitted;
  }
  return state;
}

// Writes the window state next to the preferences (through a temporary file, so a crash mid-write
// leaves the old one).
void SaveWindowState(const std::string& data_dir, const WindowState& state,
                     const std::function<void(const std::string&)>& warn) {
  if (data_dir.empty()) return;
  const std::string path = data_dir + "/" + kStateFile, temp = path + ".tmp";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out << WindowStateJson(state);
    if (!out) {
      warn("cannot write " + temp + "; the window's place is not kept");
      return;
    }
  }
  std::error_code ec;
  std::filesystem::rename(temp, path, ec);
  if (ec) warn("cannot write " + path + " (" + ec.message() + "); the window's place is not kept");
}

// A seed of its own for each launch of the window, from the system's entropy and the clock.
uint64_t FreshSeed() {
  std::random_device device;
  const uint64_t high = device(), low = device();
  return (high << 32) ^ low ^ SDL_GetPerformanceCounter();
}

// The window's icon, from the same drawing as the launcher's.
void SetIcon(SDL_Window* window, const std::string& root) {
  if (SDL_Surface* icon = IMG_Load((root + "/assets/icon.svg").c_str())) {
    SDL_SetWindowIcon(window, icon);
    SDL_FreeSurface(icon);
  }
}

bool IsFullscreen(SDL_Window* window) {
  return (SDL_GetWindowFlags(window) & (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_FULLSCREEN_DESKTOP)) != 0;
}

// Full screen on the window's display, or back to `windowed`. Without a window manager nobody resizes
// the window for SDL's full-screen request, so the window first becomes a borderless one as large as
// the display by itself; a window manager then also gets the request and keeps panels away. The
// drawing follows the window's real size either way.
void SetFullscreen(SDL_Window* window, bool on, const WindowRect& windowed) {
  if (on) {
    SDL_Rect b{0, 0, 0, 0};
    SDL_GetDisplayBounds(std::max(0, SDL_GetWindowDisplayIndex(window)), &b);
    SDL_SetWindowBordered(window, SDL_FALSE);
    SDL_SetWindowPosition(window, b.x, b.y);
    SDL_SetWindowSize(window, b.w, b.h);
    SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN_DESKTOP);
  } else {
    SDL_SetWindowFullscreen(window, 0);
    SDL_SetWindowBordered(window, SDL_TRUE);
    SDL_SetWindowSize(window, windowed.width, windowed.height);
    SDL_SetWindowPosition(window, windowed.x, windowed.y);
  }
}

// Shows the frame: the whole of it, or only the rectangles the renderer changed (a software frame that
// keeps its pixels between frames), or nothing when nothing changed.
void Present(SDL_Window* window, SDL_Renderer* sdl_renderer, const engine_sdl::Renderer& renderer) {
  if (renderer.AfterHold()) {  // frames drawn and not shown came before: the window shows this one whole
    SDL_RenderPresent(sdl_renderer);
    return;
  }
  const std::vector<SDL_Rect>& rects = renderer.changed();
  if (rects.empty()) return;
  int w = 0, h = 0;
  SDL_GetRendererOutputSize(sdl_renderer, &w, &h);
  const SDL_Rect& first = rects.front();
  const bool whole = rects.size() == 1 && first.x <= 0 && first.y <= 0 && first.w >= w && first.h >= h;
  if (whole || SDL_UpdateWindowSurfaceRects(window, rects.data(), int(rects.size())) != 0)
    SDL_RenderPresent(sdl_renderer);
}

void TraceWindow(engine::Engine& engine, SDL_Window* window, SDL_Renderer* renderer) {
  int x = 0, y = 0, w = 0, h = 0;
  SDL_GetWindowPosition(window, &x, &y);
  SDL_GetRendererOutputSize(renderer, &w, &h);
  engine.trace().Emit("window", {{"x", int64_t(x)},
                                 {"y", int64_t(y)},
                                 {"width", int64_t(w)},
                                 {"height", int64_t(h)},
                                 {"fullscreen", IsFullscreen(window)}});
}

}  // namespace

int RunWindow(const Options& given, std::ostream& err) {
  Options o = given;
  if (!o.script.empty()) {
    err << "dental-clinic: option --script plays only with --headless\n";
    return kExitBadInput;
  }
  const std::string root = ProjectRoot(o);
  std::ofstream trace_file;
  std::ostream* trace_out = nullptr;
  if (!OpenTrace(o, trace_file, &trace_out, err)) return kExitBadInput;
  auto warn = [&err](const std::string& m) { err << "dental-clinic: warning: " << m << "\n"; };
  // Each launch draws afresh, unless --seed fixes the draws; the trace tells the seed either way.
  if (!o.seed_given) o.seed = FreshSeed();

  std::string data_dir = o.data_dir.empty() ? DefaultDataDir() : o.data_dir;
  if (!data_dir.empty()) {
    std::error_code ec;
    std::filesystem::create_directories(data_dir, ec);
    if (ec) {
      warn("cannot make the data folder " + data_dir + " (" + ec.message() + "); preferences are not kept");
      data_dir.clear();
    }
  }
  o.data_dir = data_dir;  // settings.json is read from the folder the window uses
  shell::GameSettings settings;
  if (std::string error; !ReadSettings(o, &settings, &error)) {
    err << "dental-clinic: " << error << "\n";
    return kExitBadInput;
  }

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

  const WindowRect usable = UsableArea();
  WindowState state{FitWindow(usable), settings.fullscreen};
  if (auto stored = LoadWindowState(data_dir, usable, warn)) {
    state.rect = stored->rect;
    state.fullscreen = stored->fullscreen || settings.fullscreen;
  }
  std::unique_ptr<SDL_Window, WindowDeleter> window;
  std::unique_ptr<SDL_Renderer, RendererDeleter> sdl_renderer;
  if (!OpenWindow(window, sdl_renderer, state.rect, err)) return kExitRunFailed;
  SetIcon(window.get(), root);
  if (state.fullscreen) SetFullscreen(window.get(), true, state.rect);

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
    // No frame waits for the preferences' file: on a busy disk its rename alone can take tens of ms.
    engine.prefs().WriteBehind();
    engine.trace().SetKeep(false);
    // The seed as the unsigned number it is (the trace's integers are signed).
    engine.trace().Emit("run", {{"seed", engine::RawJson{std::to_string(o.seed)}}, {"version", Version()}});
    engine.SetPlatform(std::make_unique<engine_sdl::SdlPlatform>(
        &engine.trace(), engine::Platform::Size{o.screen_width, o.screen_height}));
    engine_sdl::MixerAudio* mixer = nullptr;
    if (settings.sound) {
      std::string audio_error;
      if (auto audio = engine_sdl::MixerAudio::Open(root + "/assets/sounds", warn, &audio_error)) {
        mixer = audio.get();
        engine.SetAudio(std::move(audio));
      } else {
        warn(audio_error + "; the game plays without sound");
      }
    }
    std::unique_ptr<engine_sdl::Renderer> renderer;
    try {
      renderer = std::make_unique<engine_sdl::Renderer>(sdl_renderer.get(), root + "/assets");
    } catch (const engine_sdl::RenderError& e) {
      err << "dental-clinic: " << e.what() << "\n";
      return kExitRunFailed;
    }
    renderer->SetCaptions(settings.captions);
    // A zoom's end is made sharp a band of rows per frame instead of in one long frame.
    renderer->SetRasterBudget(kRasterBudget);
    // The window's own pixels stay between frames: a frame draws and shows only what changed.
    renderer->SetPartial(true);
    // A new scene's drawings are rasterised on workers while the window keeps the picture it shows
    // (screenshots get every frame whole).
    // Their rasters are allocated from the same heap as the rest, as when they were made on this
    // thread: a heap of each thread's own would hold on to rasters freed here.
#if defined(__GLIBC__)
    if (o.screenshots.empty()) mallopt(M_ARENA_MAX, 1);
#endif
    renderer->RasteriseAhead(o.screenshots.empty());
    engine_sdl::AssetChecker checker(root + "/assets", engine_sdl::AssetChecker::Mode::kDecode);
    engine.OnSceneBuilt([&checker](engine::Scene& s) { checker.Check(s); });
    if (int code = StartGame(engine, o, root, err); code != kExitOk) return code;
    checker.DecodeAhead();  // the later scenes' drawings checked while frames wait
    TraceWindow(engine, window.get(), sdl_renderer.get());
    if (trace_out) trace_out->flush();  // the window's changes are in the file as they happen

    engine_sdl::PointerInput pointer;
    // The autoplay player plays in the window for a person to watch; when it is done the person plays on.
    std::unique_ptr<autoplay::Autoplay> autoplay;
    if (o.autoplay)
      autoplay = std::make_unique<autoplay::Autoplay>(
          engine, autoplay::AutoplayOptions{o.autoplay_count, o.autoplay_skip_intros});
    FocusHold hold;
    std::unique_ptr<FrameStats> stats = FrameStats::FromEnvironment();
    const double freq = double(SDL_GetPerformanceFrequency());
    Uint64 last = SDL_GetPerformanceCounter();
    double deadline = double(last) / freq;
    bool running = true;
    [[maybe_unused]] size_t let_go = 0;  // bytes of art the cache let go since the heap was last trimmed
    SDL_RendererInfo info{};
    const bool software =
        SDL_GetRendererInfo(sdl_renderer.get(), &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE) != 0;
    if (software) {
      // The window's pixels are memory shared with the display server: touched once here, so that the
      // first frame does not wait for the system to map them.
      if (SDL_Surface* pixels = SDL_GetWindowSurface(window.get())) SDL_FillRect(pixels, nullptr, 0);
    }
    while (running) {
      if (stats) stats->Begin();
      if (software) {
        // SDL's software renderer draws into the window's own pixels; art copied pixel for pixel is
        // blended straight onto them, as onto a screenshot's frame. The surface changes with the size.
        SDL_Surface* pixels = SDL_GetWindowSurface(window.get());
        renderer->DrawInto(pixels && pixels->format->format == SDL_PIXELFORMAT_RGB888 ? pixels : nullptr);
      }
      renderer->Draw(engine);
      if (!shots.TakeDue(sdl_renderer.get(), engine.unscaled_time(), err)) return kExitRunFailed;
      if (!renderer->HoldFrame()) {
        Present(window.get(), sdl_renderer.get(), *renderer);
        if (stats) stats->Presented(!renderer->LeftOut());
      }
      if (o.max_seconds && engine.unscaled_time() >= *o.max_seconds - 1e-9) break;
#if defined(__GLIBC__)
      // The C library keeps freed memory resident for the next allocation, and rasters of up to 32 MB
      // come from its heap once one as large has been freed: the art the cache let go would stay
      // resident among the art it keeps. Handed back a few megabytes at a time, it costs a moment after
      // a frame was shown, and the pages are touched again only when they are used again.
      let_go += renderer->TakeBytesLetGo();
      if (let_go >= kTrimAfterBytes) {
        malloc_trim(0);
        let_go = 0;
      }
#endif

      // Hold the frame rate: sleep what is left of this frame's period.
      deadline += kFramePeriod;
      double now_s = double(SDL_GetPerformanceCounter()) / freq;
      if (now_s < deadline) {
        SDL_Delay(Uint32((deadline - now_s) * 1000));
        if (stats) stats->Slept(double(SDL_GetPerformanceCounter()) / freq - now_s);
      } else if (now_s > deadline + 0.1)
        deadline = now_s;  // far behind (a stall): start counting again from now

      int out_w = 0, out_h = 0;
      SDL_GetRendererOutputSize(sdl_renderer.get(), &out_w, &out_h);
      auto screen = engine.platform().screen_size();
      engine_sdl::View view = engine_sdl::Letterbox(out_w, out_h, screen.width, screen.height);
      bool reshaped = false;
      SDL_Event e;
      while (SDL_PollEvent(&e)) {
        // A window made and closed while choosing the renderer may have left events of its own.
        if (e.type == SDL_WINDOWEVENT && e.window.windowID != SDL_GetWindowID(window.get())) continue;
        if (e.type == SDL_WINDOWEVENT) renderer->Invalidate();  // shown, uncovered, resized: drawn whole
        if (e.type == SDL_QUIT) {
          running = false;
        } else if (e.type == SDL_KEYDOWN && e.key.keysym.scancode == SDL_SCANCODE_F11 && !e.key.repeat) {
          SetFullscreen(window.get(), !IsFullscreen(window.get()), state.rect);
          reshaped = true;
        } else if (e.type == SDL_KEYDOWN && e.key.keysym.scancode == SDL_SCANCODE_M && !e.key.repeat) {
          if (!hold.held()) game::ToggleSound(engine);
        } else if (hold.Handle(e)) {
          // In the background the game holds where it is: no time passes, the voices wait.
          if (mixer) mixer->Hold(hold.held());
          engine.trace().Emit("hold", {{"held", hold.held()}});
          if (trace_out) trace_out->flush();
          if (!hold.held() && e.type != SDL_WINDOWEVENT)
            pointer.Handle(e, engine.input(), view, out_w, out_h);
        } else if (e.type == SDL_WINDOWEVENT) {
          if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED || e.window.event == SDL_WINDOWEVENT_MOVED)
            reshaped = true;
        } else if (!hold.held()) {
          pointer.Handle(e, engine.input(), view, out_w, out_h);
        }
      }
      if (!running) break;
      if (reshaped) {
        if (!IsFullscreen(window.get())) {
          SDL_GetWindowPosition(window.get(), &state.rect.x, &state.rect.y);
          SDL_GetWindowSize(window.get(), &state.rect.width, &state.rect.height);
        }
        TraceWindow(engine, window.get(), sdl_renderer.get());
        if (trace_out) trace_out->flush();
      }
      Uint64 now = SDL_GetPerformanceCounter();
      if (hold.held()) {
        last = now;  // the time in the background never reaches the game
        SDL_WaitEventTimeout(nullptr, 100);
        continue;
      }
      if (autoplay && !autoplay->Tick()) {
        autoplay.reset();
        if (stats) break;  // the benchmark's road is over
      }
      engine.Step(double(now - last) / freq);  // the engine cuts a stall to 0.25 s
      last = now;
      if (stats) stats->End(engine);
      if (engine.quit_requested()) break;
    }
    state.fullscreen = IsFullscreen(window.get());
    SaveWindowState(data_dir, state, warn);
    if (trace_out) trace_out->flush();
    return shots.CheckAllTaken(engine.unscaled_time(), err);
  } catch (...) {
    return ExitForCurrentException(err);
  }
}

}  // namespace app
