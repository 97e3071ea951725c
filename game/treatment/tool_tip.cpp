#include "treatment/tool_tip.h"

#include <string>

#include "engine/animator.h"
#include "engine/audio.h"
#include "engine/components.h"
#include "engine/engine.h"
#include "engine/object.h"
#include "engine/particles.h"
#include "engine/scene.h"
#include "engine/tween.h"
#include "shell/service_hooks.h"
#include "shell/shared_behaviours.h"
#include "treatment/gameplay_panda.h"
#include "treatment/gameplay_pinguin.h"
#include "treatment/tool_drag.h"

namespace treatment {

namespace {
constexpr const char* kTags[4] = {"StainInsideTeeth", "LiningTeeth", "YellowTeeth", "WhiteTeeth"};
/// A layer is worked on while its alpha is above this; the laser only polishes the last bit.
constexpr float kThreshold[4] = {0, 0, 0, 0.98f};
constexpr engine::Color kGrey{0.7f, 0.7f, 0.7f, 1};

void PlayUnlessPlaying(engine::SoundSource* s) {
  if (s && !s->IsPlaying()) s->Play();
}
void PlayEmitterOf(engine::GameObject* o) {
  if (o && o->emitter()) o->emitter()->Play();
}
engine::GameObject* FirstChild(engine::GameObject& o) {
  return o.children().empty() ? nullptr : o.children().front();
}
engine::GameObject* LastChild(engine::GameObject& o) {
  return o.children().empty() ? nullptr : o.children().back();
}
void HideHint(engine::GameObject& tooth) {
  if (auto* hint = tooth.Get<shell::Hint_Script>()) hint->DoStop_Tweening();
}
}  // namespace

ToolTip::ToolTip(ToolTipMember member) : member_(member) {
  RegisterOp("Play_Task_Completion_Particles", [this] { Play_Task_Completion_Particles(); });
}

void ToolTip::DeclareFields(engine::Fields& f) {
  f.Bind("Parent_Obj_Drag", &Parent_Obj_Drag);
  f.Optional("Next_Obj_Drag", &Next_Obj_Drag);
  f.Bind("PS_Tool_Tip_Bool", &PS_Tool_Tip_Bool);
  f.Bind("RS_Stain_Remover_Bool", &RS_Stain_Remover_Bool);
  f.Bind("ToothBrush_Bool", &ToothBrush_Bool);
  f.Bind("Laser_Bool", &Laser_Bool);
  f.Bind("is_Play_Particles", &is_Play_Particles);
  f.Optional("Particles_Obj", &Particles_Obj);
  f.Bind("Instant_Trigger_Voice", &Instant_Trigger_Voice, 7);
}

bool ToolTip::RuleFor(const engine::GameObject& tooth, ToothWork& work) const {
  const bool flags[4] = {PS_Tool_Tip_Bool, RS_Stain_Remover_Bool, ToothBrush_Bool, Laser_Bool};
  for (int i = 0; i < 4; ++i) {
    if (flags[i] && tooth.tag() == kTags[i]) {
      work = ToothWork(i);
      return true;
    }
  }
  return false;
}

int& ToolTip::Counter(ToothWork work) {
  switch (work) {
    case ToothWork::kStainInside:
      return Inside_Teeth_Counter;
    case ToothWork::kLining:
      return Lining_Teeth_Counter;
    case ToothWork::kYellow:
      return Yellow_Teeth_Counter;
    case ToothWork::kWhite:
      break;
  }
  return White_Teeth_Counter;
}

void ToolTip::OnTriggerEnter(engine::GameObject& other) {
  Touch(other, Contact::kStart);
}

void ToolTip::OnTriggerStay(engine::GameObject& other) {
  Touch(other, Contact::kStay);
}

void ToolTip::OnTriggerExit(engine::GameObject& other) {
  ToothWork work;
  if (RuleFor(other, work) && (work == ToothWork::kStainInside || work == ToothWork::kLining))
    TipEmitter(false);
}

// One touch of a layer: a start or one physics step of a touch. The layer fades by the step while it is
// above its threshold (in single precision, its colour made pure white each time); the touch that
// finds it at or below the threshold finishes the tooth.
void ToolTip::Touch(engine::GameObject& tooth, Contact contact) {
  ToothWork work;
  // A tip in a scene without its patient's controller has no treatment to work for.
  if (!controller() || !RuleFor(tooth, work) || !tooth.sprite()) return;
  const int k = int(work);
  if (contact == Contact::kStart && work == ToothWork::kYellow) {
    // Every brush stroke foams, also on a tooth that is about to be done.
    if (engine::GameObject* foam = FirstChild(tooth)) {
      foam->SetActive(true);
      PlayEmitterOf(foam);
    }
  }
  if (contact == Contact::kStay && work != ToothWork::kYellow) TipEmitter(true);
  engine::Sprite& s = *tooth.sprite();
  const float step = contact == Contact::kStart ? member_.start_step[k] : member_.stay_step[k];
  if (s.color.a > kThreshold[k]) {
    s.color = {1, 1, 1, s.color.a + step};
    return;
  }
  FinishTooth(tooth, work);
  if (Counter(work) == kTeeth[k]) TaskEnd(work, contact);
}

void ToolTip::FinishTooth(engine::GameObject& tooth, ToothWork work) {
  SevenToolTreatment& c = *controller();
  tooth.set_tag("Untagged");
  const int count = ++Counter(work);
  if (work == ToothWork::kWhite) {
    if (engine::GameObject* shine = tooth.FindChild("Shine")) {
      shine->SetActive(true);
      scene().tweens().PlayConfigured(shine->id());
    }
    HideHint(tooth);
    PlayUnlessPlaying(c.Mini_Task_Done_Sound);
    PlayEmitterOf(FirstChild(tooth));
  } else {
    PlayEmitterOf(LastChild(tooth));
    HideHint(tooth);
    PlayUnlessPlaying(c.Mini_Task_Done_Sound);
    if (work == ToothWork::kStainInside || work == ToothWork::kLining) TipEmitter(false);
    if (work == ToothWork::kYellow) {
      if (engine::GameObject* foam = FirstChild(tooth)) foam->SetActive(false);
    }
  }
  engine::UIImage* const fills[4] = {c.FillBar_PS_Tool_Tip, c.FillBar_RS_Stain_Remover, c.FillBar_Tooth_Brush,
                                     c.FillBar_Laser};
  engine::UIImage& fill = *fills[int(work)];
  scene().tweens().Start(fill.object(), engine::FillTo(float(count) * kFillStep[int(work)], 0.2f));
}

void ToolTip::TipEmitter(bool on) {
  if (!is_Play_Particles || !Particles_Obj) return;
  if (!on)
    Particles_Obj->Stop();
  else if (!Particles_Obj->IsPlaying())
    Particles_Obj->Play();
}

// The tool can never be picked up again: its drag goes, its trigger area and this tip's go off.
void ToolTip::Lock() {
  if (auto* drag = Parent_Obj_Drag->Get<ToolDrag>()) scene().Destroy(*drag);
  if (Parent_Obj_Drag->collider()) Parent_Obj_Drag->collider()->enabled = false;
  if (object().collider()) object().collider()->enabled = false;
}

void ToolTip::Play_Task_Completion_Particles() {
  SevenToolTreatment& c = *controller();
  PlayUnlessPlaying(c.Task_Completed_Sound);
  const int star = engine().random().Range(0, 8);
  const int voice = engine().random().Range(0, 7);
  c.Task_Completion_Particles[star]->Play();
  Instant_Trigger_Voice[voice]->Play();
}

void ToolTip::ReturnHome(std::function<void()> then) {
  auto& tweens = scene().tweens();
  tweens.Start(*Parent_Obj_Drag, engine::LocalMoveTo({0, 0, 0}, 1.2f));
  tweens.Start(*Parent_Obj_Drag, engine::ScaleTo({1, 1, 1}, 1.2f).Then(*this, std::move(then)));
}

void ToolTip::TaskEnd(ToothWork work, Contact contact) {
  SevenToolTreatment& c = *controller();
  engine::Engine& e = engine();
  const SevenToolEvents& ev = c.events();
  switch (work) {
    case ToothWork::kStainInside:
      Lock();
      c.Bar_PS_Tool_Tip->Do_Fade_Out();
      Play_Task_Completion_Particles();
      ReturnHome([this, &c, &e, ev] {
        if (engine::GameObject* slot = Parent_Obj_Drag->parent(); slot && slot->animator())
          slot->animator()->EnableResetPlay("PS_Tool_Tip_Jelly");
        if (Next_Obj_Drag) TreatmentController::MakeToolUsable(*Next_Obj_Drag);
        c.FadeTool("PS_Tool_Tip", false);
        c.FadeTool("RS_StainRemover", true);
        c.Bar_PS_Tool_Tip->object().SetActive(false);
        c.Bar_RS_Stain_Remover->object().SetActive(true);
        c.Cavity_Tool_Sound->Stop();
        c.Bar_RS_Stain_Remover->Do_Fade_In();
        shell::DesignEvent(e, ev.first_complete);
        shell::DesignEvent(e, ev.second_start);
        c.Show_In_Game_Ads();
      });
      break;
    case ToothWork::kLining:
      Lock();
      c.FadeTool("RS_StainRemover", false);
      c.Cavity_Tool_Sound->Stop();
      c.Bar_RS_Stain_Remover->Do_Fade_Out();
      if (engine::GameObject* spray = FirstChild(*Parent_Obj_Drag); spray && spray->animator()) {
        spray->animator()->SetEnabled(false);
        spray->animator()->ResetToDefaultPose();
      }
      Play_Task_Completion_Particles();
      ReturnHome([&c, &e, ev] {
        shell::DesignEvent(e, ev.second_complete);
        shell::DesignEvent(e, ev.third_start);
        c.Move_Water_Tools();
      });
      break;
    case ToothWork::kYellow: {
      const bool greys_now = member_.brush_greys_at_once || contact == Contact::kStay;
      auto switch_colours = [&c] {
        c.FadeTool("ToothBrush", false);
        c.FadeTool("Laser", true);
      };
      auto* drag = Parent_Obj_Drag->Get<ToolDrag>();
      engine::GameObject* picture = drag ? drag->ToothPaste_Parent : nullptr;
      engine::GameObject* brushing = drag ? drag->ToothPaste_Child : nullptr;
      scene().tweens().Start(c.FillBar_Tooth_Brush->object(), engine::FillTo(1.001f, 0.2f));
      Lock();
      c.ToothBrush_Sound->Stop();
      if (greys_now) switch_colours();
      c.Bar_Tooth_Brush->Do_Fade_Out();
      Play_Task_Completion_Particles();
      if (picture && picture->sprite()) picture->sprite()->color = kGrey;
      ReturnHome([this, &c, &e, ev, greys_now, switch_colours, picture, brushing] {
        // Home in its slot, the brush looks as it rests there again (now grey), not as it brushes.
        if (brushing) brushing->SetActive(false);
        if (picture) picture->SetActive(true);
        if (!greys_now) switch_colours();
        if (Next_Obj_Drag) TreatmentController::MakeToolUsable(*Next_Obj_Drag);
        c.Bar_Tooth_Brush->object().SetActive(false);
        c.Bar_Laser->object().SetActive(true);
        c.Bar_Laser->Do_Fade_In();
        shell::DesignEvent(e, ev.sixth_complete);
        shell::DesignEvent(e, ev.seventh_start);
        c.Show_In_Game_Ads();
      });
      break;
    }
    case ToothWork::kWhite: {
      scene().tweens().Start(c.FillBar_Laser->object(), engine::FillTo(1.001f, 0.2f));
      if (auto* drag = Parent_Obj_Drag->Get<ToolDrag>(); drag && drag->Laser_Light)
        drag->Laser_Light->SetActive(false);
      Lock();
      c.FadeTool("Laser", false);
      c.Laser_Apply_Sound->Stop();
      c.Bar_Laser->Do_Fade_Out();
      Play_Task_Completion_Particles();
      ReturnHome([&c, &e, ev] {
        c.Bar_Laser->object().SetActive(false);
        shell::DesignEvent(e, ev.seventh_complete);
        c.Close_Mouth();
      });
      break;
    }
  }
}

PS_Tip_Tool_Collider::PS_Tip_Tool_Collider()
    : ToolTip({{-0.1f, -0.1f, -0.05f, -0.05f}, {-0.008f, -0.04f, -0.008f, -0.008f}, false}) {}

SevenToolTreatment* PS_Tip_Tool_Collider::controller() const {
  return GamePlay_Pinguin::instance();
}

PS_Tip_Tool_Collider_Panda::PS_Tip_Tool_Collider_Panda()
    : ToolTip({{-0.12f, -0.12f, -0.1f, -0.05f}, {-0.01f, -0.035f, -0.01f, -0.008f}, true}) {}

SevenToolTreatment* PS_Tip_Tool_Collider_Panda::controller() const {
  return GamePlay_Panda::instance();
}

}  // namespace treatment
