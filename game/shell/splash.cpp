/*
 * Sets the device up when the opening scene starts and moves on to the main menu through a named,
 * delayed call. A second behaviour stores the flow variant as soon as it wakes.
 */
#include "shell/splash.h"

#include "engine/engine.h"
#include "shell/prefs_keys.h"
#include "shell/scene_flow.h"

namespace shell {

Splash::Splash() {
  // `Invoke` in `Start` refers to the step by this string, so both spellings must change together.
  RegisterOp("Switch_Scene", [this] { Switch_Scene(); });
}

void Splash::Start() {
  engine::Platform& platform = engine().platform();
  platform.SetSleepTimeout(-1);
  platform.SetMultiTouch(false);
  engine().prefs().SetInt(keys::kSettingButtonClicked, 0);
  engine().prefs().SetInt(keys::kStartShowingAdsCounter, 0);
  platform.SetTargetFrameRate(60);
  platform.SetDebugLog(false);
  Invoke("Switch_Scene", 3.5f);
}

void Splash::Switch_Scene() {
  engine().LoadScene(scenes::kMainMenu);
}

ABTest_Script::ABTest_Script() {
  RegisterOp("GetRemoteConfig_Skipping_Levels", [this] { GetRemoteConfig_Skipping_Levels(); });
}

void ABTest_Script::GetRemoteConfig_Skipping_Levels() {
  engine().prefs().SetInt(keys::kTavikFlow, 1);
}

}  // namespace shell
