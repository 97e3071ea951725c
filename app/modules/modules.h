#pragma once
// The program's two loadable modules, each a table of entry points:
// - the drawing module (dental-clinic-drawing.so): SDL with its image, font and sound libraries, the
//   renderer and the window front end; loaded when the program opens the window, draws headless frames
//   (--screenshot) or looks up the window's data folder (--report);
// - the upload module (dental-clinic-upload.so): libcurl and its TLS libraries, for the analytics
//   uploader; loaded at the first request, so only when a collector is named.
// A headless run loads neither: it starts without those libraries. The program (dental-clinic) finds the
// modules from its own path, in its private library folder when installed, else beside it in the build
// tree (load.cpp). Test and benchmark programs link the same code in and reach it directly (linked.cpp).

#include <iosfwd>
#include <memory>
#include <string>

#include "options.h"

namespace engine {
class Engine;
}

namespace app {

class Screenshots;

/// Frames drawn in memory by the software renderer at the run's screen size, as the window draws them.
class HeadlessFrames {
 public:
  virtual ~HeadlessFrames() = default;
  virtual void Draw(engine::Engine& engine) = 0;
  /// Writes the screenshots due at `now` from the last frame drawn. False, with the one line in `err`,
  /// when a file cannot be written.
  virtual bool TakeDue(Screenshots& shots, double now, std::ostream& err) = 0;
};

struct DrawingModule {
  int (*run_window)(const Options& o, std::ostream& err);
  std::string (*default_data_dir)();
  /// nullptr, with the reason in `error`, when the frames cannot be made.
  std::unique_ptr<HeadlessFrames> (*open_frames)(int width, int height, const std::string& assets_dir,
                                                 std::string* error);
  std::string (*decode_problem)(const std::string& path, const std::string& file, bool sound);
};

/// The drawing module; nullptr, with the reason in `error`, when it cannot be loaded.
const DrawingModule* Drawing(std::string* error);

}  // namespace app

/// The modules' tables, by the names the loader looks up.
extern "C" const app::DrawingModule dental_drawing_module;
