/*
 * Drives small visual effects that follow whether their object is shown. ShownBehaviour compares
 * frame numbers to notice a showing and calls OnShown, where the derived behaviours start their
 * work. The hand and frame loops keep going because each step invokes the next by operation name,
 * so the names registered in the constructors must match those in the Invoke and CancelInvoke
 * calls. Awake checks the fields before that: an unusable duration or delay raises a warning and
 * clears usable_, which keeps the loop from scheduling itself.
 */
#include "shell/shared_behaviours.h"

#include <charconv>
#include <exception>
#include <limits>

#include "engine/engine.h"
#include "engine/particles.h"
#include "engine/registry.h"
#include "engine/scene.h"
#include "engine/tween.h"
#include "shell/debug_log.h"

namespace shell {

using namespace engine;

namespace {

// The shortest text that reads back as the same float: 0.5625, 2, 1.7777778.
std::string FloatText(float v) {
  // to_chars without a precision gives the shortest form that reads back exactly, which for a
  // float fits well within 32 characters. It writes no terminator, so the string ends at res.ptr.
  char buf[32];
  auto res = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, res.ptr);
}

// A frame of a loop is its object's UI image if it has one, otherwise its sprite.
void SetFrameShown(GameObject& o, bool on) {
  if (o.image())
    o.image()->enabled = on;
  else if (o.sprite())
    o.sprite()->enabled = on;
}

}  // namespace

void RegisterSharedBehaviours(Registry& registry) {
  registry.AddBehaviour<Fading_Script>(Fading_Script::kTypeName);
  registry.AddBehaviour<Hint_Script>(Hint_Script::kTypeName);
  registry.AddBehaviour<IndicationScript>(IndicationScript::kTypeName);
  registry.AddBehaviour<OnOff_Script>(OnOff_Script::kTypeName);
  registry.AddBehaviour<Pinguin_Eye_Blinking>(Pinguin_Eye_Blinking::kTypeName);
  registry.AddBehaviour<MultiResolution_Quorvel>(MultiResolution_Quorvel::kTypeName);
}

// ---------------------------------------------------------------- shown behaviours

void ShownBehaviour::Start() {
  // An object that is inactive or switched off here leaves seen_ false, and its first Update
  // reports the first showing instead.
  if (enabled() && object().active_in_hierarchy()) Seen(true);
}

// With last_frame_ at 10, an Update in frame 11 just records 11, but one in frame 15 counts as a
// new showing and calls OnShown(false).
void ShownBehaviour::Update() {
  // Update runs every frame while the object is active (at any time scale), so a gap in the frames
  // seen means the object was hidden (or this behaviour switched off) in between.
  if (!seen_)
    Seen(true);
  else if (engine().frame() != last_frame_ + 1)
    Seen(false);
  else
    last_frame_ = engine().frame();
}

void ShownBehaviour::Seen(bool first) {
  seen_ = true;
  last_frame_ = engine().frame();
  OnShown(first);
}

// The warning goes to the trace in any case, and to the configured warn callback if there is one.
void ShownBehaviour::WarnField(const std::string& field, const std::string& problem) const {
  std::string message = type_name() + " on \"" + object().path() + "\": field \"" + field + "\": " + problem;
  engine().trace().Emit("warning", {{"message", message}});
  if (engine().config().warn) engine().config().warn(message);
}

// ---------------------------------------------------------------- Fading_Script

Fading_Script::Fading_Script() {
  RegisterOp("Do_Fade_In", [this] { Do_Fade_In(); });
  RegisterOp("Do_Fade_Out", [this] { Do_Fade_Out(); });
}

void Fading_Script::DeclareFields(Fields& f) {
  f.Bind("Fading_Items_Array", &Fading_Items_Array);
}

// Starts one tween per image with the same length, so the images fade together; the call does not
// wait for them.
void Fading_Script::Do_Fade_In() {
  for (UIImage* image : Fading_Items_Array)
    scene().tweens().Start(image->object(), ImageFade(1, kFadeSeconds));
}

