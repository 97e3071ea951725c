/*
 * Runs a small interactive demo. Pressing the start button launches a coroutine that moves the
 * ball with tweens and schedules the banner by operation name. Separately, a draggable brush
 * carries a tip whose trigger contacts fade tooth stains. The tip reports each finished tooth to
 * the controller, which owns the count, the progress bar and the closing cheer.
 */
#include "demo/demo.h"

#include "engine/audio.h"
#include "engine/engine.h"
#include "engine/particles.h"
#include "engine/registry.h"
#include "engine/scene.h"
#include "engine/tween.h"

namespace demo {

using namespace engine;

void Register(Registry& registry) {
  registry.AddBehaviour<DemoController>(DemoController::kTypeName);
  registry.AddBehaviour<DemoDrag>(DemoDrag::kTypeName);
  registry.AddBehaviour<DemoTip>(DemoTip::kTypeName);
}

DemoController::DemoController() {
  RegisterOp("Start_Show_Func", [this] { Start_Show_Func(); });
  RegisterOp("Show_Banner", [this] { Show_Banner(); });
  RegisterOp("Hide_Banner", [this] { Hide_Banner(); });
  RegisterOp("Sparkle_Func", [this] { Sparkle_Func(); });
}

void DemoController::DeclareFields(Fields& f) {
  f.Bind("Start_Button", &start_button_);
  f.Bind("Ball", &ball_);
  f.Bind("Banner", &banner_);
  f.Bind("Whoosh_Sound", &whoosh_);
  f.Bind("Cheer_Sound", &cheer_);
  f.Bind("Sparkles", &sparkles_);
  f.Bind("Teeth", &teeth_, 1);
  f.Bind("Progress", &progress_);
}

void DemoController::Start() {
  progress_->fill_amount = 0;
  banner_->color.a = 0;
}

void DemoController::Start_Show_Func() {
  // Locked before the sequence starts so a second press cannot run two shows at once; the last
  // jump's callback unlocks it, about 5.2 s later.
  start_button_->SetInteractable(false);
  StartSequence(Show());
}

// The show: the ball rolls out, the banner comes and goes on scheduled calls, the ball hops home.
Sequence DemoController::Show() {
  whoosh_->Play();
  scene().tweens().Start(*ball_, LocalX(4, 1).Ease(Ease::kOutBack));
  co_await Wait(1);
  // Both delays count from here, 1 s into the show: the banner fades in at 1.5 s and out from 3.5
  // s, gone as the ball jumps at 4 s.
  Invoke("Show_Banner", 0.5f);
  Invoke("Hide_Banner", 2.5f);
  co_await Wait(0.75f);
  scene().tweens().Start(*ball_, ScaleTo({1.5f, 1.5f, 1}, 0.5f));
  co_await Wait(2.25f);
  whoosh_->Play();
  scene().tweens().Start(*ball_, LocalJump({-4, 0, 0}, 1.5f, 2, 1.2f).Then(*this, [this] {
    start_button_->SetInteractable(true);
  }));
  scene().tweens().Start(*ball_, ScaleTo({1, 1, 1}, 1.2f));
}

void DemoController::Show_Banner() {
  scene().tweens().Start(banner_->object(), SpriteFade(1, 0.5f));
}

void DemoController::Hide_Banner() {
  scene().tweens().Start(banner_->object(), SpriteFade(0, 0.5f));
}

void DemoController::Sparkle_Func() {
  sparkles_->Play();
}

void DemoController::Tooth_Cleaned() {
  ++cleaned_;
  // The casts keep the division fractional: with three teeth the bar goes to 1/3, 2/3, then 1.
  scene().tweens().Start(progress_->object(), FillTo(float(cleaned_) / float(teeth_.size()), 0.2f));
  if (cleaned_ == int(teeth_.size())) {
    cheer_->Play();
    Invoke("Sparkle_Func", 0.25f);
  }
}

void DemoDrag::Awake() {
  home_ = object().local_position;
}

void DemoDrag::OnPointerDown() {
  Vec3 p = engine().ScreenToWorld(engine().input().pointer(), 0);
  Vec3 at = object().position();
  // Finger at (2, 1) and object at (3, 1.5) give an offset of (1, 0.5), which each drag adds back
  // so the object does not jump to the finger.
  offset_ = {at.x - p.x, at.y - p.y, 0};
  // Stops a slide home still running, which would pull against the finger.
  scene().tweens().KillAll(object().id());
  scene().tweens().Start(object(), ScaleTo({1.2f, 1.2f, 1}, 0.2f));
}

void DemoDrag::OnPointerDrag() {
  Vec3 p = engine().ScreenToWorld(engine().input().pointer(), 0);
  object().SetPosition({p.x + offset_.x, p.y + offset_.y, 0});
}

void DemoDrag::OnPointerUp() {
  scene().tweens().Start(object(), ScaleTo({1, 1, 1}, 0.2f));
  scene().tweens().Start(object(), LocalMoveTo(home_, 0.5f));
}

void DemoTip::DeclareFields(Fields& f) {
  f.Bind("Controller", &controller_);
}

void DemoTip::OnTriggerEnter(GameObject& other) {
  if (other.tag() != "StainInsideTeeth" || !other.sprite()) return;
  Sprite& stain = *other.sprite();
  stain.color.a -= 0.25f;
  if (stain.color.a > 0.001f) return;
  // Without the tag change, further contacts would count this tooth again.
  other.set_tag("Untagged");
  controller_->Tooth_Cleaned();
}

}  // namespace demo
