#pragma once
// What every scene controller but the splash shares: the back key and the exit panel with its pause,
// the home button (leave at once, or ask first with the home panel), and the sound sources every scene
// has. Each controller passes its own event names and targets in a SceneConventions.

#include <string>

#include "engine/behaviour.h"
#include "shell/scene_flow.h"

namespace engine {
class GameObject;
class SoundSource;
}  // namespace engine

namespace shell {

/// How the home button leaves a scene.
enum class HomeKind {
  kNone,         ///< no home button (the main menu)
  kLeaveAtOnce,  ///< the selection scene and the intros
  kAskFirst,     ///< the treatments: the home panel asks, then leaves 0.25 s after its confirm
};

struct SceneConventions {
  const char* exit_event = nullptr;  ///< named event of the exit panel's confirm, if any
  HomeKind home = HomeKind::kNone;
  const char* home_design_event = nullptr;  ///< design event of leaving home
  const char* home_named_event = nullptr;   ///< named event of leaving home, if any
  float home_music_time = 0.5f;             ///< the music fade to 0.5 when leaving home
  const char* home_scene = nullptr;         ///< where home leads
};

/// The conventions of a patient's treatment scene: the home panel asks, and "Selection" follows.
SceneConventions TreatmentConventions(Patient p);

class SceneController : public engine::Behaviour {
 public:
  explicit SceneController(SceneConventions conventions);

  void DeclareFields(engine::Fields& f) override;
  /// The per-frame back-key check. Subclasses that override Update call it.
  void Update() override;

  /// The exit panel's confirm: the exit event, the button sound, quit.
  void Exit_panel_Func();
  /// The exit (or home) panel's cancel: lifts the pause and lets the back key open the panel again.
  void Exit_Panel_Off_Func();
  /// The pause, 0.5 s after a panel opens: time scale 0 and listener volume 0.
  void Exit_Panel_Sound_Off();
  /// The home button.
  void Home_Button_Pressed();
  /// The home panel's confirm (treatments).
  void Home_Panel_Func();
  /// Loads the home scene (treatments: 0.25 s after the home panel's confirm).
  void Switch_Scene_02();

  /// True while the back key may open the exit panel.
  bool exit_panel_bool = true;

 protected:
  const SceneConventions& conventions() const { return conventions_; }
  /// For controllers that learn their conventions from their fields (before the scene starts).
  void set_conventions(SceneConventions c) { conventions_ = c; }
  engine::GameObject* Exit_Panel = nullptr;
  engine::GameObject* Home_Panel = nullptr;  ///< bound only for HomeKind::kAskFirst
  engine::SoundSource* PopUp_Open_Sound = nullptr;
  engine::SoundSource* Button_Sound = nullptr;
  engine::SoundSource* Bg_Sound = nullptr;

 private:
  /// Opening a panel: the large banner in place of the standard ones.
  void SwapToBigBanner();
  SceneConventions conventions_;
};

}  // namespace shell
