#include "treatment/tool_tip.h"

#include <cstring>
#include <string>

#include "engine/assert.h"
#include "engine/audio.h"
#include "engine/components.h"
#include "engine/engine.h"
#include "engine/object.h"
#include "engine/particles.h"
#include "engine/scene.h"
#include "engine/scene_file.h"
#include "engine/tween.h"
#include "shell/shared_behaviours.h"
#include "treatment/tool_drag.h"

namespace treatment {

namespace {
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

// ---------------------------------------------------------------- tooth steps

void SparkleTooth(ToolTip& tip, engine::GameObject& tooth) {
  PlayEmitterOf(LastChild(tooth));
  HideHint(tooth);
  PlayUnlessPlaying(tip.controller()->Mini_Task_Done_Sound);
}

void ShineTooth(ToolTip& tip, engine::GameObject& tooth) {
  if (engine::GameObject* shine = tooth.FindChild("Shine")) {
    shine->SetActive(true);
    tip.scene().tweens().PlayConfigured(shine->id());
  }
  HideHint(tooth);
  PlayUnlessPlaying(tip.controller()->Mini_Task_Done_Sound);
  PlayEmitterOf(FirstChild(tooth));
}

void Foam(ToolTip&, engine::GameObject& tooth) {
  if (engine::GameObject* foam = FirstChild(tooth)) {
    foam->SetActive(true);
    PlayEmitterOf(foam);
  }
}

void FoamOff(ToolTip&, engine::GameObject& tooth) {
  if (engine::GameObject* foam = FirstChild(tooth)) foam->SetActive(false);
}

// ---------------------------------------------------------------- ToolTip

ToolTip::ToolTip(const ToolTipMember& member) : member_(member) {
  for (const char* name : member_.flags) flags_[name] = false;
  for (const char* name : member_.counters) counters_[name] = 0;
  for (const ContactRule& r : member_.rules) {
    ENGINE_CHECK(r.task_end != nullptr, "a contact rule without a task end");
    ENGINE_CHECK(r.work == Work::kAtOnce || counters_.count(r.counter ? r.counter : "") == 1,
                 "a counting contact rule without a counter of its tip");
  }
  for (int i : member_.stay_order)
    ENGINE_CHECK(i >= 0 && size_t(i) < member_.rules.size(), "a contact step order names no rule");
  RegisterOp("Play_Task_Completion_Particles", [this] { Play_Task_Completion_Particles(); });
}

void ToolTip::DeclareFields(engine::Fields& f) {
  f.Bind("Parent_Obj_Drag", &Parent_Obj_Drag);
  f.Optional("Next_Obj_Drag", &Next_Obj_Drag);
  for (const char* name : member_.flags) f.Bind(name, &flags_[name]);
  f.Bind("is_Play_Particles", &is_Play_Particles);
  f.Optional("Particles_Obj", &Particles_Obj);
  f.Bind("Instant_Trigger_Voice", &Instant_Trigger_Voice, 7);
}

bool ToolTip::flag(std::string_view name) const {
  auto it = flags_.find(name);
  return it != flags_.end() && it->second;
}

int& ToolTip::counter(std::string_view name) {
  auto it = counters_.find(name);
  if (it == counters_.end()) it = counters_.emplace(std::string(name), 0).first;
  return it->second;
}

int ToolTip::count(std::string_view name) const {
  auto it = counters_.find(name);
  return it == counters_.end() ? 0 : it->second;
}

bool ToolTip::Applies(const char* tag, const char* name, const char* flag_name,
                      const engine::GameObject& o) const {
  return flag(flag_name) && o.tag() == tag && (!name || o.name() == name);
}

const ContactRule* ToolTip::RuleFor(const engine::GameObject& o, Contact how) const {
  auto fits = [&](const ContactRule& r) {
    const bool acts = how == Contact::kStart ? r.work != Work::kFadeTooth || r.start_step.has_value()
                                             : r.work == Work::kFadeTooth && r.stay_step.has_value();
    return acts && Applies(r.tag, r.name, r.flag, o);
  };
  if (how == Contact::kStart) {
    for (const ContactRule& r : member_.rules)
      if (fits(r)) return &r;
  } else {
    for (int i : member_.stay_order)
      if (fits(member_.rules[size_t(i)])) return &member_.rules[size_t(i)];
  }
  return nullptr;
}

void ToolTip::OnTriggerEnter(engine::GameObject& other) {
  Touch(other, Contact::kStart);
}

void ToolTip::OnTriggerStay(engine::GameObject& other) {
  Touch(other, Contact::kStay);
}

void ToolTip::OnTriggerExit(engine::GameObject& other) {
  for (const ExitRule& r : member_.exits) {
    if (Applies(r.tag, r.name, r.flag, other)) {
      SetTipEmitter(false);
      return;
    }
  }
}

// One touch of an object: a contact start or one physics step of a contact. A fading rule changes the
// layer by its step while it has not reached its end value (in single precision, its colour set each
// time); the touch that finds it at the end value finishes the tooth.
void ToolTip::Touch(engine::GameObject& tooth, Contact how) {
  // A tip in a scene without its patient's controller has no treatment to work for.
  if (!controller()) return;
  const ContactRule* found = RuleFor(tooth, how);
  if (!found) return;
  const ContactRule& r = *found;
  if (r.work == Work::kFadeTooth && !tooth.sprite()) return;
  if (how == Contact::kStart && r.each_start) r.each_start(*this, tooth);
  if (r.emitter & (how == Contact::kStart ? kEmitterOnStart : kEmitterOnStay)) SetTipEmitter(true);
  if (r.work == Work::kAtOnce) {
    r.task_end(*this, tooth, how);
    return;
  }
  if (r.work == Work::kFadeTooth) {
    engine::Sprite& s = *tooth.sprite();
    const float step = how == Contact::kStart ? *r.start_step : *r.stay_step;
    if (r.fades_in ? s.color.a < r.end : s.color.a > r.end) {
      const engine::Color rgb = r.colour.value_or(s.color);
      s.color = {rgb.r, rgb.g, rgb.b, s.color.a + step};
      if (r.each_fade) r.each_fade(*this, tooth, step);
      return;
    }
  }
  FinishTooth(r, tooth);
  if (counter(r.counter) == r.count) r.task_end(*this, tooth, how);
}

// A finished layer is re-tagged so that no rule matches it again (a counted contact start keeps its
// tag: the same object may be entered again), counted, and fills the task bar.
void ToolTip::FinishTooth(const ContactRule& r, engine::GameObject& tooth) {
  if (r.work == Work::kFadeTooth) tooth.set_tag("Untagged");
  const int count = ++counter(r.counter);
  if (r.effects) r.effects(*this, tooth);
  if (r.emitter & kEmitterOffOnFinish) SetTipEmitter(false);
  if (r.after_finish) r.after_finish(*this, tooth);
  if (r.fill) {
    engine::UIImage& fill = *(controller()->*r.fill);
    scene().tweens().Start(fill.object(), engine::FillTo(float(count) * r.fill_step, 0.2f));
  }
}

void ToolTip::SetTipEmitter(bool on) {
  if (!is_Play_Particles || !Particles_Obj) return;
  if (!on)
    Particles_Obj->Stop();
  else if (!Particles_Obj->IsPlaying())
    Particles_Obj->Play();
}

void ToolTip::Lock() {
  if (auto* drag = Parent_Obj_Drag->Get<ToolDrag>()) scene().Destroy(*drag);
  if (Parent_Obj_Drag->collider()) Parent_Obj_Drag->collider()->enabled = false;
  if (object().collider()) object().collider()->enabled = false;
}

void ToolTip::Play_Task_Completion_Particles() {
  TreatmentController& c = *controller();
  PlayUnlessPlaying(c.Task_Completed_Sound);
  const int star = engine().random().Range(0, 8);
  const int voice = engine().random().Range(0, 7);
  c.Task_Completion_Particles[star]->Play();
  Instant_Trigger_Voice[voice]->Play();
}

void ToolTip::ReturnHome(engine::Callback then) {
  auto& tweens = scene().tweens();
  tweens.Start(*Parent_Obj_Drag, engine::LocalMoveTo({0, 0, 0}, 1.2f));
  tweens.Start(*Parent_Obj_Drag, engine::ScaleTo({1, 1, 1}, 1.2f).Then(*this, std::move(then)));
}

// A rule that ends after a count of finished teeth never ends with too few of them in the room, and
// ends early with too many. Rules of a flag this tip does not have (a tool the scene does not offer),
// rules that end at once and counted contact starts have nothing to check.
// A room without any object of a counted rule's tag is fine when another rule of the same flag finds its
// objects there: in that room the tool does that other task (the stain remover on the wax, not on
// lining stains).
void ToolTip::CheckTeethCount(const std::string& file,
                              const std::vector<engine::GameObject*>& objects) const {
  auto found_of = [&objects](const ContactRule& r) {
    // (views of the rule's words, measured once: most objects differ in the tag's length)
    const std::string_view tag = r.tag, name = r.name ? std::string_view(r.name) : std::string_view();
    int found = 0;
    for (engine::GameObject* o : objects)
      if (o->tag() == tag && (!r.name || o->name() == name)) ++found;
    return found;
  };
  for (const ContactRule& r : member_.rules) {
    if (r.work != Work::kFadeTooth || !flag(r.flag)) continue;
    const int found = found_of(r);
    if (found == r.count) continue;
    bool other_task = false;
    for (const ContactRule& other : member_.rules)
      if (&other != &r && std::strcmp(other.flag, r.flag) == 0 && found_of(other) > 0) other_task = true;
    if (found == 0 && other_task) continue;
    std::string what = "tag \"" + std::string(r.tag) + "\"";
    if (r.name) what += " and name \"" + std::string(r.name) + "\"";
    throw engine::SceneFileError(file + ": object \"" + object().path() + "\": " + type_name() + ": " +
                                 std::to_string(found) + " objects with " + what +
                                 ", but its task ends after " + std::to_string(r.count));
  }
}

void CheckTeethCounts(engine::Scene& scene, const std::string& file) {
  const std::vector<engine::GameObject*> objects = scene.objects();  // the scene's objects, listed once
  for (engine::GameObject* o : objects)
    for (auto& b : o->behaviours())
      if (auto* tip = dynamic_cast<const ToolTip*>(b.get())) tip->CheckTeethCount(file, objects);
}

}  // namespace treatment
