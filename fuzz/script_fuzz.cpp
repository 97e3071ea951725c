// Any bytes as an input script: parsed to actions or refused with one line naming the file and line.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "script.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string error;
  auto actions = app::ParseScript(std::string(reinterpret_cast<const char*>(data), size), "fuzz.txt", &error);
  if (!actions && (error.rfind("fuzz.txt:", 0) != 0 || error.find('\n') != std::string::npos)) std::abort();
  return 0;
}
