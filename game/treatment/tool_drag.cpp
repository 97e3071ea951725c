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
#include "treatment/gameplay_panda.h"
#include "treatment/gameplay_pinguin.h"

namespace treatment {

using engine::Vec2;
using engine::Vec3;

engine::Vec3 GripOffset(engine::Behaviour& b, Vec2 screen, float depth) {
  Vec3 world = b.engine().ScreenToWorld(screen, depth);
  Vec3 at = b.object().position();
  return {at.x - world.x, at.y - world.y, at.z - world.z};
}

void FollowFinger(engine::Behaviour& b, Vec3 offset, float depth) {
  Vec3 world = b.engine().ScreenToWorld(b.engine().input().pointer(), depth);
  b.object().SetPosition({world.x + offset.x, world.y + offset.y, 0});
}

namespace {
void PlayUnlessPlaying(engine::SoundSource* s) {
  if (s && !s->IsPlaying()) s->Play();
}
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
    if (spot) {
      scene().tweens().KillAll(spot->object().id());
      scene().tweens().Start(spot->object(), engine::SpriteFade(0, 0.1f));
    }
  }
  engine().platform().SetCursorVisible(true);
  ActionUpEvent.Raise();
}

// ---------------------------------------------------------------- ToolDrag

ToolDrag::ToolDrag(ToolDragMember member) : member_(member) {
  receives_pointer = true;
  RegisterOp("Show_Indication", [this] { Show_Indication(); });
}

void ToolDrag::DeclareFields(engine::Fields& f) {
  f.Bind("screenPoint", &screenPoint);
  f.Bind("DragScale", &DragScale);
  f.Bind("DropScale", &DropScale);
  f.Bind("PS_Tool_Tip_Bool", &PS_Tool_Tip_Bool);
  f.Optional("PS_Tool_Tip_SortOrder_Array", &PS_Tool_Tip_SortOrder_Array);
  f.Optional("PS_ToolTip_HintObject", &PS_ToolTip_HintObject);
  f.Bind("RS_Stain_Remover_Bool", &RS_Stain_Remover_Bool);
  f.Optional("RS_Stain_Remover_Parent", &RS_Stain_Remover_Parent);
  f.Optional("RS_Stain_Remover_SortOrder_Array", &RS_Stain_Remover_SortOrder_Array);
  f.Optional("RS_StainRemover_HintObject", &RS_StainRemover_HintObject);
  f.Optional("RS_StainRemover_Animator", &RS_StainRemover_Animator);
  f.Bind("ToothPaste_Bool", &ToothPaste_Bool);
  f.Optional("ToothPaste_Parent", &ToothPaste_Parent);
  f.Optional("ToothPaste_Child", &ToothPaste_Child);
  f.Optional("ToothPaste_SortOrder_Array", &ToothPaste_SortOrder_Array);
  f.Optional("ToothPaste_HintObject", &ToothPaste_HintObject);
  f.Bind("Laser_Bool", &Laser_Bool);
  f.Optional("Laser_Light", &Laser_Light);
  f.Optional("Laser_Beam_On", &Laser_Beam_On);
  f.Optional("Laser_SortOrder_Array", &Laser_SortOrder_Array);
  f.Optional("Laser_HintObject", &Laser_HintObject);
  f.Bind("Use_Moving_Indication", &Use_Moving_Indication);
  f.Bind("Indication_Ending_Position", &Indication_Ending_Position);
  f.Optional("Indication_Object", &Indication_Object);
  f.Optional("Indication_Object_Array", &Indication_Object_Array);
}