void Fading_Script::Do_Fade_Out() {
  for (UIImage* image : Fading_Items_Array)
    scene().tweens().Start(image->object(), ImageFade(0, kFadeSeconds));
}

// ---------------------------------------------------------------- Hint_Script

Hint_Script::Hint_Script() {
  RegisterOp("DoStart_Tweening", [this] { DoStart_Tweening(); });
  RegisterOp("DoStop_Tweening", [this] { DoStop_Tweening(); });
}

void Hint_Script::DeclareFields(Fields& f) {
  f.Bind("Hint_Object", &Hint_Object);
  f.Optional("Mini_Task_Completion_Particles", &Mini_Task_Completion_Particles);
}

// The marker is activated before its configured tween plays; DoStop_Tweening undoes this in
// reverse, pausing the tween and then hiding the marker.
void Hint_Script::DoStart_Tweening() {
  GameObject& marker = Hint_Object->object();
  marker.SetActive(true);
  scene().tweens().PlayConfigured(marker.id());
}

void Hint_Script::DoStop_Tweening() {
  GameObject& marker = Hint_Object->object();
  scene().tweens().PauseConfigured(marker.id());
  marker.SetActive(false);
}

// ---------------------------------------------------------------- IndicationScript

IndicationScript::IndicationScript() {
  RegisterOp("Hand_01_OnOff", [this] { Hand_01_OnOff(); });
  RegisterOp("Hand_02_OnOff", [this] { Hand_02_OnOff(); });
}

void IndicationScript::DeclareFields(Fields& f) {
  f.Bind("Hand_01", &Hand_01);
  f.Bind("Hand_02", &Hand_02);
  f.Bind("duration", &duration);
}

// The negated comparison also catches a NaN, which `duration <= 0` would let through.
void IndicationScript::Awake() {
  // A switch every 0 s would never let a frame end.
  if (!(duration > 0)) {
    usable_ = false;
    WarnField("duration", "must be above 0 seconds, got " + FloatText(duration) +
                              "; the hands stay as the scene shows them");
  }
}

void IndicationScript::OnShown(bool) {
  if (!usable_) return;
  // One chain only: whatever switch was pending from an earlier showing is replaced, and the frame
  // shown now stays for a full period before the first switch.
  CancelInvoke("Hand_01_OnOff");
  CancelInvoke("Hand_02_OnOff");
  // Hand_02 counts as the current frame only when it is shown alone. With both hands on or both
  // off, Hand_01_OnOff runs first and settles the pair on Hand_02.
  const bool second_shown = Hand_02->active_self() && !Hand_01->active_self();
  Invoke(second_shown ? "Hand_02_OnOff" : "Hand_01_OnOff", duration);
}

// Hides the first hand, shows the second and schedules the opposite switch. Called as an operation
// while usable_ is false, it still switches once but schedules nothing.
void IndicationScript::Hand_01_OnOff() {
  Hand_01->SetActive(false);
  Hand_02->SetActive(true);
  if (usable_) Invoke("Hand_02_OnOff", duration);
}

void IndicationScript::Hand_02_OnOff() {
  Hand_01->SetActive(true);
  Hand_02->SetActive(false);
  if (usable_) Invoke("Hand_01_OnOff", duration);
}

// ---------------------------------------------------------------- OnOff_Script

OnOff_Script::OnOff_Script() {
  RegisterOp("Start_Animate", [this] { Start_Animate(); });
  RegisterOp("Start_Animate_IsPanda", [this] { Start_Animate_IsPanda(); });
}

void OnOff_Script::DeclareFields(Fields& f) {
  f.Bind("OnOff_Array", &OnOff_Array);
  f.Bind("OnOff_DelayTime", &OnOff_DelayTime);
  f.Bind("Is_OnOff", &Is_OnOff);
  f.Bind("counter", &counter);
}

