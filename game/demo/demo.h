#pragma once
// The demo scene: a button starts a timed show of tweens and scheduled calls; a toothbrush follows the
// finger and its tip cleans three stained teeth. It exercises every engine system the game uses, and
// the driver's script tests replay it.

#include <vector>

#include "engine/behaviour.h"

namespace engine {
class Registry;
}

namespace demo {

void Register(engine::Registry& registry);

/// The demo scene's controller.
class DemoController : public engine::Behaviour {
 public:
  static constexpr const char* kTypeName = "DemoController";
  DemoController();
  void DeclareFields(engine::Fields& f) override;
  void Start() override;

  /// The start button: runs the show once; the button is pressable again when it ends.
  void Start_Show_Func();
  /// Called by the tip when a tooth is clean.
  void Tooth_Cleaned();

 private:
  engine::Sequence Show();
  void Show_Banner();
  void Hide_Banner();
  void Sparkle_Func();

  engine::Button* start_button_ = nullptr;
  engine::GameObject* ball_ = nullptr;
  engine::Sprite* banner_ = nullptr;
  engine::SoundSource* whoosh_ = nullptr;
  engine::SoundSource* cheer_ = nullptr;
  engine::ParticleEmitter* sparkles_ = nullptr;
  std::vector<engine::Sprite*> teeth_;
  engine::UIImage* progress_ = nullptr;
  int cleaned_ = 0;
};

/// Follows the finger while held, keeping the grip point under it; slides home on release.
class DemoDrag : public engine::Behaviour {
 public:
  static constexpr const char* kTypeName = "DemoDrag";
  DemoDrag() { receives_pointer = true; }
  void Awake() override;
  void OnPointerDown() override;
  void OnPointerDrag() override;
  void OnPointerUp() override;

 private:
  engine::Vec3 home_;
  engine::Vec3 offset_;
};

/// The toothbrush tip: each contact start with a stained tooth lightens the stain; four clean it.
class DemoTip : public engine::Behaviour {
 public:
  static constexpr const char* kTypeName = "DemoTip";
  void DeclareFields(engine::Fields& f) override;
  void OnTriggerEnter(engine::GameObject& other) override;

 private:
  DemoController* controller_ = nullptr;
};

}  // namespace demo
