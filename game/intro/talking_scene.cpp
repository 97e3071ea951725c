#include "intro/talking_scene.h"

#include "engine/audio.h"
#include "engine/engine.h"

namespace shell {

namespace {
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
