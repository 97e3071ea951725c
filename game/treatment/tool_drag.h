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
// One class per patient (Drag_Assembling, Drag_Assembling_Panda), differing in the sorting order of a
// held tool and in the treatment controller they reach.

#include <vector>

#include "engine/behaviour.h"
#include "engine/event.h"
#include "engine/math.h"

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

class TreatmentController;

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

/// What differs between the patients' tool drags.
struct ToolDragMember {
  int held_order;                 ///< sorting order of a held tool's sprites
  bool sorts_held_stain_remover;  ///< false: the stain remover keeps its order while held
};

class ToolDrag : public engine::Behaviour {
 public:
  enum class Kind { kToolTip, kStainRemover, kToothPaste, kLaser };
  static constexpr int kRestingOrder = 300;

  explicit ToolDrag(ToolDragMember member);
  void DeclareFields(engine::Fields& f) override;
  void Awake() override;
  void Start() override;
  void OnPointerDown() override;
  void OnPointerDrag() override;
  void OnPointerUp() override;
  /// One cycle of the moving indication (scheduled by name every 5 s).
  void Show_Indication();

  Kind kind() const { return kind_; }
  /// The teeth this tool works on.
  const std::vector<shell::Hint_Script*>& teeth() const;

  engine::Vec3 screenPoint;
  engine::Vec3 offset;
  engine::Event ActionDownEvent, ActionMoveEvent, ActionUpEvent;
  engine::Vec3 DragScale{1, 1, 1};
  engine::Vec3 DropScale{1, 1, 1};
  bool PS_Tool_Tip_Bool = false;
  std::vector<engine::Sprite*> PS_Tool_Tip_SortOrder_Array;
  std::vector<shell::Hint_Script*> PS_ToolTip_HintObject;
  bool RS_Stain_Remover_Bool = false;
  engine::Animator* RS_Stain_Remover_Parent = nullptr;
  std::vector<engine::Sprite*> RS_Stain_Remover_SortOrder_Array;
  std::vector<shell::Hint_Script*> RS_StainRemover_HintObject;
  engine::Animator* RS_StainRemover_Animator = nullptr;
  bool ToothPaste_Bool = false;
  engine::GameObject* ToothPaste_Parent = nullptr;
  engine::GameObject* ToothPaste_Child = nullptr;
  std::vector<engine::Sprite*> ToothPaste_SortOrder_Array;
  std::vector<shell::Hint_Script*> ToothPaste_HintObject;
  bool Laser_Bool = false;
  engine::GameObject* Laser_Light = nullptr;
  engine::GameObject* Laser_Beam_On = nullptr;  ///< the beam, shown with the light while held
  std::vector<engine::Sprite*> Laser_SortOrder_Array;
  std::vector<shell::Hint_Script*> Laser_HintObject;
  bool Use_Moving_Indication = false;
  engine::Vec3 Indication_Ending_Position;
  engine::GameObject* Indication_Object = nullptr;
  std::vector<engine::Sprite*> Indication_Object_Array;
  /// True while the tool may be picked up; false while it is held and while it slides back.
  bool is_Draging = true;

 protected:
  /// The running treatment's controller, reached through the patient's controller class.
  virtual TreatmentController* controller() const = 0;

 private:
  void ReturnStep();
  struct KindParts {
    const std::vector<engine::Sprite*>& sprites;
    const std::vector<shell::Hint_Script*>& teeth;
    engine::SoundSource* working_sound;
    engine::SoundSource* voice_over;
  };
  KindParts Parts() const;
  void SetOrder(int order);
  void ShowHints();
  void HideHints();

  ToolDragMember member_;
  Kind kind_ = Kind::kToolTip;
};

class Drag_Assembling : public ToolDrag {
 public:
  static constexpr const char* kTypeName = "Drag_Assembling";
  Drag_Assembling() : ToolDrag({600, true}) {}

 protected:
  TreatmentController* controller() const override;
};

class Drag_Assembling_Panda : public ToolDrag {
 public:
  static constexpr const char* kTypeName = "Drag_Assembling_Panda";
  Drag_Assembling_Panda() : ToolDrag({300, false}) {}

 protected:
  TreatmentController* controller() const override;
};

}  // namespace treatment
