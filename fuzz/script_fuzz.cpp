// Any bytes as an input script: parsed to actions or refused with one line naming the file and line.

#include "inputs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::ScriptInput(data, size);
  return 0;
}
