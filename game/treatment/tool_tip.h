#pragma once
// The tip of a dragged tool: while the child drags the tool, its trigger touches the teeth. Each tooth
// layer that still needs work carries a tag naming what is wrong with it ("StainInsideTeeth" for the
// tool tip, "LiningTeeth" for the stain remover, "YellowTeeth" for the toothbrush, "WhiteTeeth" for the
// laser, and more in the other patients' rooms). Every touch (and every physics step of a touch) fades
// the layer a little; when it has gone, the tooth is finished: re-tagged "Untagged", sparkling, counted
// into the task bar. When every tooth of the kind is finished the task ends: the tool is locked, goes
// home to its slot, and the treatment's next step starts.
//
// What a tip does is a table of contact rules, one per patient (its member); the task ends are small
// named functions in the patient's own treatment module. This class only plays the rules.

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/behaviour.h"
#include "engine/callback.h"
#include "engine/math.h"
#include "treatment/treatment_controller.h"

namespace engine {
class ParticleEmitter;
class SoundSource;
}  // namespace engine

namespace treatment {

class ToolTip;

enum class Contact { kStart, kStay };

/// What a rule does with a touched object.
enum class Work {
  kFadeTooth,    ///< fades the layer step by step; the touch that finds it at its end value finishes it
  kCountStarts,  ///< no fade: every contact start counts (the same object may be entered again)
  kAtOnce,       ///< the first contact ends the task
};

/// When the tip's own emitter (a spray, a scrape) runs for a rule; flags, or-ed.
enum TipEmitter : unsigned {
  kEmitterIdle = 0,
  kEmitterOnStart = 1,     ///< on at every contact start
  kEmitterOnStay = 2,      ///< on at every physics step of a contact
  kEmitterOffOnFinish = 4  ///< off when the touch finishes a tooth
};

/// A named step on the touched object (the brush's foam, the sparkle of a finished tooth).
using ToothStep = void (*)(ToolTip& tip, engine::GameObject& tooth);
/// A named step after each fade of a layer by `step` (sprites paired with the layer fading with it).
using FadeStep = void (*)(ToolTip& tip, engine::GameObject& tooth, float step);
/// A task end: what the tip does once its rule's count is reached, and what follows when it is home.
using TaskEnd = void (*)(ToolTip& tip, engine::GameObject& touched, Contact how);

/// One contact rule of a tip. It applies when the touched object's tag (and name, if given) is the
/// rule's and the tip's kind flag of the rule is set; the first rule of the table that applies acts.
struct ContactRule {
  const char* tag;
  const char* name = nullptr;  ///< the touched object's name, or nullptr for any
  const char* flag;            ///< the tip's kind flag (a field of the scene file): "PS_Tool_Tip_Bool"
  Work work = Work::kFadeTooth;
  /// The alpha change per contact start and per physics step of a contact; none: the rule does not act
  /// on that kind of contact.
  std::optional<float> start_step = std::nullopt, stay_step = std::nullopt;
  /// A fading-out rule works while the alpha is above `end`, a fading-in rule while it is below.
  bool fades_in = false;
  float end = 0;
  /// The colour set with the new alpha; none: the sprite keeps its own.
  std::optional<engine::Color> colour = std::nullopt;
  const char* counter = nullptr;  ///< "Inside_Teeth_Counter"; nullptr for a rule that ends at once
  int count = 1;                  ///< the counter's value that ends the task
  engine::UIImage* TreatmentController::*fill = nullptr;  ///< the task bar's fill image, or nullptr
  float fill_step = 0;                                    ///< fill = counter x this, over 0.2 s
  unsigned emitter = kEmitterIdle;                        ///< TipEmitter flags
  ToothStep each_start = nullptr;    ///< on every contact start, before the fade (or nullptr)
  FadeStep each_fade = nullptr;      ///< after every fade of the layer (or nullptr)
  ToothStep effects = nullptr;       ///< the finished tooth's effects (or nullptr)
  ToothStep after_finish = nullptr;  ///< after the effects and the emitter (or nullptr)
  TaskEnd task_end = nullptr;
};

/// A tag (and name) and flag whose leaving stops the tip's emitter.
struct ExitRule {
  const char* tag;
  const char* name;
  const char* flag;
};

/// What differs between the patients' tips: their kind flags and counters (fields, by name), their
/// contact rules, and the rules of leaving a tooth.
struct ToolTipMember {
  std::vector<const char*> flags;     ///< in declaration order
  std::vector<const char*> counters;  ///< 0 at creation, never reset
  std::vector<ContactRule> rules;     ///< contact starts try them in this order
  std::vector<int> stay_order;        ///< contact steps try these rules, in this order
  std::vector<ExitRule> exits;
};

class ToolTip : public engine::Behaviour {
 public:
  explicit ToolTip(const ToolTipMember& member);
  void DeclareFields(engine::Fields& f) override;
  void OnTriggerEnter(engine::GameObject& other) override;
  void OnTriggerStay(engine::GameObject& other) override;
  void OnTriggerExit(engine::GameObject& other) override;
  /// The task-done cheer: a sound, one of the eight star bursts and one of seven praise voices.
  void Play_Task_Completion_Particles();