// A delay of 0 is accepted; a negative one or a NaN stops the loop. A counter out of range only
// warns, and the loop still runs.
void OnOff_Script::Awake() {
  if (!(OnOff_DelayTime >= 0)) {
    usable_ = false;
    WarnField("OnOff_DelayTime", "cannot be negative, got " + FloatText(OnOff_DelayTime) +
                                     "; the frames stay as the scene shows them");
    return;
  }
  const int n = int(OnOff_Array.size());
  if (Is_OnOff && n > 0 && (counter < -1 || counter >= n))
    WarnField("counter", "expected -1 to " + std::to_string(n - 1) + ", got " + std::to_string(counter) +
                             "; frames outside the list show nothing until the loop comes round");
}

// Later showings start nothing: each step schedules the next, so another start could put a second
// chain on the same counter.
void OnOff_Script::OnShown(bool first) {
  if (first) Start_Animate();
}

// Both steps ask this first, so clearing Is_OnOff while the loop runs ends it at the next step,
// with the current frame left showing.
bool OnOff_Script::Runs() const {
  return usable_ && Is_OnOff && !OnOff_Array.empty();
}

void OnOff_Script::HideAll() {
  for (GameObject* o : OnOff_Array) SetFrameShown(*o, false);
}

// An index outside the list is ignored, which after HideAll leaves no frame showing.
void OnOff_Script::ShowFrame(int index) {
  if (index >= 0 && index < int(OnOff_Array.size())) SetFrameShown(*OnOff_Array[size_t(index)], true);
}

// Steps forward, adding to the counter before it shows a frame, which is why a loop begins at -1.
// With three frames it shows 0, 1 and 2, then sets the counter to 3 so that the way back begins at
// 2 again; the last frame thus stays for two delays.
void OnOff_Script::Start_Animate() {
  if (!Runs()) return;
  ++counter;
  HideAll();
  ShowFrame(counter);
  if (counter >= int(OnOff_Array.size()) - 1) {
    ++counter;  // the way back starts by showing the last frame again
    Invoke("Start_Animate_IsPanda", OnOff_DelayTime);
  } else {
    Invoke("Start_Animate", OnOff_DelayTime);
  }
}

void OnOff_Script::Start_Animate_IsPanda() {
  if (!Runs()) return;
  --counter;
  HideAll();
  ShowFrame(counter);
  if (counter > 0) {
    Invoke("Start_Animate_IsPanda", OnOff_DelayTime);
  } else {
    // Frame 0 was switched on just above and goes off again in the same call, so on the way back
    // frame 1 is the last one seen. The list then stays blank for the delay plus kRestSeconds, and
    // -1 makes the next forward step show frame 0.
    HideAll();
    counter = -1;
    Invoke("Start_Animate", OnOff_DelayTime + kRestSeconds);
  }
}

// ---------------------------------------------------------------- Pinguin_Eye_Blinking

Pinguin_Eye_Blinking::Pinguin_Eye_Blinking() {
  RegisterOp("Blinking_Start", [this] {
    // Stopping comes first so that one loop at most switches the eyes; one still waiting from an
    // earlier showing would otherwise go on beside the new one.
    scene().sequences().StopAll(this);
    StartSequence(Blinking_Start());
  });
}

void Pinguin_Eye_Blinking::DeclareFields(Fields& f) {
  f.Bind("Eye_01", &Eye_01);
  f.Bind("Eye_02", &Eye_02);
  f.Bind("Eye_03", &Eye_03);
  f.Bind("Eye_04", &Eye_04);
  f.Bind("If_Lower_Layer_Use", &If_Lower_Layer_Use);
  f.Optional("Lower_Eye", &Lower_Eye);
}

