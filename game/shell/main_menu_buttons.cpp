/*
 * Connects the menu's buttons to its panels, to quitting and to web addresses. The registered ops
 * for the three addresses go through ThroughGate, while the methods act at once, so a direct call
 * to MoreGames or ExitApplication skips the gate. Start opens the consent panel by a stored key,
 * and ispanel tells Update what the back key does.
 */
#include "shell/main_menu_buttons.h"

#include "engine/engine.h"
#include "engine/object.h"
#include "shell/grown_up_gate.h"
#include "shell/prefs_keys.h"
#include "shell/settings.h"

namespace shell {

MainMenuButtons::MainMenuButtons() {
  RegisterOp("ClosePanel", [this] { ClosePanel(); });
  RegisterOp("CloseGDPRPanel", [this] { CloseGDPRPanel(); });
  RegisterOp("ExitApplication", [this] {
    // noquit is read at the press, not when the op is registered.
    if (Settings(engine()).noquit)
      ThroughGate(engine(), [this] { ExitApplication(); });
    else
      ExitApplication();
  });
  RegisterOp("MoreGames", [this] { ThroughGate(engine(), [this] { MoreGames(); }); });
  RegisterOp("RateUsLink", [this] { ThroughGate(engine(), [this] { RateUsLink(); }); });
  RegisterOp("PrivacyPolicyLink", [this] { ThroughGate(engine(), [this] { PrivacyPolicyLink(); }); });
}

void MainMenuButtons::DeclareFields(engine::Fields& f) {
  f.Bind("RateUs", &RateUs);
  f.Bind("GDPRPanel", &GDPRPanel);
  f.Bind("ispanel", &ispanel);
}

void MainMenuButtons::Start() {
  // CloseGDPRPanel stores 1 under this key, after which Start leaves the panel shut.
  if (engine().prefs().GetInt(keys::kPrivacy) == 0) {
    GDPRPanel->SetActive(true);
    ispanel = true;
  }
}

void MainMenuButtons::Update() {
  if (!engine().input().back_pressed()) return;
  if (ispanel) {
    ClosePanel();
    return;
  }
  ispanel = true;
  // A non-zero key makes the back key quit instead of opening the rate-us panel.
  if (engine().prefs().GetInt(keys::kRateUs) != 0) {
    engine().platform().Quit();
  } else {
    RateUs->SetActive(true);
  }
}

void MainMenuButtons::ClosePanel() {
  RateUs->SetActive(false);
  ispanel = false;
}

void MainMenuButtons::CloseGDPRPanel() {
  engine().prefs().SetInt(keys::kPrivacy, 1);
  GDPRPanel->SetActive(false);
}

void MainMenuButtons::ExitApplication() {
  engine().platform().Quit();
}

void MainMenuButtons::MoreGames() {
  engine().platform().OpenUrl(Settings(engine()).developer_url);
}

void MainMenuButtons::RateUsLink() {
  engine().platform().OpenUrl(Settings(engine()).store_url);
}

void MainMenuButtons::PrivacyPolicyLink() {
  engine().platform().OpenUrl(Settings(engine()).privacy_url);
}

}  // namespace shell
