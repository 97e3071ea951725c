// Any bytes as the preferences file: the store opens (a damaged file is set aside), takes a write, and
// the next opening reads that write back.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/prefs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  namespace fs = std::filesystem;
  static const fs::path dir = fs::temp_directory_path() / ("prefs_fuzz_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  std::ofstream(dir / "prefs.json", std::ios::binary)
      .write(reinterpret_cast<const char*>(data), std::streamsize(size));
  auto quiet = [](const std::string&) {};
  {
    engine::Prefs p(dir.string(), quiet);
    p.SetInt("Fuzz_Written", 7);
  }
  engine::Prefs again(dir.string(), quiet);
  if (again.GetInt("Fuzz_Written") != 7) std::abort();
  return 0;
}
