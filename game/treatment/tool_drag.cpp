/*
 * Moves scene objects under one finger, in a plain form (DragScript) and as a tool that lives in a
 * holder slot (ToolDrag). A press stores the gap between object and finger, each drag adds that
 * gap to the finger's world point, and letting go shrinks the object again. ToolDrag reads its
 * behaviour from a table of kinds: Awake must pick the kind before a press, a hint or a sound
 * looks it up. From press to ReturnStep is_Draging stays false, which lets drag and release
 * through and refuses a second pick-up.
 */
#include "treatment/tool_drag.h"

#include <string>

#include "engine/animator.h"
#include "engine/audio.h"
#include "engine/components.h"
#include "engine/engine.h"
#include "engine/object.h"
#include "engine/particles.h"
#include "engine/scene.h"
#include "engine/scene_file.h"
#include "engine/tween.h"
#include "shell/shared_behaviours.h"

namespace treatment {

using engine::Vec2;
using engine::Vec3;

// Keeps the object from jumping to the finger when gripped. With the object at x 2 and the grip
// point at x 5 the offset is -3; when the finger reaches x 6, FollowFinger puts the object at x 3.
engine::Vec3 GripOffset(engine::Behaviour& b, Vec2 screen, float depth) {
  Vec3 world = b.engine().ScreenToWorld(screen, depth);
  Vec3 at = b.object().position();
  return {at.x - world.x, at.y - world.y, at.z - world.z};
}

// The offset's z is ignored, so a dragged object ends on the z 0 plane whatever its depth was
// before.
void FollowFinger(engine::Behaviour& b, Vec3 offset, float depth) {
  Vec3 world = b.engine().ScreenToWorld(b.engine().input().pointer(), depth);
  b.object().SetPosition({world.x + offset.x, world.y + offset.y, 0});
}

namespace {
void StopIfSet(engine::SoundSource* s) {
  if (s) s->Stop();
}
}  // namespace

// ---------------------------------------------------------------- DragScript

void DragScript::DeclareFields(engine::Fields& f) {
  f.Optional("press_sound", &press_sound);
  f.Bind("screenPoint", &screenPoint);
  f.Optional("ps", &ps);
  f.Optional("spot", &spot);
  f.Bind("DragScale", &DragScale);
  f.Bind("DropScale", &DropScale);
}

void DragScript::OnPointerDown() {
  if (press_sound) press_sound->Play();
  scene().tweens().Start(object(), engine::ScaleTo(DragScale, 0.5f));
  Vec2 p = engine().input().pointer();
  offset = GripOffset(*this, {p.x, p.y + 3}, 0);  // 3 px lower on the screen
  ActionDownEvent.Raise();
}

void DragScript::OnPointerDrag() {
  FollowFinger(*this, offset, screenPoint.z);
  ActionMoveEvent.Raise();
}

void DragScript::OnPointerUp() {
  if (press_sound) press_sound->Stop();
  scene().tweens().Start(object(), engine::ScaleTo(DropScale, 0.5f));
  if (ps) {
    ps->Stop();
    // Earlier tweens of the spot are dropped first, as two fades would write the same alpha.
    if (spot) {
      scene().tweens().KillAll(spot->object().id());
      scene().tweens().Start(spot->object(), engine::SpriteFade(0, 0.1f));
    }
  }
  engine().platform().SetCursorVisible(true);
  ActionUpEvent.Raise();
}

// ---------------------------------------------------------------- ToolDrag

ToolDrag::ToolDrag(const ToolDragMember& member)
    : member_(member), lists_(member.kinds.size()), kind_(&member.kinds.front()) {
  // The member is kept by reference and kind_ points into its table, so it must outlive the tool
  // and hold at least one kind.
  receives_pointer = true;
  // The name must match the one given to InvokeRepeating and CancelInvoke below.
  RegisterOp("Show_Indication", [this] { Show_Indication(); });
}

void ToolDrag::DeclareFields(engine::Fields& f) {
  f.Bind("screenPoint", &screenPoint);
  f.Bind("DragScale", &DragScale);
  f.Bind("DropScale", &DropScale);
  // Binds the flag and lists of every kind, not just the active one, because the kind is not known
  // until Awake has read the flags.
  for (size_t i = 0; i < member_.kinds.size(); ++i) {
    const DragKind& k = member_.kinds[i];
    f.Bind(k.flag, &lists_[i].flag);
    if (k.sprites) f.Optional(k.sprites, &lists_[i].sprites);
    if (k.teeth) f.Optional(k.teeth, &lists_[i].teeth);
  }
  f.Bind("Use_Moving_Indication", &Use_Moving_Indication);
  f.Bind("Indication_Ending_Position", &Indication_Ending_Position);
  f.Optional("Indication_Object", &Indication_Object);
  f.Optional("Indication_Object_Array", &Indication_Object_Array);
}

// A tool has one kind: the first flag set, in the member's order. Each kind needs its own parts; a tool
// without them is a broken scene file, named here.
void ToolDrag::Awake() {
  auto fail = [this](const std::string& what) {
    throw engine::SceneFileError("scene \"" + scene().name() + "\": object \"" + object().path() +
                                 "\": " + type_name() + ": " + what);
  };
  auto need = [&](bool present, const char* field) {
    if (!present) fail(std::string("field \"") + field + "\" is needed by this kind of tool");
  };
  kind_ = nullptr;
  for (size_t i = 0; i < member_.kinds.size() && !kind_; ++i) {
    // Pointer and index are set together, since lists_ runs parallel to the member's kinds. With
    // the second and third flags set, the second wins and the index is 1.
    if (lists_[i].flag) kind_ = &member_.kinds[i], kind_index_ = i;
  }
  if (!kind_) {
    std::string flags;
    // Joins the flag names for the message: three flags A, B and C read "A, B or C".
    for (size_t i = 0; i < member_.kinds.size(); ++i)
      flags += std::string(i == 0                          ? ""
                           : i + 1 == member_.kinds.size() ? " or "
                                                           : ", ") +
               member_.kinds[i].flag;
    fail("no kind flag is set (" + flags + ")");
  }
  // Only parts declared through Part() can be found here; a needed name that no subclass declared
  // counts as absent and stops the scene.
  for (const char* name : kind_->needs) {
    bool present = false;
    for (const NamedPart& p : parts_)
      if (std::string(p.name) == name) present = p.present();
    need(present, name);
  }
  if (Use_Moving_Indication) need(Indication_Object != nullptr, "Indication_Object");
  // Checked once here because the release and return steps use the collider without testing it.
  if (!object().collider()) fail("the tool needs a collider to be picked up by");
}

void ToolDrag::Start() {
  engine().platform().SetMultiTouch(false);
  if (Use_Moving_Indication) InvokeRepeating("Show_Indication", 1, 5);
}

// Without a controller (a tool in a scene without its patient's) the sounds are missing.
engine::SoundSource* ToolDrag::ControllerSound(engine::SoundSource* TreatmentController::*field) const {
  const TreatmentController* c = controller();
  return c ? c->*field : nullptr;
}

// A kind without a teeth field has an empty list, so showing and hiding hints then does nothing.
const std::vector<shell::Hint_Script*>& ToolDrag::teeth() const {
  return lists_[kind_index_].teeth;
}

void ToolDrag::PlayWorkingSound() {
  treatment::PlayWorkingSound(ControllerSound(kind_->working_sound));
}

void ToolDrag::SetOrder(int order) {
  for (engine::Sprite* s : lists_[kind_index_].sprites) s->sorting_order = order;
}

// Every tooth not yet finished shows its marker, also one whose layer has gone on the last touch and
// that waits for the touch that finishes it: the child sees where one more is needed.
void ToolDrag::ShowHints() {
  for (shell::Hint_Script* tooth : teeth()) {
    if (tooth->object().tag() != "Untagged")
      tooth->DoStart_Tweening();
    else
      tooth->DoStop_Tweening();
  }
}

void ToolDrag::HideHints() {
  for (shell::Hint_Script* tooth : teeth()) tooth->DoStop_Tweening();
}

void ToolDrag::OnPointerDown() {
  // A tool in a scene without its patient's controller cannot be picked up.
  if (!is_Draging || !controller()) return;
  is_Draging = false;
  TreatmentController* c = controller();
  auto& tweens = scene().tweens();
  // Must come before the grip offset is taken: a slide still running would move the tool away from
  // the position the offset was measured from.
  if (member_.press_kills_tweens) tweens.KillAll(object().id());
  c->Tap_Sound->Play();
  if (Use_Moving_Indication) {
    CancelInvoke("Show_Indication");
    for (auto field : member_.voice_overs) StopIfSet(c->*field);
    // The hand stops where it is: its glide and fades of this cycle are dropped with it.
    tweens.KillAll(Indication_Object->id());
    for (engine::Sprite* s : Indication_Object_Array) tweens.KillAll(s->object().id());
    Indication_Object->SetActive(false);
    Indication_Object->local_position = {0, 0, 0};
  }
  Vec2 p = engine().input().pointer();
  // Measuring from a point left of and below the finger makes the offset larger to the right and
  // upwards, so the tool rides clear of the fingertip and stays visible.
  offset = GripOffset(*this, {p.x - 20, p.y + 40}, screenPoint.z);  // 20 px left, 40 px down
  kind_->press(*this);
  if (kind_->held_order) SetOrder(*kind_->held_order);
  ShowHints();
  tweens.Start(object(), engine::ScaleTo(DragScale, 0.3f));
  ActionDownEvent.Raise();
}

void ToolDrag::OnPointerDrag() {
  if (is_Draging) return;
  FollowFinger(*this, offset, screenPoint.z);
  ActionMoveEvent.Raise();
}

void ToolDrag::OnPointerUp() {
  // is_Draging is still true here when the press was refused, and such a tool must not slide or
  // lose its collider.
  if (is_Draging) return;  // the press did not pick it up
  auto& tweens = scene().tweens();
  tweens.Start(object(), engine::ScaleTo(DropScale, 0.5f));
  engine().platform().SetCursorVisible(true);
  // Off until ReturnStep, so no new press can land on the tool during its 0.5 s slide.
  object().collider()->enabled = false;
  is_Draging = false;
  tweens.Start(object(), engine::LocalMoveTo({0, 0, 0}, 0.5f).Then(*this, [this] { ReturnStep(); }));
  ActionUpEvent.Raise();
}

// Runs when the slide home has ended, so the tool keeps its working look, sound and tooth markers
// until it is back in its slot.
void ToolDrag::ReturnStep() {
  StopIfSet(ControllerSound(kind_->working_sound));
  kind_->back(*this);
  // Applies also to a kind without a held order, whose sprites rest at 300 too after the first
  // use.
  SetOrder(kRestingOrder);
  HideHints();
  is_Draging = true;
  object().collider()->enabled = true;
  // Restarts the cycle that the press cancelled; the hand next appears 1 s after the return.
  if (Use_Moving_Indication) InvokeRepeating("Show_Indication", 1, 5);
}

// One cycle lasts 2.5 s: fade-in from 0 to 0.2 s, glide from 0.75 to 1.95 s, fade-out from 2.2 to
// 2.5 s. That leaves the hand hidden before the next cycle at 5 s.
void ToolDrag::Show_Indication() {
  if (!controller()) return;
  auto& tweens = scene().tweens();
  Indication_Object->local_position = {0, 0, 0};
  Indication_Object->SetActive(true);
  for (engine::Sprite* s : Indication_Object_Array) tweens.Start(s->object(), engine::SpriteFade(1, 0.2f));
  tweens.Start(*Indication_Object,
               engine::LocalMoveTo(Indication_Ending_Position, 1.2f).Delay(0.75f).Then(*this, [this] {
                 for (engine::Sprite* s : Indication_Object_Array) {
                   // The hand jumps back only once faded out, so the jump is not seen. Each
                   // sprite's fade repeats the reset, which changes nothing after the first.
                   scene().tweens().Start(s->object(),
                                          engine::SpriteFade(0, 0.3f).Delay(0.25f).Then(*this, [this] {
                                            Indication_Object->local_position = {0, 0, 0};
                                          }));
                 }
               }));
  if (engine::SoundSource* vo = ControllerSound(kind_->voice_over)) vo->Play();
}

void PressWorkingSoundOnly(ToolDrag& drag) {
  drag.PlayWorkingSound();
}

void NothingToUndo(ToolDrag&) {}

// Either part may be null and is then skipped; the working sound starts regardless.
void PressAnimated(ToolDrag& drag, engine::Animator* animator, engine::ParticleEmitter* particles) {
  if (animator) animator->SetEnabled(true);
  if (particles && !particles->IsPlaying()) particles->Play();
  drag.PlayWorkingSound();
}

void AnimatedBack(engine::Animator* animator, engine::ParticleEmitter* particles) {
  AnimatorOffAndReset(animator);
  if (particles) particles->Stop();
}

void AnimatorOffAndReset(engine::Animator* animator) {
  if (!animator) return;
  // Disabled before the reset, so the running animation cannot write over the default pose.
  animator->SetEnabled(false);
  animator->ResetToDefaultPose();
}

}  // namespace treatment