// A tool has one kind: the first flag set, in the order tool tip, stain remover, toothpaste, laser. Each
// kind needs its own parts; a tool without them is a broken scene file, named here.
void ToolDrag::Awake() {
  auto fail = [this](const std::string& what) {
    throw engine::SceneFileError("scene \"" + scene().name() + "\": object \"" + object().path() +
                                 "\": " + type_name() + ": " + what);
  };
  auto need = [&](const void* part, const char* field) {
    if (!part) fail(std::string("field \"") + field + "\" is needed by this kind of tool");
  };
  if (PS_Tool_Tip_Bool) {
    kind_ = Kind::kToolTip;
  } else if (RS_Stain_Remover_Bool) {
    kind_ = Kind::kStainRemover;
    need(RS_Stain_Remover_Parent, "RS_Stain_Remover_Parent");
    need(RS_StainRemover_Animator, "RS_StainRemover_Animator");
  } else if (ToothPaste_Bool) {
    kind_ = Kind::kToothPaste;
    need(ToothPaste_Parent, "ToothPaste_Parent");
    need(ToothPaste_Child, "ToothPaste_Child");
  } else if (Laser_Bool) {
    kind_ = Kind::kLaser;
    need(Laser_Light, "Laser_Light");
    need(Laser_Beam_On, "Laser_Beam_On");
  } else {
    fail("no kind flag is set (PS_Tool_Tip_Bool, RS_Stain_Remover_Bool, ToothPaste_Bool or Laser_Bool)");
  }
  if (Use_Moving_Indication) need(Indication_Object, "Indication_Object");
  if (!object().collider()) fail("the tool needs a collider to be picked up by");
}

void ToolDrag::Start() {
  engine().platform().SetMultiTouch(false);
  if (Use_Moving_Indication) InvokeRepeating("Show_Indication", 1, 5);
}

// What belongs to the tool's kind: its sprites, its teeth, and the controller's working sound and
// voice-over for it.
// Without a controller (a tool in a scene without its patient's) the sounds are missing.
ToolDrag::KindParts ToolDrag::Parts() const {
  const TreatmentController* c = controller();
  auto sound = [c](engine::SoundSource* TreatmentController::*field) { return c ? c->*field : nullptr; };
  switch (kind_) {
    case Kind::kToolTip:
      return {PS_Tool_Tip_SortOrder_Array, PS_ToolTip_HintObject,
              sound(&TreatmentController::Cavity_Tool_Sound), sound(&TreatmentController::Tweezer_VoiceOver)};
    case Kind::kStainRemover:
      return {RS_Stain_Remover_SortOrder_Array, RS_StainRemover_HintObject,
              sound(&TreatmentController::Cavity_Tool_Sound),
              sound(&TreatmentController::StainRemover_VoiceOver)};
    case Kind::kToothPaste:
      return {ToothPaste_SortOrder_Array, ToothPaste_HintObject,
              sound(&TreatmentController::ToothBrush_Sound),
              sound(&TreatmentController::ToothBrush_VoiceOver)};
    case Kind::kLaser:
      break;
  }
  return {Laser_SortOrder_Array, Laser_HintObject, sound(&TreatmentController::Laser_Apply_Sound),
          sound(&TreatmentController::Laser_VoiceOver)};
}

const std::vector<shell::Hint_Script*>& ToolDrag::teeth() const {
  return Parts().teeth;
}

void ToolDrag::SetOrder(int order) {
  for (engine::Sprite* s : Parts().sprites) s->sorting_order = order;
}

