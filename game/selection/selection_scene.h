#pragma once
// The clinic selection scene: the long clinic strip pans to the patient due next and points at it; the
// child taps a patient; the giraffe walks out of its corner to the door, fetches the patient and leads it
// into the treatment room while the strip pans along; then the patient's intro or treatment scene loads.

#include <functional>
#include <vector>

#include "engine/math.h"
#include "engine/timeline.h"
#include "shell/scene_controller.h"

namespace engine {
class Animator;
class Button;
class Engine;
class Prefs;
struct UIImage;
}  // namespace engine

namespace selection {

/// The values of one patient's arrival, from the button press to the scene switch.
struct ArrivalValues {
  shell::Patient patient;
  const char* button_operation;  ///< "Piggy_Button_Func"
  const char* selected_event;    ///< "Selection_Piggy_Selected"
  float opening_time;            ///< the first pan, towards the door
  float door_walk_time;          ///< the giraffe to the door
  float strip_target;            ///< where the strip pans while the giraffe walks to the patient
  engine::Vec3 giraffe_target;
  float walk_in_time;
  float giraffe_scale;   ///< s: the giraffe's size beside the patient
  bool hide_front_pose;  ///< the waiting pose is switched off when the patient walks
  const char* walking_state;
  float exit_x, exit_time;  ///< where and how fast the patient walks off
  float final_pan_time;
  const char* switch_operation;  ///< "Switch_Scene_Piggy"
};
const ArrivalValues& Arrival(shell::Patient p);

class SelectionScene : public shell::SceneController {
 public:
  static constexpr const char* kTypeName = "SelectionScene";
  /// One page of the strip, in its local units; each choice pans by two pages, twice.
  static constexpr float kPage = 1428;
  /// Where the giraffe waits for the patient at the door, and how far it walks off.
  static constexpr engine::Vec3 kDoorSpot{17, -5, 0};
  static constexpr float kGiraffeExitX = 25;
  static constexpr float kGiraffeFarScale = 0.65f;

  SelectionScene();
  void DeclareFields(engine::Fields& f) override;
  void Awake() override;
  void Start() override;
  /// The back key, then the strip's drag.
  void Update() override;

  /// 3 s after the start: the opening pan to the patient due next, and the start events.
  void Post_Start();
  void Make_Scroller_Indication_False();
  /// Shows the hint over the patient that follows the one treated last (nobody yet: the Pinguin).
  void Character_Indication_True();
  void Character_Indication_False();
  /// Counts this visit; from the third of the run on, shows two of the three prop hints at random.
  void Item_Indication_True();
  void Item_Indication_False();

  void Piguin_Button_Func();
  void Panda_Button_Func();
  void Piggy_Button_Func();
  void Squirrel_Button_Func();

  void Door_Open_Func();
  void Door_Close_Func();
  void Stop_Walking_Sound();

  void Switch_Scene_Pinguin();
  void Switch_Scene_Panda();
  void Switch_Scene_Piggy();
  void Switch_Scene_Squirrel();

  // ---- the hall's props: each runs from the button of its prop ----
  /// The chimney lights or goes out by its stored value (0 out, 1 burning; any other changes nothing).
  void Chimni_Button();
  /// The tooth: a jelly wobble, 1 s later its own dance with its sound, 1.35 s later back to rest.
  void Teeth_Button_Func_01();
  void Teeth_Button_Func_02();
  void Teeth_Button_Func_03();
  /// The pencils jump in their box for 1.2 s.
  void Small_Pensil_Button();
  void Small_Pensil_Button_01();
  /// The laptop plays for 3.2 s.
  void Laptop_Button_Func();
  void Laptop_Button_Func_01();
  /// The newspaper plays for 2.6 s.
  void Newspaper_Button_Func();
  void Newspaper_Button_Func_01();
  /// The printer shakes, prints its two pages, shakes while they lie out and draws them back in.
  void Printer_Func();
  /// The tray squeezes and its pages fly up and settle; the tray stays turned.
  void Tray_Button_Func();
  /// The calendar's two digits shuffle through their numbers, one every 0.1 s, and stop on a random one.
  void Calender_Func();
  void Plant_Left_Button_Func();
  void Plant_Right_Button_Func();
  void Wall_Scenery_Button_01_Function();
  void Wall_Scenery_Button_02_Function();
  void Wall_Scenery_Button_03_Function();
  void PlusSign_Button_Function();

