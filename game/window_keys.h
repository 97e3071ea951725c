#pragma once
// What the window's own keys do in the game.

namespace engine {
class Engine;
}

namespace game {

/// The mute key: in the main menu it is the sound button itself (the toggle's picture, the stored
/// preference and the volume in step); elsewhere it turns the volume off or on and stores the same
/// preference.
void ToggleSound(engine::Engine& engine);

}  // namespace game
