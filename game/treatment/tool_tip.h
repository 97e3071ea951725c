#pragma once
// The tip of a dragged tool: while the child drags the tool, its trigger touches the teeth. Each tooth
// layer that still needs work carries a tag naming what is wrong with it ("StainInsideTeeth" for the
// tool tip, "LiningTeeth" for the stain remover, "YellowTeeth" for the toothbrush, "WhiteTeeth" for the
// laser). Every touch (and every physics step of a touch) fades the layer a little; when it has gone, the
// tooth is finished: re-tagged "Untagged", sparkling, counted into the task bar. When every tooth of the
// kind is finished the task ends: the tool is locked, goes home to its slot, and the treatment's next
// step starts. One class per patient (PS_Tip_Tool_Collider, PS_Tip_Tool_Collider_Panda), differing in
// their fade steps and in when the toothbrush turns grey.

#include <functional>
#include <vector>

#include "engine/behaviour.h"

namespace engine {
class ParticleEmitter;
class SoundSource;
}  // namespace engine

namespace treatment {

class SevenToolTreatment;

/// The four kinds of work, in the order the rules are tested.
enum class ToothWork { kStainInside, kLining, kYellow, kWhite };

/// What differs between the patients' tips.
struct ToolTipMember {
  float start_step[4];  ///< alpha change per contact start, by ToothWork
  float stay_step[4];   ///< alpha change per physics step of a contact, by ToothWork
  /// The toothbrush turns grey (and the laser white) at once however its task ended; otherwise only
  /// when it ended on a contact step, and after the brush is home when it ended on a contact start.
  bool brush_greys_at_once = false;
};

class ToolTip : public engine::Behaviour {
 public:
  explicit ToolTip(ToolTipMember member);
  void DeclareFields(engine::Fields& f) override;
  void OnTriggerEnter(engine::GameObject& other) override;
  void OnTriggerStay(engine::GameObject& other) override;
  void OnTriggerExit(engine::GameObject& other) override;
  /// The task-done cheer: a sound, one of the eight star bursts and one of seven praise voices.
  void Play_Task_Completion_Particles();

  /// Teeth of each kind in a scene, and the bar's fill step per tooth (14 x 0.0715 = 1.001: full).
  static constexpr int kTeeth[4] = {5, 10, 14, 14};
  static constexpr float kFillStep[4] = {0.2f, 0.1f, 0.0715f, 0.0715f};

  engine::GameObject* Parent_Obj_Drag = nullptr;
  engine::GameObject* Next_Obj_Drag = nullptr;
  bool PS_Tool_Tip_Bool = false;
  bool RS_Stain_Remover_Bool = false;
  bool ToothBrush_Bool = false;
  bool Laser_Bool = false;
  int Inside_Teeth_Counter = 0;
  int Lining_Teeth_Counter = 0;
  int Yellow_Teeth_Counter = 0;
  int White_Teeth_Counter = 0;
  bool is_Play_Particles = false;
  engine::ParticleEmitter* Particles_Obj = nullptr;
  std::vector<engine::SoundSource*> Instant_Trigger_Voice;

 protected:
  virtual SevenToolTreatment* controller() const = 0;

 private:
  enum class Contact { kStart, kStay };
  /// The rule for a touched layer: its kind, when the layer's tag and this tip's kind agree.
  bool RuleFor(const engine::GameObject& tooth, ToothWork& work) const;
  void Touch(engine::GameObject& tooth, Contact contact);
  void FinishTooth(engine::GameObject& tooth, ToothWork work);
  int& Counter(ToothWork work);
  void TipEmitter(bool on);
  void Lock();
  void ReturnHome(std::function<void()> then);
  void TaskEnd(ToothWork work, Contact contact);

  ToolTipMember member_;
};

class PS_Tip_Tool_Collider : public ToolTip {
 public:
  static constexpr const char* kTypeName = "PS_Tip_Tool_Collider";
  PS_Tip_Tool_Collider();

 protected:
  SevenToolTreatment* controller() const override;
};

class PS_Tip_Tool_Collider_Panda : public ToolTip {
 public:
  static constexpr const char* kTypeName = "PS_Tip_Tool_Collider_Panda";
  PS_Tip_Tool_Collider_Panda();

 protected:
  SevenToolTreatment* controller() const override;
};

}  // namespace treatment
