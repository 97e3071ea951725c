// Any bytes as a scene file beside the game's own prefabs: the loader refuses them with SceneFileError or
// builds a scene that then runs a few frames; nothing crashes, hangs or trips a sanitizer.

#include "inputs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::SceneInput(data, size);
  return 0;
}
