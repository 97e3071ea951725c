// dental-clinic: a children's dental-clinic game. Without options it opens the window; --headless runs
// the same game on a fixed time step for tests, scripts and traces.

#include <iostream>
#include <string>
#include <vector>

#include "driver.h"
#include "modules/modules.h"
#include "options.h"
#include "report.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  std::string error;
  auto options = app::ParseOptions(args, &error);
  if (!options) {
    std::cerr << "dental-clinic: " << error << "\n";
    return app::kExitBadInput;
  }
  if (options->help) {
    std::cout << app::Usage();
    return app::kExitOk;
  }
  if (options->version) {
    std::cout << app::VersionLine();
    return app::kExitOk;
  }
  if (options->report && !options->data_dir.empty())
    return app::PrintReport(options->data_dir, std::cout, std::cerr);
  if (!options->report && options->headless) return app::RunHeadless(*options, std::cerr);
  // The window, and the window's data folder for the report, are the drawing module's.
  const app::DrawingModule* drawing = app::Drawing(&error);
  if (!drawing) {
    std::cerr << "dental-clinic: " << error << "\n";
    return app::kExitRunFailed;
  }
  if (options->report) return app::PrintReport(drawing->default_data_dir(), std::cout, std::cerr);
  return drawing->run_window(*options, std::cerr);
}
