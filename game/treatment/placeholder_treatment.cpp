/*
 * Looks up the patient named in the scene data and runs a treatment without tools: a start event,
 * then the shared closing sequence once the finish operation is called.
 */
#include "treatment/placeholder_treatment.h"

#include "engine/audio.h"
#include "engine/engine.h"
#include "engine/scene.h"
#include "engine/scene_file.h"
#include "shell/service_hooks.h"
#include "treatment/treatment_controller.h"

namespace treatment {

// The piggy conventions only stand in until Awake, because the Patient field has no value yet
// during construction.
Placeholder_Treatment::Placeholder_Treatment()
    : SceneController(shell::TreatmentConventions(shell::Patient::kPiggy)) {
  RegisterOp("Finish_Treatment_Func", [this] { Finish_Treatment_Func(); });
}

void Placeholder_Treatment::DeclareFields(engine::Fields& f) {
  SceneController::DeclareFields(f);
  f.Bind("Patient", &Patient);
  f.Bind("BlackImage_FadeIn", &BlackImage_FadeIn);
}

void Placeholder_Treatment::Awake() {
  auto p = shell::PatientNamed(Patient);
  // A misspelled name stops the scene here, before patient_ or the conventions change.
  if (!p) {
    throw engine::SceneFileError("scene \"" + scene().name() + "\": object \"" + object().name() +
                                 "\": field \"Patient\": unknown patient \"" + Patient + "\"");
  }
  patient_ = *p;
  set_conventions(shell::TreatmentConventions(patient_));
}

void Placeholder_Treatment::Start() {
  shell::GuardedProgressionEvent(engine(), shell::Progression::kStart,
                                 std::string(shell::Info(patient_).name) + "GamePlay");
}

void Placeholder_Treatment::Finish_Treatment_Func() {
  Button_Sound->Play();
  StartSequence(SwitchSceneSequence(*this, patient_, *BlackImage_FadeIn, *Bg_Sound));
}

}  // namespace treatment