  /// How long a calendar digit shows before it rises, and how long it rises.
  static constexpr float kCalendarStay = 0.05f;
  static constexpr float kCalendarMove = 0.12f;
  /// How high the calendar's digits rise out of view, in their holders' units.
  static constexpr float kCalendarRise = 0.8f;
  /// The calendar stops on one of the first this many numbers of each row.
  static constexpr int kCalendarChoices = 18;

  /// The opening pan for the played flags: the first flag at 1 in the order Pinguin, Panda, Piggy,
  /// Squirrel decides; none gives +1428.
  static float OpeningPan(engine::Prefs& prefs);
  /// The patient the hint points at: the one after the patient treated last.
  static shell::Patient DuePatient(engine::Prefs& prefs);
  /// Settled visits of the scene in this run (0 when the game starts; not stored).
  static int& Item_Indication_Counter(engine::Engine& engine);

  /// The last random pick of the prop hints: 0 fire and calendar, 1 printer and fire, 2 calendar and
  /// printer.
  int Item_Indication_Random_Counter = 0;

  // ---- the scene's objects ----
  engine::GameObject* Scroller_Content = nullptr;
  engine::UIImage* Scroller_RayCast_Off_01 = nullptr;
  engine::UIImage* Scroller_RayCast_Off_02 = nullptr;
  engine::UIImage* BlackImage_FadeOut = nullptr;
  engine::GameObject* Scroller_Indication = nullptr;
  engine::GameObject* Pinguin_Indication = nullptr;
  engine::GameObject* Panda_Indication = nullptr;
  engine::GameObject* Piggy_Indication = nullptr;
  engine::GameObject* Squirrel_Indication = nullptr;
  engine::GameObject* Fire_Indication = nullptr;
  engine::GameObject* Printer_Indication = nullptr;
  engine::GameObject* Calender_Indication = nullptr;
  engine::Animator* Jiraffe_Front_Pose = nullptr;
  engine::Animator* Door_Animator = nullptr;
  engine::Button* Panda_Button = nullptr;
  engine::Button* Piggy_Button = nullptr;
  engine::Button* Pinguin_Button = nullptr;
  engine::Button* Squirrel_Button = nullptr;
  engine::GameObject* Panda_Front_Pose = nullptr;
  engine::GameObject* Piggy_Front_Pose = nullptr;
  engine::GameObject* Pinguin_Front_Pose = nullptr;
  engine::GameObject* Squirrel_Front_Pose = nullptr;
  engine::Animator* Panda_Side_Pose = nullptr;
  engine::Animator* Piggy_Side_Pose = nullptr;
  engine::Animator* Pinguin_Side_Pose = nullptr;
  engine::Animator* Squirrel_Side_Pose = nullptr;
  std::vector<engine::GameObject*> All_Wood_Glows_Array;
  engine::SoundSource* Door_Close_Sound = nullptr;
  engine::SoundSource* Jiraffe_Walking_Sound = nullptr;
  engine::SoundSource* Come_Sound = nullptr;

