#pragma once
// The scenes of the game and the roads between them: scene names, the four patients with their keys
// and events, the patient rotation, the scene a chosen patient goes to, and the scene a finished
// treatment goes on to (the flow variant).

#include <optional>
#include <string>
#include <string_view>

namespace engine {
class Prefs;
}

namespace shell {

namespace scenes {
inline constexpr const char* kSplash = "Splash";
inline constexpr const char* kMainMenu = "MainMenu";
inline constexpr const char* kSelection = "Selection";
inline constexpr const char* kTalkingPinguin = "Talking Pinguin";
inline constexpr const char* kTalkingPanda = "Talking Panda";
inline constexpr const char* kTalkingPiggy = "Talking Piggy";  // no operation loads it
inline constexpr const char* kGamePlayPinguin = "GamePlay Pinguin";
inline constexpr const char* kGamePlayPanda = "GamePlay Panda";
inline constexpr const char* kGamePlayPiggy = "GamePlay Piggy";
inline constexpr const char* kGamePlaySquirrel = "GamePlay Squirrel";
}  // namespace scenes

/// The patients, in the rotation order: after Panda comes Pinguin again.
enum class Patient { kPinguin, kPiggy, kSquirrel, kPanda };
inline constexpr Patient kPatients[] = {Patient::kPinguin, Patient::kPiggy, Patient::kSquirrel,
                                        Patient::kPanda};

/// What the shell knows of a patient: its names, its keys and the values of its treatment's end.
struct PatientInfo {
  Patient patient;
  const char* name;             ///< "Pinguin": analytics names are built from it
  const char* played_key;       ///< "Pinguin_Played"
  const char* treatment_scene;  ///< "GamePlay Pinguin"
  const char* intro_scene;      ///< "Talking Pinguin", or nullptr when the patient has no intro on the road
  float end_first_wait;         ///< the first wait of the treatment's end
  float home_music_time;        ///< the music fade of the treatment's home panel
};

const PatientInfo& Info(Patient p);
/// The patient of a name ("Pinguin"), if it is one.
std::optional<Patient> PatientNamed(std::string_view name);
Patient NextInRotation(Patient p);

/// The scene the selection scene loads for a chosen patient: the intro or the treatment, by the flow
/// variant ("Tavik_Flow") and its counter.
std::string SceneForChosenPatient(Patient p, engine::Prefs& prefs);

/// Marks `p` as the patient treated last: its played key 1, the other three 0.
void StorePlayed(Patient p, engine::Prefs& prefs);
/// The scene a finished treatment loads: in the flow variant, while fewer than three direct moves were
/// made, the next patient's treatment (and the counter goes up by one); otherwise "Selection".
std::string_view SceneAfterTreatment(Patient p, engine::Prefs& prefs);

}  // namespace shell
