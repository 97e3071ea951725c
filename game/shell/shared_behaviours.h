#pragma once
// Six small behaviours that many scenes attach to their objects, each doing one visual job without
// knowing the scene around it: a task bar's fading, a tooth's pulsing hint marker, the two-frame
// pointing hand of an indication, a frame-by-frame ping-pong loop, the patient's eye blinking, and a
// scale correction for wide screens. All of it runs on game time, so the pause holds it.
//
// The fields keep the names the scene files bind (`Fading_Items_Array`, `Hint_Object`, ...) and are
// public: tools and controllers reach into a tooth's hint marker directly.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/behaviour.h"
#include "engine/components.h"
#include "engine/object.h"

namespace engine {
class Registry;
class ParticleEmitter;
}  // namespace engine

namespace shell {

/// Registers the six behaviours under their type names for the scene files.
void RegisterSharedBehaviours(engine::Registry& registry);

/// A behaviour that begins its work the first time its object is active (and it is enabled), as a
/// scene sees it: at the scene's start for an object shown from the beginning, otherwise in the first
/// frame after the object is switched on. It also notices each later return to active, one frame late
/// at most (the engine tells behaviours nothing when their object is switched on).
class ShownBehaviour : public engine::Behaviour {
 public:
  void Start() override;
  void Update() override;

 protected:
  /// The object has become active: `first` the first time, false for each return after a hide.
  virtual void OnShown(bool first) = 0;
  /// Reports a bad scene value: a "warning" trace record naming the behaviour, its object and the field.
  void WarnField(const std::string& field, const std::string& problem) const;

 private:
  void Seen(bool first);
  bool seen_ = false;
  uint64_t last_frame_ = 0;
};

/// A task bar's fading: every image of the bar fades in or out over 1.2 s. The bar object itself stays
/// active; switching it off is the caller's business.
class Fading_Script : public engine::Behaviour {
 public:
  static constexpr const char* kTypeName = "Fading_Script";
  static constexpr float kFadeSeconds = 1.2f;
  Fading_Script();
  void DeclareFields(engine::Fields& f) override;

  /// Tweens the alpha of every image to 1 over 1.2 s; started later, it wins over a running fade-out.
  void Do_Fade_In();
  /// Tweens the alpha of every image to 0 over 1.2 s.
  void Do_Fade_Out();

  std::vector<engine::UIImage*> Fading_Items_Array;
};

/// A tooth's hint marker: a sprite pulsing by a looping tween configured on it in the scene file. The
/// tools show and hide `Hint_Object` directly; the Squirrel's tip plays the completion particles.
class Hint_Script : public engine::Behaviour {
 public:
  static constexpr const char* kTypeName = "Hint_Script";
  Hint_Script();
  void DeclareFields(engine::Fields& f) override;

  /// Shows the marker and plays (or resumes) its configured tween.
  void DoStart_Tweening();
  /// Pauses the marker's configured tween where it stands and hides the marker.
  void DoStop_Tweening();

  engine::Sprite* Hint_Object = nullptr;
  /// May be left out: only the Squirrel's teeth play it.
  engine::ParticleEmitter* Mini_Task_Completion_Particles = nullptr;
};

/// A pointing hand of two frames that alternate every `duration` seconds while the indication is shown.
/// The frame the scene shows stays first for one full `duration`. Hidden and shown again, it starts its
/// switching over from the frame then shown (one chain only, so the hands never flicker faster).
class IndicationScript : public ShownBehaviour {
 public:
  static constexpr const char* kTypeName = "IndicationScript";
  IndicationScript();
  void DeclareFields(engine::Fields& f) override;
  void Awake() override;

  /// Hides `Hand_01`, shows `Hand_02`, and switches back after `duration`.
  void Hand_01_OnOff();
  /// Shows `Hand_01`, hides `Hand_02`, and switches again after `duration`.
  void Hand_02_OnOff();

  engine::GameObject* Hand_01 = nullptr;
  engine::GameObject* Hand_02 = nullptr;
  float duration = 0;

 protected:
  void OnShown(bool first) override;

 private:
  bool usable_ = true;
};

/// A frame loop through `OnOff_Array`, forward and back: frames 0 .. n-1, the last one again, back down
/// to 1 (frame 0 is shown and hidden in one step on the way back), then nothing for one period plus
/// 1 s. Each frame shows for `OnOff_DelayTime`. A frame is an object's UI image if it has one, else its
/// sprite. With `Is_OnOff` false it never changes what the scene shows.
class OnOff_Script : public ShownBehaviour {
 public:
  static constexpr const char* kTypeName = "OnOff_Script";
  /// The pause after a backward pass, on top of one period.
  static constexpr float kRestSeconds = 1;
  OnOff_Script();
  void DeclareFields(engine::Fields& f) override;
  void Awake() override;

  /// One step forward; at the last frame it turns back.
  void Start_Animate();
  /// One step back; at frame 0 it hides everything and rests before the next forward pass.
  void Start_Animate_IsPanda();

  std::vector<engine::GameObject*> OnOff_Array;
  float OnOff_DelayTime = 0;
  bool Is_OnOff = false;
  int counter = -1;

 protected:
  void OnShown(bool first) override;

 private:
  bool Runs() const;
  void HideAll();
  void ShowFrame(int index);
  bool usable_ = true;
};

/// The patient's eye blinking: open for 1.125 s (frame 1), then a blink through frames 2, 3, 4 (closed),
/// 3, 2 at 0.125 s each, for ever. With `If_Lower_Layer_Use`, `Lower_Eye` shows on the closed frame only.
class Pinguin_Eye_Blinking : public ShownBehaviour {
 public:
  static constexpr const char* kTypeName = "Pinguin_Eye_Blinking";
  static constexpr float kOpenWait = 1;
  static constexpr float kFrameSeconds = 0.125f;
  Pinguin_Eye_Blinking();
  void DeclareFields(engine::Fields& f) override;
  void Awake() override;

  /// The blinking loop. Started again while running, it starts over instead of running twice.
  engine::Sequence Blinking_Start();

  engine::GameObject* Eye_01 = nullptr;
  engine::GameObject* Eye_02 = nullptr;
  engine::GameObject* Eye_03 = nullptr;
  engine::GameObject* Eye_04 = nullptr;
  bool If_Lower_Layer_Use = false;
  /// Needed only with `If_Lower_Layer_Use`.
  engine::GameObject* Lower_Eye = nullptr;

 protected:
  void OnShown(bool first) override;

 private:
  void ShowFrame(int k);
  void SetLowerEye(bool on);
};

/// The scale correction for screens no taller than 1.8 times their width (every landscape screen and
/// the squarer portrait ones): the listed objects are set to scale (110, 110, 1) once, when the object
/// is first shown. The aspect value goes to the debug log.
class MultiResolution_Quorvel : public ShownBehaviour {
 public:
  static constexpr const char* kTypeName = "MultiResolution_Quorvel";
  static constexpr float kTallestAspect = 1.8f;
  static constexpr float kCorrectedScale = 110;
  void DeclareFields(engine::Fields& f) override;

  std::vector<engine::GameObject*> Objects_To_ReScale_Array;

 protected:
  void OnShown(bool first) override;
};

}  // namespace shell