  // ---- the props ----
  engine::Animator* Fire_Animator_Button = nullptr;
  engine::SoundSource* Fire_Chimni_Sound = nullptr;
  engine::Button* Teeth_Button = nullptr;
  engine::GameObject* Teeth_Single = nullptr;
  engine::Animator* Teeth_Animator_Button = nullptr;
  engine::SoundSource* Teeth_Sound = nullptr;
  engine::Button* PSmallPensil_Button = nullptr;
  engine::Animator* Small_Pensil_Animator = nullptr;
  engine::SoundSource* Pencil_Box_Sound = nullptr;
  engine::Button* Laptop_Button = nullptr;
  engine::Animator* Laptop_Animator = nullptr;
  engine::Button* Newspaper_Button = nullptr;
  engine::Animator* Newspaper_Animator = nullptr;
  engine::Button* Printer_Button = nullptr;
  engine::GameObject* Printer_Holder = nullptr;
  engine::GameObject* Printer_Page_01 = nullptr;
  engine::GameObject* Printer_Page_02 = nullptr;
  engine::GameObject* Printer_Page_01_Demo = nullptr;  ///< where page 1 lies printed
  engine::GameObject* Printer_Page_02_Demo = nullptr;
  engine::SoundSource* Printer_Sound = nullptr;
  engine::Button* Tray_Button = nullptr;
  engine::GameObject* Tray_Holder = nullptr;
  engine::GameObject* Tray_Page_01 = nullptr;
  engine::GameObject* Tray_Page_02 = nullptr;
  engine::GameObject* Tray_Page_03 = nullptr;
  engine::SoundSource* Paper_Flying_Sound = nullptr;
  engine::Button* Calneder_BUtton = nullptr;
  engine::GameObject* Calender_Number_01 = nullptr;  ///< the shown left digit
  engine::GameObject* Calender_Number_02 = nullptr;  ///< the shown right digit
  engine::GameObject* Calender_Number_01_Mask = nullptr;
  engine::GameObject* Calender_Number_02_Mask = nullptr;
  std::vector<engine::GameObject*> Calender_Number_Array_Left;
  std::vector<engine::GameObject*> Calender_Number_Array_Right;
  engine::SoundSource* Calender_Shuffle_Sound = nullptr;
  engine::Animator* Plant_Left_Button = nullptr;
  engine::Animator* Plant_Right_Button = nullptr;
  engine::Animator* Wall_Scenery_01_Button = nullptr;
  engine::Animator* Wall_Scenery_02_Button = nullptr;
  engine::Animator* Wall_Scenery_03_Button = nullptr;
  engine::Animator* PlusSign_Button = nullptr;

  float Move_Time_01 = kCalendarMove;
  float Stay_Time_01 = kCalendarStay;
  float Move_Time_02 = kCalendarMove;
  float Stay_Time_02 = kCalendarStay;
  /// How far each calendar row has shuffled; back to 0 when the shuffle ends.
  int Calender_Counter_01 = 0;
  int Calender_Counter_02 = 0;
  /// The strip's ends: no pan or drag takes its local x beyond them.
  float Scroller_Min_X = -1e9f;
  float Scroller_Max_X = 1e9f;

 private:
  /// End of the opening pan: the strip opens to touch, the hints show, the cover goes, the chimney is out.
  void Settle();
  /// The staged arrival of a chosen patient; each stage starts when a tween of the one before ends.
  void Arrive(const ArrivalValues& v);
  void ToTheDoor(const ArrivalValues& v);
  void ToThePatient(const ArrivalValues& v);
  void Call(const ArrivalValues& v);
  void Leave(const ArrivalValues& v);
  void SwitchScene(shell::Patient p);
  /// Tweens the strip's local x linearly towards `to`, stopped at the strip's ends.
  void PanStrip(float to, float duration, float delay, std::function<void()> then);
  float ClampToStrip(float x) const;
  void SetStripTouch(bool on);
  void DragStrip();
  struct PatientParts {
    engine::GameObject* indication;
    engine::GameObject* front_pose;
    engine::Animator* side_pose;
  };
  PatientParts Parts(shell::Patient p) const;
  /// One calendar row shuffling: each number shows, then rises out of view, until the row ends on a
  /// random one of its first numbers. `right` picks the right digit's row, counter and times.
  engine::Sequence Calender_Number_Moving(bool right);
  void PrintPagesOut();
  void PrintPagesBack();

  engine::Vec3 printer_page_01_home_;
  engine::Vec3 printer_page_02_home_;

  engine::GameObject* canvas_ = nullptr;
  bool was_down_ = false;
  bool dragging_ = false;
  float grab_pointer_x_ = 0;
  float grab_strip_x_ = 0;
};

}  // namespace selection
