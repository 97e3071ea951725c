#pragma once
// The game's registration: every behaviour type and tag its scene files may name, and every scene name
// with its file.

#include <string>
#include <vector>

namespace engine {
class Engine;
}

namespace game {

/// The scene the game starts in.
inline constexpr const char* kFirstScene = "Splash";

/// Registers the game's behaviours, tags and scene files (under `root`/scenes) with `engine`. With the
/// flow variant switched on in the settings (shell/settings.h; set them before the first scene starts),
/// the first scene of the run also gets an `ABTest_Script`.
void RegisterGame(engine::Engine& engine, const std::string& root);

/// The scenes a run comes to after the first, in the order the road of patients reaches them: the
/// headless driver has their documents made ahead (Engine::ReadScenesAhead).
std::vector<std::string> ScenesAhead();

}  // namespace game
