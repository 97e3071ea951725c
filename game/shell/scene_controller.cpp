/*
 * Runs the exit and home panels, the pause behind them and the way out of a scene, all steered by
 * SceneConventions. The back key or the home button opens a panel, swaps the banners and schedules
 * Exit_Panel_Sound_Off, which stops time and sound for the whole engine. Exit_Panel_Off_Func
 * undoes both, while a confirm quits or loads home_scene. exit_panel_bool keeps the back key from
 * opening the exit panel again while it is up.
 */
#include "shell/scene_controller.h"

#include <array>
#include <string>

#include "engine/audio.h"
#include "engine/engine.h"
#include "engine/object.h"
#include "engine/scene.h"
#include "engine/tween.h"
#include "shell/grown_up_gate.h"
#include "shell/service_hooks.h"
#include "shell/settings.h"

namespace shell {

SceneConventions TreatmentConventions(Patient p) {
  // The names are built once per patient and live as long as the program.
  struct Names {
    std::string exit, design, named;
  };
  // SceneConventions holds bare char pointers, so the strings must outlive the call; a static
  // does, and is filled on first use. A patient named X gets GamePlay_X_Exit, XGamePlayBackButton
  // and GamePlay_X_Back.
  static const std::array<Names, 4> names = [] {
    std::array<Names, 4> all;
    for (Patient each : kPatients) {
      const char* name = Info(each).name;
      all[static_cast<int>(each)] = {std::string("GamePlay_") + name + "_Exit",
                                     std::string(name) + "GamePlayBackButton",
                                     std::string("GamePlay_") + name + "_Back"};
    }
    return all;
  }();
  const PatientInfo& info = Info(p);
  const Names& n = names[static_cast<int>(p)];
  SceneConventions c;
  c.exit_event = n.exit.c_str();
  c.home = HomeKind::kAskFirst;
  c.home_design_event = n.design.c_str();
  c.home_named_event = n.named.c_str();
  c.home_music_time = info.home_music_time;
  c.home_scene = scenes::kSelection;
  return c;
}

SceneController::SceneController(SceneConventions conventions) : conventions_(conventions) {
  // With "noquit" set, Yes quits only through the grown-up gate.
  RegisterOp("Exit_panel_Func", [this] {
    if (Settings(engine()).noquit)
      ThroughGate(engine(), [this] { Exit_panel_Func(); });
    else
      Exit_panel_Func();
  });
  RegisterOp("Exit_Panel_Off_Func", [this] { Exit_Panel_Off_Func(); });
  RegisterOp("Exit_Panel_Sound_Off", [this] { Exit_Panel_Sound_Off(); });
  // Decided once, from the conventions passed in: a later set_conventions with another home kind
  // adds or removes no ops.
  if (conventions_.home != HomeKind::kNone)
    RegisterOp("Home_Button_Pressed", [this] { Home_Button_Pressed(); });
  if (conventions_.home == HomeKind::kAskFirst) {
    RegisterOp("Home_Panel_Func", [this] { Home_Panel_Func(); });
    RegisterOp("Switch_Scene_02", [this] { Switch_Scene_02(); });
  }
}

void SceneController::DeclareFields(engine::Fields& f) {
  f.Bind("exit_panel_bool", &exit_panel_bool);
  f.Bind("Exit_Panel", &Exit_Panel);
  f.Bind("PopUp_Open_Sound", &PopUp_Open_Sound);
  f.Bind("Button_Sound", &Button_Sound);
  f.Bind("Bg_Sound", &Bg_Sound);
  if (conventions_.home == HomeKind::kAskFirst) f.Bind("Home_Panel", &Home_Panel);
}

void SceneController::SwapToBigBanner() {
  ShowBigBannnerAll(engine());
  HideBannerAll(engine());
}

void SceneController::Update() {
  if (!engine().input().back_pressed()) return;
  if (CancelOpenGate(engine())) return;  // the back key shuts an open grown-up gate, and only that
  if (!exit_panel_bool) return;
  exit_panel_bool = false;
  PopUp_Open_Sound->Play();
  Exit_Panel->SetActive(true);
  SwapToBigBanner();
  // The home panel may have left a pause pending. Restarting it gives this panel its full 0.5 s:
  // opened 0.3 s after the home panel, it pauses at 0.8 s, not at 0.5.
  if (IsInvoking("Exit_Panel_Sound_Off")) CancelInvoke("Exit_Panel_Sound_Off");
  // Muting at once would also silence the sound just started.
  Invoke("Exit_Panel_Sound_Off", 0.5f);
}

void SceneController::Exit_Panel_Sound_Off() {
  engine().SetTimeScale(0);
  engine().SetListenerVolume(0);
}

void SceneController::Exit_Panel_Off_Func() {
  // A cancel within the 0.5 s must drop the pending pause, or time and sound would stop again
  // right after being restored here.
  CancelInvoke("Exit_Panel_Sound_Off");
  engine().SetTimeScale(1);
  engine().SetListenerVolume(1);
  exit_panel_bool = true;
  HideBigBannnerAll(engine());
  ShowBannerAll(engine());
}

void SceneController::Exit_panel_Func() {
  if (conventions_.exit_event) LogEvent(engine(), conventions_.exit_event);
  Button_Sound->Play();
  engine().platform().Quit();
}

void SceneController::Home_Button_Pressed() {
  if (conventions_.home == HomeKind::kAskFirst) {
    // A pending pause is kept and the back key may still open the exit panel over this one.
    SwapToBigBanner();
    PopUp_Open_Sound->Play();
    Home_Panel->SetActive(true);
    Invoke("Exit_Panel_Sound_Off", 0.5f);
    return;
  }
  // Passed on without a null check, unlike home_named_event, so conventions with a home button
  // must set it.
  DesignEvent(engine(), conventions_.home_design_event);
  Button_Sound->Play();
  scene().tweens().Start(Bg_Sound->object(), engine::VolumeTo(0.5f, conventions_.home_music_time));
  if (conventions_.home_named_event) LogEvent(engine(), conventions_.home_named_event);
  engine().LoadScene(conventions_.home_scene);
}

void SceneController::Home_Panel_Func() {
  Button_Sound->Play();
  scene().tweens().Start(Bg_Sound->object(), engine::VolumeTo(0.5f, conventions_.home_music_time));
  if (conventions_.home_named_event) LogEvent(engine(), conventions_.home_named_event);
  DesignEvent(engine(), conventions_.home_design_event);
  // The load waits 0.25 s, so the click and the music fade get a start before the scene goes.
  Invoke("Switch_Scene_02", 0.25f);
}

void SceneController::Switch_Scene_02() {
  engine().LoadScene(conventions_.home_scene);
}

}  // namespace shell
