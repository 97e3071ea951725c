#pragma once
// The seven-tool treatment that the penguin and the panda share: tool tip, stain remover, water shower,
// water sucker, mouthwash, toothpaste and toothbrush, laser, in two tool holders. Holder 01 comes in
// after the lamp, holder 02 after the mouthwash; the dragged tools' tips (ToolTip) end each task and
// call back here. Each patient gives its own design event names and its own closing.
//
// The seven-tool layer also holds what the two patients' tools share: the parts and steps of the four
// dragged kinds (tool tip, stain remover, toothbrush with toothpaste, laser), the tips' kind flags and
// counters, and the task ends. Each patient's module writes its own tables from them.

#include <optional>
#include <vector>

#include "treatment/tool_drag.h"
#include "treatment/tool_tip.h"
#include "treatment/treatment_controller.h"

namespace treatment {

/// The design events of the seven steps, as each patient names them.
struct SevenToolEvents {
  const char* first_start;
  const char* first_complete;
  const char* second_start;
  const char* second_complete;
  const char* third_start;
  const char* third_complete;
  const char* fourth_start;
  const char* fourth_complete;
  const char* fifth_start;
  const char* sixth_complete;
  const char* seventh_start;
  const char* seventh_complete;
};

/// The five tool fade pairs: `PS_Tool_Tip_Fade_In` over "PS_Tool_To_Fade", and so on.
std::vector<ToolFade> SevenToolFades();

class SevenToolTreatment : public TreatmentController {
 public:
  SevenToolTreatment(TreatmentValues values, SevenToolEvents events);
  void DeclareFields(engine::Fields& f) override;

  /// Holder 02 comes in, holder 01's tools drop away.
  void ToolHolder_01_OnOff();
  /// Holder 01 comes in with its three tools shown grey.
  void ToolHolder_02_OnOff();
  /// The tool tip becomes usable and its bar fades in.
  void Make_PS_ToolTip_Drag_True();

  const SevenToolEvents& events() const { return events_; }

  engine::GameObject* PS_Tool_Tip_Drag = nullptr;
  shell::Fading_Script* Bar_PS_Tool_Tip = nullptr;
  shell::Fading_Script* Bar_Laser = nullptr;
  engine::UIImage* FillBar_PS_Tool_Tip = nullptr;
  engine::UIImage* FillBar_Laser = nullptr;
  engine::GameObject *Tool_01 = nullptr, *Tool_02 = nullptr, *Tool_03 = nullptr, *Tool_04 = nullptr,
                     *Tool_05 = nullptr;

 protected:
  void ScheduleFirstToolSteps() override;
  void AfterShowerLeft() override;
  void AfterSuckerLeft() override;
  /// At the end: the table fades, then holder 02's two tools drop away and both holders go.
  void TableAndToolsLeave();
  /// The chair slides away to the left (0.75 s).
  void ChairSlidesAway();
  /// The patient walks out with a thank-you and confetti, and the scene's end begins.
  void WalkOut();

 private:
  SevenToolEvents events_;
};

/// A seven-tool patient's dragged tool: the parts of its four kinds.
class SevenToolDrag : public ToolDrag {
 public:
  using ToolDrag::ToolDrag;
  void DeclareFields(engine::Fields& f) override;

  engine::Animator* RS_Stain_Remover_Parent = nullptr;  ///< the stain remover's idle animation
  engine::Animator* RS_StainRemover_Animator = nullptr;
  engine::GameObject* ToothPaste_Parent = nullptr;  ///< the brush as it rests in the holder
  engine::GameObject* ToothPaste_Child = nullptr;   ///< the brush as it looks while brushing
  engine::GameObject* Laser_Light = nullptr;
  engine::GameObject* Laser_Beam_On = nullptr;  ///< the beam, shown with the light while held
};

namespace seven_tools {

// ---- the dragged kinds' steps ----
void PressStainRemover(ToolDrag& drag);
void StainRemoverBack(ToolDrag& drag);
void PressToothPaste(ToolDrag& drag);
void ToothPasteBack(ToolDrag& drag);
void PressLaser(ToolDrag& drag);
void LaserBack(ToolDrag& drag);

/// The voice-overs a press silences, in the order they are stopped.
std::vector<engine::SoundSource * TreatmentController::*> VoiceOvers();

// ---- the tips ----
/// The tips' kind flags and counters, in declaration order.
std::vector<const char*> TipFlags();
std::vector<const char*> TipCounters();
/// Leaving a tooth of its own kind stops the spray of the tool tip and of the stain remover.
std::vector<ExitRule> TipExits();

/// E1: the tool tip is done; home, its slot wobbles and the stain remover takes over.
void ToolTipDone(ToolTip& tip, engine::GameObject& tooth, Contact how);
/// E2: the stain remover is done; home, the water tools come.
void StainRemoverDone(ToolTip& tip, engine::GameObject& tooth, Contact how);
/// E3: the toothbrush is done; home, the laser takes over. The brush turns grey (and the laser white)
/// at once when `greys_now`, else when it is home.
void ToothBrushDone(ToolTip& tip, bool greys_now);
/// E4: the laser is done; home, the closing starts.
void LaserDone(ToolTip& tip, engine::GameObject& tooth, Contact how);

}  // namespace seven_tools

}  // namespace treatment
