/*
 * Ties a behaviour to its object's scene: named operations sit in a table and run by name, while
 * delayed calls and sequences go to the scene's scheduler and sequences with this behaviour as
 * their key. The destructor withdraws them by that same key. Scheduling needs an object first,
 * since scene() checks for one.
 */
#include "engine/behaviour.h"

#include "engine/assert.h"
#include "engine/object.h"
#include "engine/scene.h"
#include "engine/tween.h"

namespace engine {

Behaviour::~Behaviour() {
  if (object_) {
    // Nothing scheduled may call into a behaviour that is gone. Its sequences stop now in any case (their
    // frames may still refer to it); the scene's end frees every scheduled call and tween at once.
    Scene& scene = object_->scene();
    scene.sequences().StopAll(this);
    if (!scene.ending()) {
      scene.scheduler().CancelAll(this);
      scene.tweens().DropCompletions(this);
    }
  }
}

Scene& Behaviour::scene() const {
  ENGINE_CHECK(object_ != nullptr, "behaviour is not on an object");
  return object_->scene();
}

Engine& Behaviour::engine() const {
  return scene().engine();
}

// Enabling before the scene has started only stores the flag; afterwards the first enabling also
// runs Start. started_ is set before the call, so a Start that enables again does not re-enter
// itself.
void Behaviour::set_enabled(bool on) {
  enabled_ = on;
  if (on && !started_ && !destroyed_ && object_ && object_->scene().started()) {
    started_ = true;
    Start();
  }
}

void Behaviour::RegisterOp(std::string name, std::function<void()> op) {
  // Registering a name again replaces its earlier operation.
  ops_[std::move(name)] = std::move(op);
}

bool Behaviour::HasOp(std::string_view name) const {
  return ops_.find(name) != ops_.end();
}

// The view points at the table's own key, not the caller's text; an unknown name gives an empty
// view.
std::string_view Behaviour::OpName(std::string_view name) const {
  auto it = ops_.find(name);
  return it != ops_.end() ? std::string_view(it->first) : std::string_view();
}

void Behaviour::CallOp(std::string_view name) {
  auto it = ops_.find(name);
  ENGINE_CHECK(it != ops_.end(), "unknown operation \"" + std::string(name) + "\" on " + type_name_);
  it->second();
}

void Behaviour::Invoke(std::string_view op, float delay) {
  scene().scheduler().Invoke(this, op, delay);
}

void Behaviour::InvokeRepeating(std::string_view op, float first, float period) {
  scene().scheduler().InvokeRepeating(this, op, first, period);
}

bool Behaviour::IsInvoking(std::string_view op) const {
  return scene().scheduler().IsInvoking(this, op);
}

void Behaviour::CancelInvoke(std::string_view op) {
  scene().scheduler().Cancel(this, op);
}

void Behaviour::CancelInvoke() {
  scene().scheduler().CancelAll(this);
}

void Behaviour::StartSequence(Sequence s) {
  scene().sequences().Start(this, std::move(s));
}

}  // namespace engine
