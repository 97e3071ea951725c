/*
 * Picks the scene that follows a chosen patient or a finished treatment, from a constant patient
 * table and two preference keys. The choice only reads the flow flag and its counter, while a
 * finished treatment may also advance the counter, which changes later choices.
 */
#include "shell/scene_flow.h"

#include "engine/prefs.h"
#include "shell/prefs_keys.h"

namespace shell {

namespace {
// Indexed by Patient.
constexpr PatientInfo kInfo[] = {
    {Patient::kPinguin, "Pinguin", keys::kPinguinPlayed, scenes::kGamePlayPinguin, scenes::kTalkingPinguin,
     4.0f, 0.2f},
    {Patient::kPiggy, "Piggy", keys::kPiggyPlayed, scenes::kGamePlayPiggy, nullptr, 1.0f, 0.5f},
    {Patient::kSquirrel, "Squirrel", keys::kSquirrelPlayed, scenes::kGamePlaySquirrel, nullptr, 2.5f, 0.5f},
    {Patient::kPanda, "Panda", keys::kPandaPlayed, scenes::kGamePlayPanda, scenes::kTalkingPanda, 1.0f, 0.5f},
};
}  // namespace

// Uses the enum value as the row number with no range check, so table rows and enum must keep the
// same order.
const PatientInfo& Info(Patient p) {
  return kInfo[static_cast<int>(p)];
}

std::optional<Patient> PatientNamed(std::string_view name) {
  for (const PatientInfo& info : kInfo)
    if (name == info.name) return info.patient;
  return std::nullopt;
}

Patient NextInRotation(Patient p) {
  return kPatients[(static_cast<int>(p) + 1) % 4];
}

// With the flag on, Pinguin skips the intro at counter 0 and gets it at 1. Piggy has no intro, so
// preferences don't matter.
std::string SceneForChosenPatient(Patient p, engine::Prefs& prefs) {
  const PatientInfo& info = Info(p);
  if (!info.intro_scene) return info.treatment_scene;
  const bool variant = prefs.GetInt(keys::kTavikFlow) != 0;
  const bool first_of_run = prefs.GetInt(keys::kFlowCounter) == 0;
  return variant && first_of_run ? info.treatment_scene : info.intro_scene;
}

void StorePlayed(Patient p, engine::Prefs& prefs) {
  const engine::Prefs::Batch together(prefs);  // one file written for the four keys
  for (Patient other : kPatients) prefs.SetInt(Info(other).played_key, other == p ? 1 : 0);
}

// Counters 0, 1 and 2 move on and store 1, 2 and 3; at 3 nothing is written.
std::string_view SceneAfterTreatment(Patient p, engine::Prefs& prefs) {
  const int counter = prefs.GetInt(keys::kFlowCounter);
  if (prefs.GetInt(keys::kTavikFlow) != 0 && counter < 3) {
    prefs.SetInt(keys::kFlowCounter, counter + 1);
    return Info(NextInRotation(p)).treatment_scene;
  }
  return scenes::kSelection;
}

}  // namespace shell
