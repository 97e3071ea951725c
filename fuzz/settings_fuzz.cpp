// Any bytes as the settings file: read as settings or refused with one line naming the file.

#include "inputs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::SettingsInput(data, size);
  return 0;
}
