#pragma once
// The splash scene's controller and the launch settings made there; and `ABTest_Script`, which switches
// the flow variant on when a scene holding it creates it.

#include "engine/behaviour.h"

namespace shell {

class Splash : public engine::Behaviour {
 public:
  static constexpr const char* kTypeName = "Splash";
  Splash();
  /// The launch: never sleep, one touch, the per-launch keys reset, 60 fps, debug log off, and the main
  /// menu 3.5 s later.
  void Start() override;
  void Switch_Scene();
};

class ABTest_Script : public engine::Behaviour {
 public:
  static constexpr const char* kTypeName = "ABTest_Script";
  ABTest_Script();
  void Awake() override { GetRemoteConfig_Skipping_Levels(); }
  /// Stores 1 under "Tavik_Flow". No remote value is asked for; nothing switches the variant off.
  void GetRemoteConfig_Skipping_Levels();
};

}  // namespace shell
