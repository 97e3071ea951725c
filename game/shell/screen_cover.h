#pragma once
// A full-screen cover (a UI image) that fades to `To_Alpha` over `Fade_Seconds` each time it is shown:
// the black cover a scene switches on before it leaves.

#include "shell/shared_behaviours.h"

namespace shell {

class Screen_Cover : public ShownBehaviour {
 public:
  static constexpr const char* kTypeName = "Screen_Cover";
  void DeclareFields(engine::Fields& f) override;

  float To_Alpha = 1;
  float Fade_Seconds = 0.85f;

 protected:
  void OnShown(bool first) override;
};

}  // namespace shell
