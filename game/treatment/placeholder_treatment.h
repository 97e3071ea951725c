#pragma once
// A treatment scene whose patient's own treatment is still to come: the home panel and the exit panel
// as in every treatment, and a finish button that ends the treatment the way every treatment ends
// (black cover, played keys, completion events, the next scene by the flow variant).

#include <string>

#include "shell/scene_controller.h"

namespace engine {
class SoundSource;
}

namespace treatment {

class Placeholder_Treatment : public shell::SceneController {
 public:
  static constexpr const char* kTypeName = "Placeholder_Treatment";
  Placeholder_Treatment();
  void DeclareFields(engine::Fields& f) override;
  void Awake() override;
  void Start() override;
  /// The finish button: starts the treatment's end.
  void Finish_Treatment_Func();

  std::string Patient;  ///< "Panda", "Piggy" or "Squirrel"
  engine::GameObject* BlackImage_FadeIn = nullptr;

 private:
  shell::Patient patient_ = shell::Patient::kPiggy;
};

}  // namespace treatment
