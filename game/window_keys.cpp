/*
 * Looks through the current scene for a main menu and hands the toggle to its button function;
 * without one, flips the stored flag, where 1 means muted, and sets the listener volume to match.
 */
#include "window_keys.h"

#include "engine/engine.h"
#include "engine/scene.h"
#include "menu/main_menu.h"
#include "shell/prefs_keys.h"

namespace game {

void ToggleSound(engine::Engine& engine) {
  if (engine.scene()) {
    for (engine::GameObject* o : engine.scene()->objects()) {
      if (auto* menu = o->Get<menu::MainMenu>()) {
        menu->SoundOnOff_Button_Func();
        return;
      }
    }
  }
  const bool was_off = engine.prefs().GetInt(shell::keys::kSoundOnOff) == 1;
  engine.prefs().SetInt(shell::keys::kSoundOnOff, was_off ? 0 : 1);
  engine.SetListenerVolume(was_off ? 1 : 0);
}

}  // namespace game
