#pragma once
// Dragging things with one finger.
//
// DragScript: an object simply follows the finger while held (grows to its drag scale, shrinks to its
// drop scale when let go, stays where it was let go).
//
// ToolDrag: a dental tool in its holder slot. While it waits it may show a hand gliding from it towards
// the mouth every 5 s with the tool's voice-over; picked up, it follows the finger 20 px right of and
// 40 px above the grip, switches on its working look and sound and shows which teeth still need it; let
// go, it shrinks and slides back into its slot in 0.5 s, then it can be picked up again. Its tip
// (ToolTip) does the cleaning, and removes this behaviour for good when the tool's task is done.
// What each kind of tool does is a table of kinds per patient (its member), in the patient's module.

#include <functional>
#include <optional>
#include <vector>

#include "engine/behaviour.h"
#include "engine/event.h"
#include "engine/math.h"
#include "treatment/treatment_controller.h"

namespace engine {
class Animator;
class ParticleEmitter;
class SoundSource;
struct Sprite;
}  // namespace engine

namespace shell {
class Hint_Script;
}

namespace treatment {

class ToolDrag;

/// The world point under a screen point at `depth`, as a grip offset: `object`'s position minus it.
engine::Vec3 GripOffset(engine::Behaviour& b, engine::Vec2 screen, float depth);
/// Places the behaviour's object with its grip under the finger (z 0).
void FollowFinger(engine::Behaviour& b, engine::Vec3 offset, float depth);

class DragScript : public engine::Behaviour {
 public:
  static constexpr const char* kTypeName = "DragScript";
  DragScript() { receives_pointer = true; }
  void DeclareFields(engine::Fields& f) override;
  void OnPointerDown() override;
  void OnPointerDrag() override;
  void OnPointerUp() override;

  engine::SoundSource* press_sound = nullptr;
  engine::Vec3 screenPoint;
  engine::Vec3 offset;
  engine::Event ActionDownEvent, ActionMoveEvent, ActionUpEvent;
  engine::ParticleEmitter* ps = nullptr;
  engine::Sprite* spot = nullptr;
  engine::Vec3 DragScale{1.2f, 1.2f, 1};
  engine::Vec3 DropScale{1, 1, 1};
};

/// One kind of dragged tool (tool tip, stain remover, toothbrush...): its kind flag and lists (fields of
/// the scene file, by name), what the press switches on and the return step switches off, its working
/// sound and its voice-over. The steps are small named functions of the patient's treatment module.
struct DragKind {
  const char* flag;  ///< "PS_Tool_Tip_Bool"
  /// The tool's sprites, re-sorted while held ("PS_Tool_Tip_SortOrder_Array"), or nullptr for none.
  const char* sprites;
  /// The teeth it works on ("PS_ToolTip_HintObject"), or nullptr for a tool with a single target.
  const char* teeth;
  std::optional<int> held_order;   ///< the sprites' sorting order while held; none: kept
  std::vector<const char*> needs;  ///< the parts (fields) this kind cannot work without
  engine::SoundSource* TreatmentController::*working_sound;  ///< loops while the tool works
  engine::SoundSource* TreatmentController::*voice_over;     ///< with the moving indication
  void (*press)(ToolDrag& drag);                             ///< the working look and sound, at the press
  void (*back)(ToolDrag& drag);  ///< the resting look, at the return step (the sound has stopped)
};

/// What differs between the patients' tool drags: their kinds, in the order the flags are tested, and
/// the voice-overs a press silences.
struct ToolDragMember {
  std::vector<DragKind> kinds;
  std::vector<engine::SoundSource * TreatmentController::*> voice_overs;
  /// Whether a press stops the tool's running tweens where they stand (a slide home, a drop scale).
  bool press_kills_tweens = true;
};

class ToolDrag : public engine::Behaviour {
 public:
  static constexpr int kRestingOrder = 300;

  explicit ToolDrag(const ToolDragMember& member);
  void DeclareFields(engine::Fields& f) override;
  void Awake() override;
  void Start() override;
  void OnPointerDown() override;
  void OnPointerDrag() override;
  void OnPointerUp() override;
  /// One cycle of the moving indication (scheduled by name every 5 s).
  void Show_Indication();

  /// The tool's kind: the first of the member's kinds whose flag the scene set (known from Awake).
  const DragKind& kind() const { return *kind_; }
  /// The teeth this tool works on.
  const std::vector<shell::Hint_Script*>& teeth() const;
  /// The running treatment's controller, reached through the patient's controller class.
  virtual TreatmentController* controller() const = 0;
  /// Starts the kind's working sound unless it plays; it loops until the return step (or the task's end)
  /// stops it.
  void PlayWorkingSound();

  engine::Vec3 screenPoint;
  engine::Vec3 offset;
  engine::Event ActionDownEvent, ActionMoveEvent, ActionUpEvent;
  engine::Vec3 DragScale{1, 1, 1};
  engine::Vec3 DropScale{1, 1, 1};
  bool Use_Moving_Indication = false;
  engine::Vec3 Indication_Ending_Position;
  engine::GameObject* Indication_Object = nullptr;
  std::vector<engine::Sprite*> Indication_Object_Array;
  /// True while the tool may be picked up; false while it is held and while it slides back.
  bool is_Draging = true;

 protected:
  /// A part of the member's kinds (a field the scene may leave out; a kind that needs it checks it).
  template <class T>
  void Part(engine::Fields& f, const char* name, T** slot) {
    f.Optional(name, slot);
    parts_.push_back({name, [slot] { return *slot != nullptr; }});
  }

 private:
  struct KindLists {
    bool flag = false;
    std::vector<engine::Sprite*> sprites;
    std::vector<shell::Hint_Script*> teeth;
  };
  struct NamedPart {
    const char* name;
    std::function<bool()> present;
  };
  void ReturnStep();
  engine::SoundSource* ControllerSound(engine::SoundSource* TreatmentController::*field) const;
  void SetOrder(int order);
  void ShowHints();
  void HideHints();

  const ToolDragMember& member_;
  std::vector<KindLists> lists_;  // one per kind, never resized: the fields point into it
  std::vector<NamedPart> parts_;
  const DragKind* kind_ = nullptr;
  size_t kind_index_ = 0;
};

// Steps that the patients' kinds share (DragKind::press and DragKind::back).

/// A press that only starts the working sound (the tool tip, the stone tool, the wax tool).
void PressWorkingSoundOnly(ToolDrag& drag);
/// The return step of a tool that rests as it works: nothing to undo.
void NothingToUndo(ToolDrag& drag);
/// A press that sets the tool's `animator` going, then its `particles` unless they play, then the
/// working sound (the mouth freshener, the teeth breaker).
void PressAnimated(ToolDrag& drag, engine::Animator* animator, engine::ParticleEmitter* particles = nullptr);
/// The return step of such a tool: its animator stopped and back in its default pose, its particles
/// stopped.
void AnimatedBack(engine::Animator* animator, engine::ParticleEmitter* particles = nullptr);
/// Stops `animator` (none: nothing) and puts it back in its default pose.
void AnimatorOffAndReset(engine::Animator* animator);

}  // namespace treatment
