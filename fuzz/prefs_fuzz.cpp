// Any bytes as the preferences file: the store opens (a damaged file is set aside), takes a write, and
// the next opening reads that write back.

#include "inputs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::PrefsInput(data, size);
  return 0;
}