  /// Throws SceneFileError naming `file` when a rule of this tip that ends after a count of finished
  /// teeth does not find exactly that many objects with its tag (and name) among `objects` (the scene's).
  void CheckTeethCount(const std::string& file, const std::vector<engine::GameObject*>& objects) const;

  /// A kind flag of the member, as the scene set it (false for a name the member does not have).
  bool flag(std::string_view name) const;
  /// A counter of the member (0 for a name the member does not have).
  int count(std::string_view name) const;

  // ---- steps the task ends are made of ----
  /// The running treatment's controller, or nullptr in a scene without this patient's controller.
  virtual TreatmentController* controller() const = 0;
  /// The tool can never be picked up again: its drag goes, its trigger area and this tip's go off.
  void Lock();
  /// The tool slides home to its slot and its own scale in 1.2 s; `then` runs when it is there.
  void ReturnHome(engine::Callback then);
  /// Starts or stops the tip's own emitter, if it has one.
  void SetTipEmitter(bool on);

  engine::GameObject* Parent_Obj_Drag = nullptr;
  engine::GameObject* Next_Obj_Drag = nullptr;
  bool is_Play_Particles = false;
  engine::ParticleEmitter* Particles_Obj = nullptr;
  std::vector<engine::SoundSource*> Instant_Trigger_Voice;

 private:
  bool Applies(const char* tag, const char* name, const char* flag, const engine::GameObject& o) const;
  const ContactRule* RuleFor(const engine::GameObject& o, Contact how) const;
  void Touch(engine::GameObject& tooth, Contact how);
  void FinishTooth(const ContactRule& rule, engine::GameObject& tooth);

  const ToolTipMember& member_;
  // Found by name without a string made for each look-up (a contact asks every physics step).
  std::map<std::string, bool, std::less<>> flags_;  // map nodes stay put, so the fields can point into them
  std::map<std::string, int, std::less<>> counters_;
  int& counter(std::string_view name);
};

// ---- tooth steps many rules share ----
/// The finished tooth sparkles (the emitter on its last child), its marker goes, a chime plays.
void SparkleTooth(ToolTip& tip, engine::GameObject& tooth);
/// The whitened tooth shines (its "Shine" child), its marker goes, a chime plays, its first child's
/// emitter plays.
void ShineTooth(ToolTip& tip, engine::GameObject& tooth);
/// Every brush stroke foams: the tooth's first child shows and plays its emitter.
void Foam(ToolTip& tip, engine::GameObject& tooth);
/// The foam goes from a brushed tooth.
void FoamOff(ToolTip& tip, engine::GameObject& tooth);

/// Checks the teeth counts of every tip of `scene` (built from `file`); see ToolTip::CheckTeethCount.
void CheckTeethCounts(engine::Scene& scene, const std::string& file);

}  // namespace treatment
