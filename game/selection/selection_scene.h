#pragma once
// The selection scene: the clinic strip with the waiting patients; choosing one leads to its scene.

#include "shell/scene_controller.h"

namespace shell {

/// The selection scene: a button per patient loads that patient's scene by the flow variant's rule.
class SelectionScene : public SceneController {
 public:
  static constexpr const char* kTypeName = "SelectionScene";
  SelectionScene();
  void Choose(Patient p);
};

}  // namespace shell