// Only teeth still to be worked on show a marker: the laser's above alpha 0.98, the others' above 0.
void ToolDrag::ShowHints() {
  const float threshold = kind_ == Kind::kLaser ? 0.98f : 0.0f;
  for (shell::Hint_Script* tooth : teeth()) {
    if (tooth->object().sprite()->color.a > threshold)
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
  tweens.KillAll(object().id());
  c->Tap_Sound->Play();
  if (Use_Moving_Indication) {
    CancelInvoke("Show_Indication");
    for (engine::SoundSource* vo :
         {c->Tweezer_VoiceOver, c->StainRemover_VoiceOver, c->ToothBrush_VoiceOver, c->Laser_VoiceOver})
      StopIfSet(vo);
    // The hand stops where it is: its glide and fades of this cycle are dropped with it.
    tweens.KillAll(Indication_Object->id());
    for (engine::Sprite* s : Indication_Object_Array) tweens.KillAll(s->object().id());
    Indication_Object->SetActive(false);
    Indication_Object->local_position = {0, 0, 0};
  }
  Vec2 p = engine().input().pointer();
  offset = GripOffset(*this, {p.x - 20, p.y + 40}, screenPoint.z);  // 20 px left, 40 px down
  switch (kind_) {
    case Kind::kToolTip:
      PlayUnlessPlaying(c->Cavity_Tool_Sound);
      SetOrder(member_.held_order);
      break;
    case Kind::kStainRemover:
      RS_Stain_Remover_Parent->SetEnabled(false);
      RS_StainRemover_Animator->SetEnabled(true);
      RS_StainRemover_Animator->ResetToDefaultPose();
      RS_StainRemover_Animator->Play("RS_StainRemover_Working");
      PlayUnlessPlaying(c->Cavity_Tool_Sound);
      if (member_.sorts_held_stain_remover) SetOrder(member_.held_order);
      break;
    case Kind::kToothPaste:
      c->ToothBrush_Animator->SetEnabled(false);
      PlayUnlessPlaying(c->ToothBrush_Sound);
      ToothPaste_Child->SetActive(true);
      ToothPaste_Parent->SetActive(false);
      if (!ToothPaste_SortOrder_Array.empty()) {
        PlayUnlessPlaying(c->ToothBrush_Sound);
        SetOrder(member_.held_order);
      }
      break;
    case Kind::kLaser:
      Laser_Light->SetActive(true);
      Laser_Beam_On->SetActive(true);
      PlayUnlessPlaying(c->Laser_Apply_Sound);
      SetOrder(member_.held_order);
      break;
  }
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
  if (is_Draging) return;  // the press did not pick it up
  auto& tweens = scene().tweens();
  tweens.Start(object(), engine::ScaleTo(DropScale, 0.5f));
  engine().platform().SetCursorVisible(true);
  object().collider()->enabled = false;
  is_Draging = false;
  tweens.Start(object(), engine::LocalMoveTo({0, 0, 0}, 0.5f).Then(*this, [this] { ReturnStep(); }));
  ActionUpEvent.Raise();
}

void ToolDrag::ReturnStep() {
  StopIfSet(Parts().working_sound);
  switch (kind_) {
    case Kind::kToolTip:
      break;
    case Kind::kStainRemover:
      RS_StainRemover_Animator->SetEnabled(false);
      if (engine::GameObject* holder = RS_Stain_Remover_Parent->object().parent())
        holder->local_scale = {0.35f, 0.35f, 1};
      break;
    case Kind::kToothPaste:
      ToothPaste_Child->SetActive(false);
      ToothPaste_Parent->SetActive(true);
      break;
    case Kind::kLaser:
      Laser_Light->SetActive(false);
      Laser_Beam_On->SetActive(false);
      break;
  }
  SetOrder(kRestingOrder);
  HideHints();
  is_Draging = true;
  object().collider()->enabled = true;
  if (Use_Moving_Indication) InvokeRepeating("Show_Indication", 1, 5);
}

void ToolDrag::Show_Indication() {
  if (!controller()) return;
  auto& tweens = scene().tweens();
  Indication_Object->local_position = {0, 0, 0};
  Indication_Object->SetActive(true);
  for (engine::Sprite* s : Indication_Object_Array) tweens.Start(s->object(), engine::SpriteFade(1, 0.2f));
  tweens.Start(*Indication_Object,
               engine::LocalMoveTo(Indication_Ending_Position, 1.2f).Delay(0.75f).Then(*this, [this] {
                 for (engine::Sprite* s : Indication_Object_Array) {
                   scene().tweens().Start(s->object(),
                                          engine::SpriteFade(0, 0.3f).Delay(0.25f).Then(*this, [this] {
                                            Indication_Object->local_position = {0, 0, 0};
                                          }));
                 }
               }));
  if (engine::SoundSource* vo = Parts().voice_over) vo->Play();
}

TreatmentController* Drag_Assembling::controller() const {
  return GamePlay_Pinguin::instance();
}

TreatmentController* Drag_Assembling_Panda::controller() const {
  return GamePlay_Panda::instance();
}

}  // namespace treatment
