#pragma once
// A stand-alone behaviour for a simple menu screen: the consent panel until it is closed once, the
// back key opening the rate-us panel (or closing an open one), and the three addresses.

#include "engine/behaviour.h"

namespace engine {
class GameObject;
}

namespace shell {

class MainMenuButtons : public engine::Behaviour {
 public:
  static constexpr const char* kTypeName = "MainMenuButtons";
  MainMenuButtons();
  void DeclareFields(engine::Fields& f) override;
  void Start() override;
  void Update() override;

  void ClosePanel();
  void CloseGDPRPanel();
  void ExitApplication();
  void MoreGames();
  void RateUsLink();
  void PrivacyPolicyLink();

  engine::GameObject* RateUs = nullptr;
  engine::GameObject* GDPRPanel = nullptr;
  /// True while one of its panels counts as open.
  bool ispanel = false;
};

}  // namespace shell
