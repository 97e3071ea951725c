// Any bytes as the settings file: read as settings or refused with one line naming the file.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "shell/settings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string error;
  auto s =
      shell::ParseSettings(std::string(reinterpret_cast<const char*>(data), size), "settings.json", &error);
  if (!s && (error.rfind("settings.json: ", 0) != 0 || error.find('\n') != std::string::npos)) std::abort();
  return 0;
}
