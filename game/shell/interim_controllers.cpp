/*
 * Fills in the conventions of the menu, selection and intro scenes and registers the buttons that
 * load the next scene. Each constructor builds its SceneConventions first and hands it to
 * SceneController, which runs the back key, exit panel and home button from it. The play button
 * leads to the selection scene, a patient's button to the scene given by SceneForChosenPatient,
 * and the skip button to that patient's treatment.
 */
#include "shell/interim_controllers.h"

#include "engine/engine.h"

namespace shell {

namespace {
// home stays kNone, so SceneController registers no home button here.
SceneConventions MainMenuConventions() {
  SceneConventions c;
  c.exit_event = "MainMenu_Exit";
  return c;
}

// With no exit_event, the exit panel's confirm quits without logging one.
SceneConventions SelectionConventions() {
  SceneConventions c;
  c.home = HomeKind::kLeaveAtOnce;
  c.home_design_event = "SelectionBack";
  c.home_scene = scenes::kMainMenu;
  return c;
}

// Only the pointers are kept, so the names must outlive the controller; the intros pass string
// literals.
SceneConventions IntroConventions(const char* exit_event, const char* design, const char* named) {
  SceneConventions c;
  c.exit_event = exit_event;
  c.home = HomeKind::kLeaveAtOnce;
  c.home_design_event = design;
  c.home_named_event = named;
  c.home_scene = scenes::kSelection;
  return c;
}
}  // namespace

MainMenu::MainMenu() : SceneController(MainMenuConventions()) {
  RegisterOp("Play_Button_Function", [this] { Play_Button_Function(); });
}

void MainMenu::Play_Button_Function() {
  Button_Sound->Play();
  engine().LoadScene(scenes::kSelection);
}

SelectionScene::SelectionScene() : SceneController(SelectionConventions()) {
  RegisterOp("Piguin_Button_Func", [this] { Choose(Patient::kPinguin); });
  RegisterOp("Panda_Button_Func", [this] { Choose(Patient::kPanda); });
  RegisterOp("Piggy_Button_Func", [this] { Choose(Patient::kPiggy); });
  RegisterOp("Squirrel_Button_Func", [this] { Choose(Patient::kSquirrel); });
}

void SelectionScene::Choose(Patient p) {
  Button_Sound->Play();
  engine().LoadScene(SceneForChosenPatient(p, engine().prefs()));
}

TalkingScene::TalkingScene(Patient p, const char* exit_event, const char* home_design_event,
                           const char* home_named_event)
    : SceneController(IntroConventions(exit_event, home_design_event, home_named_event)), patient_(p) {
  RegisterOp("Skip_Button_Func", [this] { Skip_Button_Func(); });
}

void TalkingScene::Skip_Button_Func() {
  Button_Sound->Play();
  engine().LoadScene(Info(patient_).treatment_scene);
}

}  // namespace shell