// Clearing the flag matters because SetLowerEye tests it alone before it uses the Lower_Eye
// pointer.
void Pinguin_Eye_Blinking::Awake() {
  if (If_Lower_Layer_Use && !Lower_Eye) {
    If_Lower_Layer_Use = false;
    WarnField("Lower_Eye", "needed with If_Lower_Layer_Use; the eyes blink without a lower layer");
  }
}

// Goes through the operation and not straight to the sequence, so each showing also stops the
// previous loop.
void Pinguin_Eye_Blinking::OnShown(bool) {
  CallOp("Blinking_Start");
}

// `k` counts from 1: ShowFrame(3) activates Eye_03 and deactivates the other three.
void Pinguin_Eye_Blinking::ShowFrame(int k) {
  GameObject* eyes[] = {Eye_01, Eye_02, Eye_03, Eye_04};
  for (int i = 0; i < 4; ++i) eyes[i]->SetActive(i == k - 1);
}

void Pinguin_Eye_Blinking::SetLowerEye(bool on) {
  if (If_Lower_Layer_Use) Lower_Eye->SetActive(on);
}

Sequence Pinguin_Eye_Blinking::Blinking_Start() {
  // The loop runs while its object is shown; hidden, it stops with the eyes open, and it starts again
  // from the beginning when the object is shown again.
  auto hidden = [this] { return !object().active_in_hierarchy(); };
  for (;;) {
    // The first frame is set after this wait, so on the first pass the eyes stay as they were
    // until it ends. A full blink shows 1, 2, 3, 4, 3, 2, 1 and takes kOpenWait plus six times
    // kFrameSeconds. The object can be hidden during a wait, hence the test after it.
    co_await Wait(kOpenWait);
    if (hidden()) break;
    ShowFrame(1);
    co_await Wait(kFrameSeconds);
    if (hidden()) break;
    ShowFrame(2);
    co_await Wait(kFrameSeconds);
    if (hidden()) break;
    ShowFrame(3);
    co_await Wait(kFrameSeconds);
    if (hidden()) break;
    ShowFrame(4);
    SetLowerEye(true);
    co_await Wait(kFrameSeconds);
    // Switched off before the hidden test, so leaving the loop here cannot leave the lower eye on.
    SetLowerEye(false);
    if (hidden()) break;
    ShowFrame(3);
    co_await Wait(kFrameSeconds);
    if (hidden()) break;
    ShowFrame(2);
    co_await Wait(kFrameSeconds);
    // Needs no hidden test first, as this is also the frame the loop ends on; the test after the
    // next kOpenWait catches a hidden object.
    ShowFrame(1);
  }
  ShowFrame(1);
}

// ---------------------------------------------------------------- MultiResolution_Quorvel

void MultiResolution_Quorvel::DeclareFields(Fields& f) {
  f.Bind("Objects_To_ReScale_Array", &Objects_To_ReScale_Array);
}

void MultiResolution_Quorvel::OnShown(bool first) {
  // The screen is measured at the first showing alone, so a later change of its size does not
  // rescale the objects.
  if (!first) return;
  const Platform::Size size = engine().platform().screen_size();
  // A screen without a width has no aspect; the value is then not a number and changes nothing.
  const float aspect =
      size.width > 0 ? float(size.height) / float(size.width) : std::numeric_limits<float>::quiet_NaN();
  // Height over width: a 1920 by 1080 screen logs 0.5625 and a 1080 by 1920 one 1.7777778.
  DebugLog(engine(), "Aspect Ratio is = " + FloatText(aspect));
  try {
    // A comparison with NaN is false, so a screen without a width skips the loop. The scale is
    // assigned, not multiplied, and replaces whatever the scene had set.
    if (aspect <= kTallestAspect) {
      for (GameObject* o : Objects_To_ReScale_Array) o->local_scale = {kCorrectedScale, kCorrectedScale, 1};
    }
  } catch (const std::exception& e) {
    DebugLog(engine(), e.what());
  }
}

}  // namespace shell
