/*
 * Runs the scene in which the child picks one of four patients and a giraffe fetches it. Start
 * leads through a timed opening to Settle, which hands over the strip and puts up the hints; from
 * then on DragStrip follows the finger each frame and the props answer presses on their own. A
 * patient button enters a chain of tween callbacks, Arrive, ToTheDoor, ToThePatient, Call, Leave
 * and SwitchScene, which read one ArrivalValues entry for their times and targets. Preferences
 * decide which patient is hinted and whether the fire burns, while the count behind the prop hints
 * lives in a run-wide service. Steps scheduled with Invoke are found by name, so each needs its
 * RegisterOp in the constructor.
 */
#include "selection/selection_scene.h"

#include <algorithm>
#include <string>
#include <utility>

#include "engine/animator.h"
#include "engine/audio.h"
#include "engine/components.h"
#include "engine/engine.h"
#include "engine/object.h"
#include "engine/platform.h"
#include "engine/prefs.h"
#include "engine/scene.h"
#include "engine/scene_file.h"
#include "engine/tween.h"
#include "shell/prefs_keys.h"
#include "shell/service_hooks.h"

namespace selection {

namespace keys = shell::keys;
namespace scenes = shell::scenes;
using shell::GuardedProgressionEvent;
using shell::HomeKind;
using shell::kPatients;
using shell::LogEvent;
using shell::Patient;
using shell::Progression;
using shell::SceneConventions;

namespace {

// A free function because its result goes to the base class constructor, before any member of
// SelectionScene exists.
SceneConventions SelectionConventions() {
  SceneConventions c;
  c.home = HomeKind::kLeaveAtOnce;
  c.home_design_event = "SelectionBack";
  c.home_scene = scenes::kMainMenu;
  return c;
}

// Indexed by Patient (the rotation order).
const ArrivalValues kArrivals[] = {
    {.patient = Patient::kPinguin,
     .button_operation = "Piguin_Button_Func",
     .selected_event = "Selection_Pinguin_Selected",
     .opening_time = 1.0f,
     .door_walk_time = 1.0f,
     .strip_target = 1870,
     .giraffe_target = {-11, -6, 0},
     .walk_in_time = 4.0f,
     .giraffe_scale = 0.9f,
     .hide_front_pose = false,
     .walking_state = "Penguin_Walking_Animation",
     .exit_x = 25,
     .exit_time = 5.0f,
     .final_pan_time = 3.5f,
     .switch_operation = "Switch_Scene_Pinguin"},
    {.patient = Patient::kPiggy,
     .button_operation = "Piggy_Button_Func",
     .selected_event = "Selection_Piggy_Selected",
     .opening_time = 0.7f,
     .door_walk_time = 0.75f,
     .strip_target = -650,
     .giraffe_target = {12, -6, 0},
     .walk_in_time = 2.0f,
     .giraffe_scale = 0.8f,
     .hide_front_pose = true,
     .walking_state = "Piggy_Walking_Animation",
     .exit_x = 25,
     .exit_time = 5.0f,
     .final_pan_time = 4.5f,
     .switch_operation = "Switch_Scene_Piggy"},
    {.patient = Patient::kSquirrel,
     .button_operation = "Squirrel_Button_Func",
     .selected_event = "Selection_Squirrel_Selected",
     .opening_time = 0.7f,
     .door_walk_time = 0.75f,
     .strip_target = -250,
     .giraffe_target = {10, -6, 0},
     .walk_in_time = 2.0f,
     .giraffe_scale = 0.8f,
     .hide_front_pose = true,
     .walking_state = "Squirrel_SidePose_Walking_Animation",
     .exit_x = 35,
     .exit_time = 4.6f,
     .final_pan_time = 4.5f,
     .switch_operation = "Switch_Scene_Squirrel"},
    {.patient = Patient::kPanda,
     .button_operation = "Panda_Button_Func",
     .selected_event = "Selection_Panda_Selected",
     .opening_time = 1.5f,
     .door_walk_time = 1.0f,
     .strip_target = 1330,
     .giraffe_target = {-6, -6, 0},
     .walk_in_time = 4.0f,
     .giraffe_scale = 0.9f,
     .hide_front_pose = true,
     .walking_state = "Panda_Walking_Animation",
     .exit_x = 25,
     .exit_time = 5.0f,
     .final_pan_time = 4.5f,
     .switch_operation = "Switch_Scene_Panda"},
};

// The giraffe has two states here: this one plays on the way to the patient and again on the way
// out, and kCallState in the second between them.
constexpr const char* kWalkingState = "Zarafa_Walking_Anim_03";
constexpr const char* kCallState = "sampleanimation";
constexpr const char* kStage = "Selection";
// Arrive and Leave subtract this from the strip's x. Where less than two pages are left,
// PanStrip's clamp turns it into a pan to the end of the strip.
constexpr float kTwoPages = 2 * SelectionScene::kPage;

// What lives for the whole run and not in the preferences.
struct SelectionRun {
  // Raised by each call of Item_Indication_True, and so by each Settle; it starts at zero again
  // with a new run.
  int item_indication_counter = 0;
};

}  // namespace

// The cast makes the position in kArrivals the key, so entries must stand in the enum's order; the
// patient field is not consulted here. The reference points into a static table, which lets the
// arrival callbacks hold it across many frames.
const ArrivalValues& Arrival(Patient p) {
  return kArrivals[static_cast<int>(p)];
}

SelectionScene::SelectionScene() : SceneController(SelectionConventions()) {
  // These strings are matched with the names given to Invoke and with switch_operation in
  // kArrivals, so the odd spellings must stay the same in all places. Steps that are only
  // follow-ups, such as Teeth_Button_Func_02 or Stop_Walking_Sound, need an entry as much as the
  // button handlers do.
  RegisterOp("Post_Start", [this] { Post_Start(); });
  RegisterOp("Make_Scroller_Indication_False", [this] { Make_Scroller_Indication_False(); });
  RegisterOp("Character_Indication_True", [this] { Character_Indication_True(); });
  RegisterOp("Character_Indication_False", [this] { Character_Indication_False(); });
  RegisterOp("Item_Indication_True", [this] { Item_Indication_True(); });
  RegisterOp("Item_Indication_False", [this] { Item_Indication_False(); });
  RegisterOp("Piguin_Button_Func", [this] { Piguin_Button_Func(); });
  RegisterOp("Panda_Button_Func", [this] { Panda_Button_Func(); });
  RegisterOp("Piggy_Button_Func", [this] { Piggy_Button_Func(); });
  RegisterOp("Squirrel_Button_Func", [this] { Squirrel_Button_Func(); });
  RegisterOp("Door_Open_Func", [this] { Door_Open_Func(); });
  RegisterOp("Door_Close_Func", [this] { Door_Close_Func(); });
  RegisterOp("Stop_Walking_Sound", [this] { Stop_Walking_Sound(); });
  RegisterOp("Switch_Scene_Pinguin", [this] { Switch_Scene_Pinguin(); });
  RegisterOp("Switch_Scene_Panda", [this] { Switch_Scene_Panda(); });
  RegisterOp("Switch_Scene_Piggy", [this] { Switch_Scene_Piggy(); });
  RegisterOp("Switch_Scene_Squirrel", [this] { Switch_Scene_Squirrel(); });
  RegisterOp("Chimni_Button", [this] { Chimni_Button(); });
  RegisterOp("Teeth_Button_Func_01", [this] { Teeth_Button_Func_01(); });
  RegisterOp("Teeth_Button_Func_02", [this] { Teeth_Button_Func_02(); });
  RegisterOp("Teeth_Button_Func_03", [this] { Teeth_Button_Func_03(); });
  RegisterOp("Small_Pensil_Button", [this] { Small_Pensil_Button(); });
  RegisterOp("Small_Pensil_Button_01", [this] { Small_Pensil_Button_01(); });
  RegisterOp("Laptop_Button_Func", [this] { Laptop_Button_Func(); });
  RegisterOp("Laptop_Button_Func_01", [this] { Laptop_Button_Func_01(); });
  RegisterOp("Newspaper_Button_Func", [this] { Newspaper_Button_Func(); });
  RegisterOp("Newspaper_Button_Func_01", [this] { Newspaper_Button_Func_01(); });
  RegisterOp("Printer_Func", [this] { Printer_Func(); });
  RegisterOp("Tray_Button_Func", [this] { Tray_Button_Func(); });
  RegisterOp("Calender_Func", [this] { Calender_Func(); });
  RegisterOp("Plant_Left_Button_Func", [this] { Plant_Left_Button_Func(); });
  RegisterOp("Plant_Right_Button_Func", [this] { Plant_Right_Button_Func(); });
  RegisterOp("Wall_Scenery_Button_01_Function", [this] { Wall_Scenery_Button_01_Function(); });
  RegisterOp("Wall_Scenery_Button_02_Function", [this] { Wall_Scenery_Button_02_Function(); });
  RegisterOp("Wall_Scenery_Button_03_Function", [this] { Wall_Scenery_Button_03_Function(); });
  RegisterOp("PlusSign_Button_Function", [this] { PlusSign_Button_Function(); });
}

void SelectionScene::DeclareFields(engine::Fields& f) {
  // The base class binds its own fields first; this class uses Bg_Sound and Button_Sound without
  // binding them here.
  SceneController::DeclareFields(f);
  f.Bind("Scroller_Content", &Scroller_Content);
  f.Bind("Scroller_RayCast_Off_01", &Scroller_RayCast_Off_01);
  f.Bind("Scroller_RayCast_Off_02", &Scroller_RayCast_Off_02);
  f.Bind("BlackImage_FadeOut", &BlackImage_FadeOut);
  f.Bind("Scroller_Indication", &Scroller_Indication);
  f.Bind("Pinguin_Indication", &Pinguin_Indication);
  f.Bind("Panda_Indication", &Panda_Indication);
  f.Bind("Piggy_Indication", &Piggy_Indication);
  f.Bind("Squirrel_Indication", &Squirrel_Indication);
  f.Bind("Fire_Indication", &Fire_Indication);
  f.Bind("Printer_Indication", &Printer_Indication);
  f.Bind("Calender_Indication", &Calender_Indication);
  f.Bind("Jiraffe_Front_Pose", &Jiraffe_Front_Pose);
  f.Bind("Door_Animator", &Door_Animator);
  f.Bind("Panda_Button", &Panda_Button);
  f.Bind("Piggy_Button", &Piggy_Button);
  f.Bind("Pinguin_Button", &Pinguin_Button);
  f.Bind("Squirrel_Button", &Squirrel_Button);
  f.Bind("Panda_Front_Pose", &Panda_Front_Pose);
  f.Bind("Piggy_Front_Pose", &Piggy_Front_Pose);
  f.Bind("Pinguin_Front_Pose", &Pinguin_Front_Pose);
  f.Bind("Squirrel_Front_Pose", &Squirrel_Front_Pose);
  f.Bind("Panda_Side_Pose", &Panda_Side_Pose);
  f.Bind("Piggy_Side_Pose", &Piggy_Side_Pose);
  f.Bind("Pinguin_Side_Pose", &Pinguin_Side_Pose);
  f.Bind("Squirrel_Side_Pose", &Squirrel_Side_Pose);
  f.Bind("All_Wood_Glows_Array", &All_Wood_Glows_Array);
  f.Bind("Door_Close_Sound", &Door_Close_Sound);
  f.Bind("Jiraffe_Walking_Sound", &Jiraffe_Walking_Sound);
  f.Bind("Come_Sound", &Come_Sound);
  f.Bind("Scroller_Min_X", &Scroller_Min_X);
  f.Bind("Scroller_Max_X", &Scroller_Max_X);
  f.Bind("Fire_Animator_Button", &Fire_Animator_Button);
  f.Bind("Fire_Chimni_Sound", &Fire_Chimni_Sound);
  f.Bind("Teeth_Button", &Teeth_Button);
  f.Bind("Teeth_Single", &Teeth_Single);
  f.Bind("Teeth_Animator_Button", &Teeth_Animator_Button);
  f.Bind("Teeth_Sound", &Teeth_Sound);
  f.Bind("PSmallPensil_Button", &PSmallPensil_Button);
  f.Bind("Small_Pensil_Animator", &Small_Pensil_Animator);
  f.Bind("Pencil_Box_Sound", &Pencil_Box_Sound);
  f.Bind("Laptop_Button", &Laptop_Button);
  f.Bind("Laptop_Animator", &Laptop_Animator);
  f.Bind("Newspaper_Button", &Newspaper_Button);
  f.Bind("Newspaper_Animator", &Newspaper_Animator);
  f.Bind("Printer_Button", &Printer_Button);
  f.Bind("Printer_Holder", &Printer_Holder);
  f.Bind("Printer_Page_01", &Printer_Page_01);
  f.Bind("Printer_Page_02", &Printer_Page_02);
  f.Bind("Printer_Page_01_Demo", &Printer_Page_01_Demo);
  f.Bind("Printer_Page_02_Demo", &Printer_Page_02_Demo);
  f.Bind("Printer_Sound", &Printer_Sound);
  f.Bind("Tray_Button", &Tray_Button);
  f.Bind("Tray_Holder", &Tray_Holder);
  f.Bind("Tray_Page_01", &Tray_Page_01);
  f.Bind("Tray_Page_02", &Tray_Page_02);
  f.Bind("Tray_Page_03", &Tray_Page_03);
  f.Bind("Paper_Flying_Sound", &Paper_Flying_Sound);
  f.Bind("Calneder_BUtton", &Calneder_BUtton);
  f.Bind("Calender_Number_01", &Calender_Number_01);
  f.Bind("Calender_Number_02", &Calender_Number_02);
  f.Bind("Calender_Number_01_Mask", &Calender_Number_01_Mask);
  f.Bind("Calender_Number_02_Mask", &Calender_Number_02_Mask);
  f.Bind("Calender_Number_Array_Left", &Calender_Number_Array_Left, kCalendarChoices);
  f.Bind("Calender_Number_Array_Right", &Calender_Number_Array_Right, kCalendarChoices);
  f.Bind("Calender_Shuffle_Sound", &Calender_Shuffle_Sound);
  f.Bind("Plant_Left_Button", &Plant_Left_Button);
  f.Bind("Plant_Right_Button", &Plant_Right_Button);
  f.Bind("Wall_Scenery_01_Button", &Wall_Scenery_01_Button);
  f.Bind("Wall_Scenery_02_Button", &Wall_Scenery_02_Button);
  f.Bind("Wall_Scenery_03_Button", &Wall_Scenery_03_Button);
  f.Bind("PlusSign_Button", &PlusSign_Button);
}

// What the scene file must give beyond what its bindings check: named here, before anything runs.
void SelectionScene::Awake() {
  auto fail = [this](const std::string& what) {
    throw engine::SceneFileError("scene \"" + scene().name() + "\": object \"" + object().path() +
                                 "\": " + type_name() + ": " + what);
  };
  // Start calls this animator without a test, so its absence has to stop the scene here.
  if (!Piggy_Front_Pose->animator()) fail("field \"Piggy_Front_Pose\": the object needs an animator");
  // Settle and Chimni_Button colour the image whenever there is no sprite, so a log with neither
  // would be a null access there.
  for (engine::GameObject* log : All_Wood_Glows_Array)
    if (!log->sprite() && !log->image())
      fail("field \"All_Wood_Glows_Array\": \"" + log->path() + "\" needs a sprite or a UI image");
  // std::clamp requires its lower bound not to exceed the upper one. Writing the test as a negated
  // <= also rejects a NaN at either end, which a plain > would let through.
  if (!(Scroller_Min_X <= Scroller_Max_X))
    fail("field \"Scroller_Min_X\": the strip's left end lies beyond its right end, \"Scroller_Max_X\"");
  // Climbs from the strip itself through its parents and keeps the nearest object that carries a
  // canvas. DragStrip later needs it to turn pixels into strip units.
  for (engine::GameObject* o = Scroller_Content; o && !canvas_; o = o->parent())
    if (o->canvas()) canvas_ = o;
  if (!canvas_) fail("field \"Scroller_Content\": the strip must lie on a canvas");
  if (Calender_Number_Array_Left.size() != Calender_Number_Array_Right.size())
    fail("field \"Calender_Number_Array_Right\": the calendar's two rows of numbers must be equally long");
  // The field name travels with each row so that the error message can say which list holds the
  // bad object.
  const std::pair<const char*, const std::vector<engine::GameObject*>*> digits[] = {
      {"Calender_Number_Array_Left", &Calender_Number_Array_Left},
      {"Calender_Number_Array_Right", &Calender_Number_Array_Right}};
  for (const auto& [field, row] : digits)
    for (engine::GameObject* n : *row)
      if (!n->sprite() && !n->image())
        fail("field \"" + std::string(field) + "\": \"" + n->path() + "\" needs a sprite or a UI image");
  // These two receive the drawing in CopyDrawing, which would leave a digit unchanged if it had
  // neither kind of picture.
  for (engine::GameObject* shown : {Calender_Number_01, Calender_Number_02})
    if (!shown->sprite() && !shown->image())
      fail("calendar digit \"" + shown->path() + "\" needs a sprite or a UI image");
}

// Sets the opening's clock: Post_Start comes after 3 s, its pan waits 1 s and runs for 1 s, so
// Settle follows about 5 s after this call.
void SelectionScene::Start() {
  Item_Indication_Counter(engine());  // the run's count is made with the scene, not in a later frame
  scene().tweens().Start(Bg_Sound->object(), engine::VolumeTo(0.5f, 2));
  Piggy_Front_Pose->animator()->EnableResetPlay("Piggy Front Pose Idle_00");
  GuardedProgressionEvent(engine(), Progression::kStart, kStage);
  Invoke("Post_Start", 3);
}

// DragStrip must run on every frame, also with no finger down, because it recognises a new press
// by comparing with the frame before.
void SelectionScene::Update() {
  SceneController::Update();
  DragStrip();
}

// ---------------------------------------------------------------- the opening

float SelectionScene::OpeningPan(engine::Prefs& prefs) {
  // The result is an offset to add to the strip's present x, not a position. The first flag found
  // at 1 wins: with both the panda's and the piggy's set, the answer is kPage and the -1000 is not
  // reached.
  if (prefs.GetInt(keys::kPinguinPlayed) == 1) return -1000;
  if (prefs.GetInt(keys::kPandaPlayed) == 1) return kPage;
  if (prefs.GetInt(keys::kPiggyPlayed) == 1) return -1000;
  if (prefs.GetInt(keys::kSquirrelPlayed) == 1) return 885;
  return kPage;
}

// Gives the patient after the one whose flag is set, in the circle penguin, piggy, squirrel,
// panda, penguin. With only the piggy's flag at 1 the squirrel is due. The panda's flag needs no
// test, since after the panda comes the penguin, which is also the answer when no flag is set.
Patient SelectionScene::DuePatient(engine::Prefs& prefs) {
  if (prefs.GetInt(keys::kPinguinPlayed) == 1) return Patient::kPiggy;
  if (prefs.GetInt(keys::kPiggyPlayed) == 1) return Patient::kSquirrel;
  if (prefs.GetInt(keys::kSquirrelPlayed) == 1) return Patient::kPanda;
  return Patient::kPinguin;
}

// Returns a reference into the engine's service, so an increment by the caller outlives this scene
// object and is seen on the next visit.
int& SelectionScene::Item_Indication_Counter(engine::Engine& engine) {
  return engine.Service<SelectionRun>().item_indication_counter;
}

void SelectionScene::Post_Start() {
  // The offset is added to wherever the strip stands now, and PanStrip then clamps the sum. Settle
  // hangs on the end of this pan, so the strip cannot be dragged by touch set free here before it
  // has come to rest.
  const float offset = OpeningPan(engine().prefs());
  PanStrip(Scroller_Content->local_position.x + offset, 1, 1, [this] { Settle(); });
  LogEvent(engine(), "Game_Start");
  LogEvent(engine(), "MainMenu_Start");
  LogEvent(engine(), "Selection_Start");
}

// Opens the scene for play once the opening pan has ended. The hint calls read the run's count and
// the preferences at this moment, so a patient played since the last visit changes which hint
// appears.
void SelectionScene::Settle() {
  SetStripTouch(true);
  Invoke("Make_Scroller_Indication_False", 3);
  Item_Indication_True();
  Character_Indication_True();
  BlackImage_FadeOut->raycast_target = false;
  BlackImage_FadeOut->object().SetActive(false);
  // Every visit starts with the chimney out.
  engine().prefs().SetInt(keys::kChimniButtonPressedValue, 0);
  // The configured tween is paused before the colour is set; a tween still running could write its
  // own colour over it. Alpha 0 makes the glow invisible while the object stays active for
  // Chimni_Button to resume.
  for (engine::GameObject* log : All_Wood_Glows_Array) {
    scene().tweens().PauseConfigured(log->id());
    const engine::Color out{1, 1, 1, 0};
    if (log->sprite())
      log->sprite()->color = out;
    else
      log->image()->color = out;
  }
}

// Settle schedules this 3 s ahead, so the scroll hint goes away by itself whether or not the strip
// was touched.
void SelectionScene::Make_Scroller_Indication_False() {
  Scroller_Indication->SetActive(false);
}

// ---------------------------------------------------------------- hints

// A patient's own objects in the hall: its hint, its waiting pose and its walking pose.
SelectionScene::PatientParts SelectionScene::Parts(Patient p) const {
  switch (p) {
    case Patient::kPinguin:
      return {Pinguin_Indication, Pinguin_Front_Pose, Pinguin_Side_Pose};
    case Patient::kPiggy:
      return {Piggy_Indication, Piggy_Front_Pose, Piggy_Side_Pose};
    case Patient::kSquirrel:
      return {Squirrel_Indication, Squirrel_Front_Pose, Squirrel_Side_Pose};
    // The panda uses the return after the switch, which also gives the function a value on every
    // path. A patient added to the enum without a case of its own would get the panda's objects.
    case Patient::kPanda:
      break;
  }
  return {Panda_Indication, Panda_Front_Pose, Panda_Side_Pose};
}

// Clears the hints first, so a repeated call after the preferences have changed leaves just the
// due patient's hint lit.
void SelectionScene::Character_Indication_True() {
  Character_Indication_False();
  Parts(DuePatient(engine().prefs())).indication->SetActive(true);
}

void SelectionScene::Character_Indication_False() {
  for (Patient p : kPatients) Parts(p).indication->SetActive(false);
}

// Counts first and tests afterwards: calls one and two return early, and the third, with the count
// at 3, is the first to light anything. Calling it for another purpose would bring the hints
// forward.
void SelectionScene::Item_Indication_True() {
  int& visits = Item_Indication_Counter(engine());
  ++visits;
  if (visits < 3) return;  // the first two visits of a run show no prop hints
  // The draw really picks the prop to leave out: 0 omits the printer, 1 the calendar, and the
  // default branch the fire. Two hints are lit in each case.
  Item_Indication_Random_Counter = engine().random().Range(0, 3);
  switch (Item_Indication_Random_Counter) {
    case 0:
      Fire_Indication->SetActive(true);
      Calender_Indication->SetActive(true);
      break;
    case 1:
      Printer_Indication->SetActive(true);
      Fire_Indication->SetActive(true);
      break;
    default:
      Calender_Indication->SetActive(true);
      Printer_Indication->SetActive(true);
      break;
  }
}

// Switches off all three without asking which two were drawn, so it also does no harm before any
// hint has been shown.
void SelectionScene::Item_Indication_False() {
  Fire_Indication->SetActive(false);
  Printer_Indication->SetActive(false);
  Calender_Indication->SetActive(false);
}

// ---------------------------------------------------------------- the arrival

void SelectionScene::Piguin_Button_Func() {
  // The four patient handlers differ only in the table entry they pass; a change to the course of
  // the arrival belongs in Arrive and the steps behind it.
  Arrive(Arrival(Patient::kPinguin));
}
void SelectionScene::Panda_Button_Func() {
  Arrive(Arrival(Patient::kPanda));
}
void SelectionScene::Piggy_Button_Func() {
  Arrive(Arrival(Patient::kPiggy));
}
void SelectionScene::Squirrel_Button_Func() {
  Arrive(Arrival(Patient::kSquirrel));
}

// First stage of the arrival. The callbacks keep v by reference until the scene changes, so it
// must be an entry of the static table and never a temporary. For the penguin the stages last 1 +
// 1 + 4 + 1 s, then 3.5 s of final pan and 2.75 s of waiting, 13.25 s from press to scene change.
void SelectionScene::Arrive(const ArrivalValues& v) {
  // Touch goes off before the pan starts; a drag still under way would write the strip's x in the
  // same frames as the tween.
  SetStripTouch(false);
  Item_Indication_False();
  Character_Indication_False();
  Button_Sound->Play();
  // All four are locked, not just the pressed one, because a second press would start another
  // chain of tweens on the same giraffe and strip.
  for (engine::Button* b : {Pinguin_Button, Panda_Button, Piggy_Button, Squirrel_Button})
    b->SetInteractable(false);
  Jiraffe_Front_Pose->EnableResetPlay(kWalkingState);
  PanStrip(Scroller_Content->local_position.x - kTwoPages, v.opening_time, 0, [this, &v] { ToTheDoor(v); });
  LogEvent(engine(), v.selected_event);
}

void SelectionScene::ToTheDoor(const ArrivalValues& v) {
  // The door starts to open while the giraffe is still walking: at 0.4 s of a walk that takes 0.75
  // s or 1 s, depending on the patient.
  Invoke("Door_Open_Func", 0.4f);
  scene().tweens().Start(
      Jiraffe_Front_Pose->object(),
      engine::LocalMoveTo(kDoorSpot, v.door_walk_time).Ease(engine::Ease::kLinear).Then(*this, [this, &v] {
        ToThePatient(v);
      }));
}

// Strip, position and scale run side by side for the same walk_in_time, and only the scale tween
// carries the next stage. If their times are ever made different, Call has to hang on the longest.
void SelectionScene::ToThePatient(const ArrivalValues& v) {
  auto& tweens = scene().tweens();
  engine::GameObject& giraffe = Jiraffe_Front_Pose->object();
  const float s = v.giraffe_scale;
  PanStrip(v.strip_target, v.walk_in_time, 0, nullptr);
  tweens.Start(giraffe, engine::LocalMoveTo(v.giraffe_target, v.walk_in_time).Ease(engine::Ease::kLinear));
  tweens.Start(giraffe, engine::ScaleTo({s, s, 1}, v.walk_in_time).Then(*this, [this, &v] { Call(v); }));
}

void SelectionScene::Call(const ArrivalValues& v) {
  const float s = v.giraffe_scale;
  // Leaves the walking pose before the call state begins, so parts that the call does not animate
  // are not left in mid-stride.
  Jiraffe_Front_Pose->ResetToDefaultPose();
  Jiraffe_Front_Pose->Play(kCallState);
  Come_Sound->Play();
  // A one-second pause while the giraffe calls: the same scale once more.
  scene().tweens().Start(Jiraffe_Front_Pose->object(),
                         engine::ScaleTo({s, s, 1}, 1).Then(*this, [this, &v] { Leave(v); }));
}

// Sends patient and giraffe out together. Everything here starts at once, and the times given to
// Invoke count from this moment, not from one another.
void SelectionScene::Leave(const ArrivalValues& v) {
  auto& tweens = scene().tweens();
  engine::GameObject& giraffe = Jiraffe_Front_Pose->object();
  const float s = v.giraffe_scale;
  constexpr float far = kGiraffeFarScale;

  // Parts is asked by v.patient, so the poses always belong to the entry that drives the walk. The
  // penguin's entry is the one that leaves its front pose showing.
  if (v.hide_front_pose) Parts(v.patient).front_pose->SetActive(false);
  engine::Animator* side = Parts(v.patient).side_pose;
  // The side pose is made active before its animator is told to play, as an inactive object would
  // not show the walk.
  side->object().SetActive(true);
  side->EnableResetPlay(v.walking_state);

  giraffe.local_scale = {-s, s, 1};  // it turns to face the door
  // The target's x is negative like the starting one, so the giraffe shrinks or grows without its
  // width passing through zero and turning it round on the way.
  tweens.Start(giraffe, engine::ScaleTo({-far, far, 1}, 6));
  Jiraffe_Front_Pose->EnableResetPlay(kWalkingState);
  // ToThePatient left the giraffe at y -6; on the penguin's way out it also climbs to -4.75, while
  // for the other patients y stays as it was.
  if (v.patient == Patient::kPinguin)
    tweens.Start(giraffe, engine::LocalY(-4.75f, 6).Ease(engine::Ease::kLinear));

  // Both steps fall before the scene change, which comes 6.25 s after Leave for the penguin and
  // 7.25 s for the others. A shorter final_pan_time would have to keep that order.
  Invoke("Stop_Walking_Sound", 6);
  // A quarter of a second before the giraffe's 5 s walk ends, so the door begins to shut as it
  // goes out.
  Invoke("Door_Close_Func", 4.75f);
  tweens.Start(side->object(), engine::LocalX(v.exit_x, v.exit_time).Ease(engine::Ease::kLinear));
  tweens.Start(giraffe, engine::LocalX(kGiraffeExitX, 5).Ease(engine::Ease::kLinear).Then(*this, [this] {
    Jiraffe_Front_Pose->object().local_scale = {far, far, 1};
  }));
  // The change of scene is timed from the end of this pan: 4.5 s and then 2.75 s for the piggy.
  // PanStrip keeps the full duration even when the strip is already at its end, so the switch does
  // not come early.
  PanStrip(Scroller_Content->local_position.x - kTwoPages, v.final_pan_time, 0,
           [this, &v] { Invoke(v.switch_operation, 2.75f); });
}

// Also starts the walking sound, which no later stage stops until Stop_Walking_Sound; it is meant
// to span the walk in, the call and the walk out.
void SelectionScene::Door_Open_Func() {
  Door_Close_Sound->Play();
  Jiraffe_Walking_Sound->Play();
  Door_Animator->SetEnabled(true);
  Door_Animator->speed = 4;
  Door_Animator->Play("Door_Open");
}

void SelectionScene::Door_Close_Func() {
  Door_Close_Sound->Play();
  Door_Animator->SetEnabled(true);
  Door_Animator->speed = 4;
  // The animator was last used for opening, so its pose is reset before the closing state takes
  // over.
  Door_Animator->ResetToDefaultPose();
  Door_Animator->Play("Door_Close");
}

void SelectionScene::Stop_Walking_Sound() {
  Jiraffe_Walking_Sound->Stop();
}

void SelectionScene::Switch_Scene_Pinguin() {
  SwitchScene(Patient::kPinguin);
}
void SelectionScene::Switch_Scene_Panda() {
  SwitchScene(Patient::kPanda);
}
void SelectionScene::Switch_Scene_Piggy() {
  SwitchScene(Patient::kPiggy);
}
void SelectionScene::Switch_Scene_Squirrel() {
  SwitchScene(Patient::kSquirrel);
}

// Completes the stage that Start reported as begun; both use kStage, and the two names must stay
// equal to pair up. The scene to load depends on the preferences as well as on the patient.
void SelectionScene::SwitchScene(Patient p) {
  scene().tweens().Start(Bg_Sound->object(), engine::VolumeTo(0, 0.5f));
  GuardedProgressionEvent(engine(), Progression::kComplete, kStage);
  engine().LoadScene(SceneForChosenPatient(p, engine().prefs()));
}

// ---------------------------------------------------------------- the props

namespace {
// The drawing of one object given to another: sprites or UI images, whichever they carry.
void CopyDrawing(const engine::GameObject& from, engine::GameObject& to) {
  // Reads the image whenever there is no sprite, so the source must carry one of the two, which
  // Awake checks for the calendar's numbers. A target with both kinds gets the drawing in both.
  const std::string& art = from.sprite() ? from.sprite()->image : from.image()->image;
  if (to.sprite()) to.sprite()->image = art;
  if (to.image()) to.image()->image = art;
}
}  // namespace

// A toggle whose only state is the preference: 0 lights the fire, 1 puts it out, and any other
// value changes nothing. Settle sets it to 0 on each visit, in step with the glows it hides.
void SelectionScene::Chimni_Button() {
  Item_Indication_False();
  engine::Prefs& prefs = engine().prefs();
  const int burning = prefs.GetInt(keys::kChimniButtonPressedValue);
  if (burning == 0) {
    prefs.SetInt(keys::kChimniButtonPressedValue, 1);
    Fire_Animator_Button->object().SetActive(true);
    Fire_Animator_Button->EnableResetPlay("Fire_Animation");
    // Resumes the tweens that Settle or the last putting-out paused, addressed by each log's id.
    for (engine::GameObject* log : All_Wood_Glows_Array) scene().tweens().PlayConfigured(log->id());
    Fire_Chimni_Sound->Play();
  } else if (burning == 1) {
    prefs.SetInt(keys::kChimniButtonPressedValue, 0);
    Fire_Animator_Button->SetEnabled(false);
    Fire_Animator_Button->object().SetActive(false);
    for (engine::GameObject* log : All_Wood_Glows_Array) {
      // Paused first and cleared second, for the same reason as in Settle: the tween must not
      // colour the log again afterwards.
      scene().tweens().PauseConfigured(log->id());
      const engine::Color out{1, 1, 1, 0};
      if (log->sprite())
        log->sprite()->color = out;
      else
        log->image()->color = out;
    }
    Fire_Chimni_Sound->Stop();
  }
}

// Starts a chain of three steps linked by Invoke: 1 s of this animation, then 1.35 s of the next
// one with sound. The button stays locked for the whole 2.35 s, so two chains cannot overlap, and
// the single tooth is hidden meanwhile.
void SelectionScene::Teeth_Button_Func_01() {
  Teeth_Button->SetInteractable(false);
  Teeth_Single->SetActive(false);
  Teeth_Animator_Button->EnableResetPlay("Teeth_Animation_Jelly");
  Invoke("Teeth_Button_Func_02", 1);
}

void SelectionScene::Teeth_Button_Func_02() {
  Teeth_Animator_Button->EnableResetPlay("Teeth_Animation");
  Teeth_Sound->Play();
  Invoke("Teeth_Button_Func_03", 1.35f);
}

// Undoes what the first step changed; each thing locked or hidden there has to be restored here,
// or the prop stays dead for the rest of the visit.
void SelectionScene::Teeth_Button_Func_03() {
  Teeth_Single->SetActive(true);
  Teeth_Button->SetInteractable(true);
  Teeth_Sound->Stop();
}

// Locks its button, plays, and leaves the unlocking to a second step 1.2 s later. The laptop and
// the newspaper follow the same pattern with waits of 3.2 s and 2.6 s; a longer animation needs a
// longer wait, or the reset cuts it off.
void SelectionScene::Small_Pensil_Button() {
  PSmallPensil_Button->SetInteractable(false);
  Pencil_Box_Sound->Play();
  Small_Pensil_Animator->EnableResetPlay("Small_Pensil");
  Invoke("Small_Pensil_Button_01", 1.2f);
}

void SelectionScene::Small_Pensil_Button_01() {
  Pencil_Box_Sound->Stop();
  // The pose is reset while the animator is still enabled and only then is it switched off, so the
  // prop rests in its default pose and not in the last frame played.
  Small_Pensil_Animator->ResetToDefaultPose();
  Small_Pensil_Animator->SetEnabled(false);
  PSmallPensil_Button->SetInteractable(true);
}

void SelectionScene::Laptop_Button_Func() {
  Button_Sound->Play();
  Laptop_Button->SetInteractable(false);
  Laptop_Animator->EnableResetPlay("Laptop_Animation");
  Invoke("Laptop_Button_Func_01", 3.2f);
}

void SelectionScene::Laptop_Button_Func_01() {
  Laptop_Animator->ResetToDefaultPose();
  Laptop_Animator->SetEnabled(false);
  Laptop_Button->SetInteractable(true);
}

void SelectionScene::Newspaper_Button_Func() {
  Button_Sound->Play();
  Newspaper_Button->SetInteractable(false);
  Newspaper_Animator->EnableResetPlay("NewsPaper_Animation");
  Invoke("Newspaper_Button_Func_01", 2.6f);
}

void SelectionScene::Newspaper_Button_Func_01() {
  Newspaper_Animator->ResetToDefaultPose();
  Newspaper_Animator->SetEnabled(false);
  Newspaper_Button->SetInteractable(true);
}

// The printer: a short shake, the pages out over 1 s, a long shake while they lie there, and the pages
// back over 1.5 s after a second's wait; the button wakes when the second page is home.
void SelectionScene::Printer_Func() {
  Item_Indication_False();
  Printer_Sound->Play();
  // The homes are read afresh on each press. That works because the button is locked until the
  // pages are back; read in mid-flight, they would make a wrong place the new home.
  printer_page_01_home_ = Printer_Page_01->local_position;
  printer_page_02_home_ = Printer_Page_02->local_position;
  Printer_Button->SetInteractable(false);
  scene().tweens().Start(
      *Printer_Holder, engine::ShakeScale(0.2f, 0.1f, 2, 3, false).Then(*this, [this] { PrintPagesOut(); }));
}

// Both pages travel for 1 s to where their demo objects stand, and the second one's end starts the
// way back. The demo objects are only read for their positions.
void SelectionScene::PrintPagesOut() {
  auto& tweens = scene().tweens();
  tweens.Start(*Printer_Page_01, engine::LocalMoveTo(Printer_Page_01_Demo->local_position, 1));
  tweens.Start(
      *Printer_Page_02,
      engine::LocalMoveTo(Printer_Page_02_Demo->local_position, 1).Then(*this, [this] { PrintPagesBack(); }));
}

void SelectionScene::PrintPagesBack() {
  auto& tweens = scene().tweens();
  tweens.Start(*Printer_Holder, engine::ShakeScale(1, 0.1f, 10, 3, false));
  // The 1 s delay lets the holder's shake go by before the pages move. With the first shake and
  // the way out, the button is locked for 0.2 + 1 + 1 + 1.5 = 3.7 s.
  tweens.Start(*Printer_Page_01, engine::LocalMoveTo(printer_page_01_home_, 1.5f).Delay(1));
  tweens.Start(*Printer_Page_02,
               engine::LocalMoveTo(printer_page_02_home_, 1.5f).Delay(1).Then(*this, [this] {
                 Printer_Button->SetInteractable(true);
                 Printer_Sound->Stop();
               }));
}

// The tray squeezes and turns (it stays turned) while its pages fly up and settle; the button wakes when
// the middle page has settled.
void SelectionScene::Tray_Button_Func() {
  auto& tweens = scene().tweens();
  Tray_Button->SetInteractable(false);
  Paper_Flying_Sound->Play();
  tweens.Start(*Tray_Holder, engine::LocalRotate({0, 30, 0}, 0.25f));
  // The squeeze keeps the holder's own z scale; the tween that follows sets all three axes to 1,
  // so a holder with another resting scale would not return to it.
  tweens.Start(*Tray_Holder,
               engine::ScaleTo({0.8f, 0.9f, Tray_Holder->local_scale.z}, 0.25f).Then(*this, [this] {
                 scene().tweens().Start(*Tray_Holder, engine::ScaleTo({1, 1, 1}, 0.3f));
               }));
  tweens.Start(*Tray_Page_01, engine::LocalY(1.4f, 0.5f).Ease(engine::Ease::kOutBack));
  tweens.Start(*Tray_Page_03, engine::LocalY(1, 0.5f).Ease(engine::Ease::kOutBack));
  // The middle page rises for 0.55 s against 0.5 s for the others, so its end comes when all three
  // are up. The falling tweens then do not meet a rising one on the same page.
  tweens.Start(*Tray_Page_02, engine::LocalY(0.7f, 0.55f).Ease(engine::Ease::kOutBack).Then(*this, [this] {
    auto& t = scene().tweens();
    constexpr float kRest = 0.055f;
    t.Start(*Tray_Page_01, engine::LocalY(kRest, 1).Ease(engine::Ease::kLinear));
    t.Start(*Tray_Page_03, engine::LocalY(kRest, 1).Ease(engine::Ease::kLinear));
    t.Start(*Tray_Page_02, engine::LocalY(kRest, 0.92f).Ease(engine::Ease::kLinear).Then(*this, [this] {
      Tray_Button->SetInteractable(true);
      Paper_Flying_Sound->Stop();
    }));
  }));
}

// Starts one shuffle: the two shown digits slide out of view, and each row runs through its
// numbers in a sequence of its own. The sequences share no counter or timing, so the left and
// right digits may stop at different moments.
void SelectionScene::Calender_Func() {
  auto& tweens = scene().tweens();
  Item_Indication_False();
  Calender_Shuffle_Sound->Play();
  Calneder_BUtton->SetInteractable(false);
  Calender_Number_01_Mask->SetActive(true);
  Calender_Number_02_Mask->SetActive(true);
  tweens.Start(*Calender_Number_01, engine::LocalY(kCalendarRise, Move_Time_01));
  tweens.Start(*Calender_Number_02, engine::LocalY(kCalendarRise, Move_Time_02));
  // The last shuffle left the numbers risen and active, so they are put back to the start and
  // hidden before either sequence touches them.
  for (const auto* row : {&Calender_Number_Array_Left, &Calender_Number_Array_Right})
    for (engine::GameObject* n : *row) {
      n->local_position = {0, 0, 0};
      n->SetActive(false);
    }
  StartSequence(Calender_Number_Moving(false));
  StartSequence(Calender_Number_Moving(true));
}

// A coroutine for one digit of the calendar. The references are to members, so they hold across
// the waits as long as the scene object lives. The final draw uses indexes below kCalendarChoices,
// so a row must have at least that many numbers.
engine::Sequence SelectionScene::Calender_Number_Moving(bool right) {
  int& counter = right ? Calender_Counter_02 : Calender_Counter_01;
  const std::vector<engine::GameObject*>& row =
      right ? Calender_Number_Array_Right : Calender_Number_Array_Left;
  engine::GameObject& shown = right ? *Calender_Number_02 : *Calender_Number_01;
  const float stay = right ? Stay_Time_02 : Stay_Time_01;
  const float move = right ? Move_Time_02 : Move_Time_01;
  // Each number costs two waits, one before it appears and one while it stands still, and then
  // slides off as the next turn begins. A row of five therefore takes ten times stay.
  while (counter < static_cast<int>(row.size())) {
    co_await engine::Wait(stay);
    engine::GameObject& number = *row[static_cast<size_t>(counter)];
    number.SetActive(true);
    co_await engine::Wait(stay);
    scene().tweens().Start(number, engine::LocalY(kCalendarRise, move));
    ++counter;
  }
  // The counter is a member and keeps its value after the coroutine ends; without this the next
  // shuffle would skip the loop.
  counter = 0;
  // The first numbers of a row are the ones it may stop on, however long the row is.
  CopyDrawing(*row[static_cast<size_t>(engine().random().Range(0, kCalendarChoices))], shown);
  // Calender_Func slid this digit up by kCalendarRise; it returns at once, now with the new
  // drawing, to take the place of the row.
  shown.local_position = {0, 0, 0};
  Calneder_BUtton->SetInteractable(true);
  Calender_Shuffle_Sound->Stop();
}

// The plants, the wall pictures and the plus sign lock nothing and schedule nothing, so a quick
// second press simply begins the animation again.
void SelectionScene::Plant_Left_Button_Func() {
  Plant_Left_Button->EnableResetPlay("Plant_Animation");
}
void SelectionScene::Plant_Right_Button_Func() {
  Plant_Right_Button->EnableResetPlay("Plant_Animation");
}
void SelectionScene::Wall_Scenery_Button_01_Function() {
  Button_Sound->Play();
  Wall_Scenery_01_Button->EnableResetPlay("WallScenery_Animation");
}
void SelectionScene::Wall_Scenery_Button_02_Function() {
  Button_Sound->Play();
  Wall_Scenery_02_Button->EnableResetPlay("WallScenery_Animation");
}
void SelectionScene::Wall_Scenery_Button_03_Function() {
  Button_Sound->Play();
  Wall_Scenery_03_Button->EnableResetPlay("WallScenery_Animation");
}
void SelectionScene::PlusSign_Button_Function() {
  Button_Sound->Play();
  PlusSign_Button->EnableResetPlay("PlusSign_Animation");
}

// ---------------------------------------------------------------- the strip

float SelectionScene::ClampToStrip(float x) const {
  return std::clamp(x, Scroller_Min_X, Scroller_Max_X);
}

// A pan that would run past an end of the strip stops there, at the pan's own end, so the stages that
// follow keep their times.
void SelectionScene::PanStrip(float to, float duration, float delay, std::function<void()> then) {
  // Only the target is clamped, never the duration: if the strip's left end were at -200, the
  // squirrel's target of -250 would become -200 and still take its 2 s.
  engine::TweenDef pan = engine::LocalX(ClampToStrip(to), duration).Ease(engine::Ease::kLinear).Delay(delay);
  // ToThePatient passes nullptr, and calling an empty std::function throws, so the callback is
  // attached only when there is one.
  if (then) pan.Then(*this, std::move(then));
  scene().tweens().Start(*Scroller_Content, std::move(pan));
}

// Turning touch off also drops a drag in progress, since the images' raycast_target matters only
// when a press begins and would not stop one already held.
void SelectionScene::SetStripTouch(bool on) {
  Scroller_RayCast_Off_01->raycast_target = on;
  Scroller_RayCast_Off_02->raycast_target = on;
  if (!on) dragging_ = false;
}

// The child slides the strip with a finger pressed on its touch-catching images (not on a button). The
// strip follows the finger and stops at its ends; it holds still while the exit panel is open.
void SelectionScene::DragStrip() {
  const engine::Input& input = engine().input();
  const bool down = input.pointer_down();
  const bool pressed_now = down && !was_down_;
  // Stored before any return, so that the next frame compares with this one. A finger held down
  // while the strip is barred does not count as a new press later; it must be lifted first.
  was_down_ = down;
  if (!down || !exit_panel_bool) {
    dragging_ = false;
    return;
  }
  if (pressed_now) {
    // Only a press on the strip itself takes it along; one that began on a button or a panel never does.
    const engine::Engine::PressHit hit = engine().HitAt(input.pointer());
    if (hit.ui && !hit.button &&
        (hit.ui == &Scroller_RayCast_Off_01->object() || hit.ui == &Scroller_RayCast_Off_02->object())) {
      dragging_ = true;
      // Finger and strip are remembered together at the press, and later frames measure from this
      // pair, so the strip does not jump to the finger when it is taken.
      grab_pointer_x_ = input.pointer().x;
      grab_strip_x_ = Scroller_Content->local_position.x;
    }
  }
  if (!dragging_) return;
  // Screen pixels to the strip's local units: the canvas scale and the scale of what holds the strip.
  float px_per_unit = engine().CanvasScale(*canvas_->canvas());
  // The canvas's own scale is divided out because CanvasScale already accounts for it; what
  // remains is the scaling between canvas and holder. With a canvas scale of 2 and a holder at
  // half the canvas's scale, one unit is 2 * 0.5 = 1 pixel.
  if (engine::GameObject* holder = Scroller_Content->parent())
    px_per_unit *= holder->lossy_scale().x / canvas_->lossy_scale().x;
  // Guards the division below against a scale of zero; the negated form also turns away NaN, and a
  // negative scale, which would move the strip against the finger.
  if (!(px_per_unit > 0)) return;
  // Grabbed at strip x -300 and pointer x 500, with 2 pixels to the unit, a finger now at 560
  // gives -300 + 60 / 2 = -270. As nothing is added up from frame to frame, a finger that goes
  // past an end must come back the same way before the strip moves again.
  Scroller_Content->local_position.x =
      ClampToStrip(grab_strip_x_ + (input.pointer().x - grab_pointer_x_) / px_per_unit);
}

}  // namespace selection
