#include "autoplay/autoplay.h"

#include <cmath>
#include <limits>
#include <optional>
#include <vector>

#include "engine/components.h"
#include "engine/engine.h"
#include "engine/input.h"
#include "engine/object.h"
#include "engine/scene.h"
#include "engine/tween.h"
#include "shell/shared_behaviours.h"
#include "treatment/tool_drag.h"
#include "treatment/tool_tip.h"

namespace autoplay {

namespace {
constexpr double kAfterTap = 0.35;       // a child's pause between two taps
constexpr double kAfterScene = 0.5;      // a look at a new scene before the first tap
constexpr float kCueReach = 450;         // reference px: how far a hand or hint may be from what it points at
constexpr int kRubFrames = 3;            // frames on the tooth, then as many off it
constexpr float kRubAway = 0.8f;         // world units off the tooth, away from the middle of the mouth
constexpr double kNoHintGiveUp = 1.0;    // s held with no tooth to work on: let go
constexpr float kLeaveMargin = 0.1f;     // world units beyond the touching distance, to be off a target
constexpr double kNoTargetGiveUp = 4.0;  // s held at a hand's target with nothing happening: let go

float Distance(engine::Vec2 a, engine::Vec2 b) {
  return std::hypot(a.x - b.x, a.y - b.y);
}

/// Shown: active, and its drawing (if any) not faded out.
bool Shown(const engine::GameObject& o) {
  if (!o.active_in_hierarchy()) return false;
  if (const engine::UIImage* i = o.image()) return i->enabled && i->color.a > 0.05f;
  if (const engine::Sprite* s = o.sprite()) return s->enabled && s->color.a > 0.05f;
  return true;
}

bool Pressable(const engine::GameObject& o) {
  const engine::Button* b = o.button();
  if (!b || !b->interactable() || !Shown(o)) return false;
  if (!o.image() && (!o.collider() || !o.collider()->enabled)) return false;
  return true;
}

/// A tool waiting in its slot to be picked up.
bool ReadyTool(const engine::GameObject& o) {
  auto* drag = o.Get<treatment::ToolDrag>();
  return drag && drag->enabled() && drag->is_Draging && o.active_in_hierarchy() && o.collider() &&
         o.collider()->enabled;
}

/// Teeth (their layers, among `teeth`) showing a hint marker, into `out`.
void HintedTeeth(const std::vector<engine::GameObject*>& teeth, std::vector<engine::GameObject*>& out) {
  out.clear();
  for (engine::GameObject* o : teeth) {
    auto* hint = o->Get<shell::Hint_Script>();
    if (hint && hint->Hint_Object && hint->Hint_Object->object().active_in_hierarchy()) out.push_back(o);
  }
}

/// Named as a hint: what may point at something to press without being a hand.
bool NamedAsCue(const engine::GameObject& o) {
  const std::string& n = o.name();
  return n.rfind("Indication", 0) == 0 || n.rfind("Hint", 0) == 0;
}

/// What points at something to press: a hand (IndicationScript), or an object named as a hint.
bool IsCue(const engine::GameObject& o) {
  const bool hand = o.Get<shell::IndicationScript>() != nullptr;
  if (!hand && !NamedAsCue(o)) return false;
  // A hint is something drawn: a group that only holds the hands ("Indications") points at nothing.
  if (!hand && !o.sprite() && !o.image()) return false;
  if (!o.active_in_hierarchy()) return false;
  if (hand) return true;
  // A tooth's own marker shows where to clean, not what to press.
  return !(o.parent() && o.parent()->Get<shell::Hint_Script>());
}

/// A button one of whose calls switches off an object it lies inside (a panel's "No").
bool ClosesItsPanel(engine::Scene& scene, const engine::GameObject& b) {
  for (const engine::Button::Call& c : b.button()->calls) {
    if (c.target || c.active) continue;
    const engine::GameObject* panel = scene.Find(c.object);
    for (const engine::GameObject* o = &b; o && panel; o = o->parent())
      if (o == panel) return true;
  }
  return false;
}

engine::GameObject* TipOf(engine::GameObject& tool) {
  for (engine::GameObject* c : tool.children())
    if (c->Get<treatment::ToolTip>()) return c;
  return nullptr;
}

/// Half the height of what a collider covers in the world (a circle: its radius), or 0 without one.
float HalfHeight(const engine::GameObject& o) {
  const engine::Collider2D* c = o.collider();
  if (!c) return 0;
  const engine::Vec3 s = o.lossy_scale();
  const float sy = std::fabs(s.y), sx = std::fabs(s.x);
  return c->shape == engine::ColliderShape::kCircle ? c->radius * std::max(sx, sy) : c->size.y / 2 * sy;
}

/// Where the tool's pointing hand glides to, in the world, seen while the tool waits in its slot; or
/// nothing for a tool without a moving hand.
std::optional<engine::Vec3> HandTarget(const engine::GameObject& tool) {
  auto* drag = tool.Get<treatment::ToolDrag>();
  if (!drag || !drag->Use_Moving_Indication || !drag->Indication_Object) return std::nullopt;
  return tool.TransformPoint(drag->Indication_Ending_Position);
}
}  // namespace

Autoplay::Autoplay(engine::Engine& engine, AutoplayOptions options) : engine_(engine), options_(options) {}

bool Autoplay::NewScene() {
  engine::Scene* s = engine_.scene();
  if (!s || s->serial() == scene_serial_) return false;
  if (scene_name_.rfind("GamePlay ", 0) == 0) ++done_;
  scene_serial_ = s->serial();
  scene_name_ = s->name();
  return true;
}

bool Autoplay::Tick() {
  if (NewScene()) {
    // Whatever the finger did belonged to the old scene.
    if (mode_ != Mode::kLooking) engine_.input().PointerUp(finger_);
    mode_ = Mode::kLooking;
    next_action_ = engine_.unscaled_time() + kAfterScene;
  }
  if (done_ >= options_.treatments) return false;
  if (!engine_.scene()) return true;
  switch (mode_) {
    case Mode::kReleaseTap:
      engine_.input().PointerUp(finger_);
      mode_ = Mode::kLooking;
      next_action_ = engine_.unscaled_time() + kAfterTap;
      break;
    case Mode::kHolding:
      Hold();
      break;
    case Mode::kLooking:
      if (engine_.unscaled_time() >= next_action_ - 1e-9) Look();
      break;
  }
  return true;
}

void Autoplay::TapAt(engine::Vec2 p, const std::string& what) {
  finger_ = p;
  engine_.input().PointerDown(p);
  mode_ = Mode::kReleaseTap;
  last_ = "tap " + what + " in \"" + scene_name_ + "\"";
}

// What the player may ever look at in the scene, each list in creation order: the objects that carry a
// tool's drag, a tooth's hint, a button, or that may point at something (a hand, or named as a hint).
// Found again only when the scene's makeup changes; what has been destroyed since is left out.
void Autoplay::Survey() {
  engine::Scene& scene = *engine_.scene();
  const bool same_scene = surveyed_ && surveyed_serial_ == scene.serial();
  if (same_scene && surveyed_makeup_ == scene.makeup() && surveyed_removals_ == scene.removals())
    return;  // nothing made, added or freed since: the lists stand
  surveyed_ = true;
  surveyed_removals_ = scene.removals();
  if (!same_scene || surveyed_makeup_ != scene.makeup()) {
    surveyed_serial_ = scene.serial();
    surveyed_makeup_ = scene.makeup();
    tool_ids_.clear(), teeth_ids_.clear(), button_ids_.clear(), cue_ids_.clear();
    for (engine::GameObject* o : scene.objects()) {
      if (o->Get<treatment::ToolDrag>()) tool_ids_.push_back(o->id());
      if (o->Get<shell::Hint_Script>()) teeth_ids_.push_back(o->id());
      if (o->button()) button_ids_.push_back(o->id());
      if (NamedAsCue(*o) || o->Get<shell::IndicationScript>()) cue_ids_.push_back(o->id());
    }
  }
  auto live = [&](const std::vector<engine::ObjectId>& ids, std::vector<engine::GameObject*>& out) {
    out.clear();
    for (engine::ObjectId id : ids)
      if (engine::GameObject* o = scene.Find(id)) out.push_back(o);
  };
  live(tool_ids_, tools_);
  live(teeth_ids_, teeth_);
  live(button_ids_, buttons_);
  live(cue_ids_, cues_);
}

void Autoplay::Look() {
  engine::Scene& scene = *engine_.scene();
  Survey();
  // A panel it did not open (a back key or a home button before it took over): the button that closes
  // the panel it lies in comes first, for nothing under the panel takes a press.
  for (engine::GameObject* o : buttons_)
    if (Pressable(*o) && ClosesItsPanel(scene, *o)) return TapAt(ScreenPointOf(engine_, *o), o->name());
  for (engine::GameObject* o : tools_) {
    if (!ReadyTool(*o)) continue;
    finger_ = ScreenPointOf(engine_, *o);
    engine_.input().PointerDown(finger_);
    tool_ = o->id();
    hand_target_ = o->Get<treatment::ToolDrag>()->teeth().empty() ? HandTarget(*o) : std::nullopt;
    mode_ = Mode::kHolding;
    held_since_ = engine_.unscaled_time();
    rub_frame_ = 0;
    last_ = "drag " + o->name() + " in \"" + scene_name_ + "\"";
    return;
  }
  std::vector<engine::GameObject*>& buttons = pressable_;
  std::vector<engine::GameObject*>& cues = shown_cues_;
  buttons.clear();
  cues.clear();
  for (engine::GameObject* o : buttons_)
    if (Pressable(*o)) buttons.push_back(o);
  for (engine::GameObject* o : cues_)
    if (IsCue(*o)) cues.push_back(o);
  if (options_.skip_intros) {
    for (engine::GameObject* b : buttons)
      if (b->name() == "Skip_Button") return TapAt(ScreenPointOf(engine_, *b), b->name());
  }
  engine::GameObject* best = nullptr;
  // Measured on the reference screen: the same reach on every screen.
  float best_distance = kCueReach * engine_.game_view().w / engine::Engine::kReferenceWidth;
  std::vector<engine::Vec2>& button_at = button_at_;  // each button's place, found once
  button_at.clear();
  if (!cues.empty())
    for (engine::GameObject* b : buttons) button_at.push_back(ScreenPointOf(engine_, *b));
  for (engine::GameObject* cue : cues) {
    float r[4];
    const engine::Vec2 cue_at = engine_.ScreenRectOf(*cue, r) ? engine::Vec2{r[0] + r[2] / 2, r[1] + r[3] / 2}
                                                              : engine_.WorldToScreen(cue->position());
    for (size_t i = 0; i < buttons.size(); ++i) {
      if (buttons[i]->name() == "Skip_Button") continue;
      const float d = Distance(cue_at, button_at[i]);
      if (d < best_distance) best_distance = d, best = buttons[i];
    }
  }
  if (!best) {
    for (engine::GameObject* b : buttons)
      if (b->name() != "Skip_Button" && scene.tweens().LoopingConfigured(b->id())) {
        best = b;
        break;
      }
  }
  if (best) TapAt(ScreenPointOf(engine_, *best), best->name());
}

// Holding a tool: its tip goes to the nearest tooth still showing a hint and rubs it, three frames on
// and three off (far enough off to leave the tooth, so that every rub is a new touch), until no tooth
// shows one (or the tool is locked, its task done). A tool that has no teeth to show markers on works on
// one target: the tip goes where the tool's hand glided to and rubs there the same way.
void Autoplay::Hold() {
  engine::Scene& scene = *engine_.scene();
  engine::GameObject* tool = scene.Find(tool_);
  auto* drag = tool ? tool->Get<treatment::ToolDrag>() : nullptr;
  engine::GameObject* tip = tool ? TipOf(*tool) : nullptr;
  Survey();
  HintedTeeth(teeth_, hinted_);
  const std::vector<engine::GameObject*>& teeth = hinted_;
  const double held = engine_.unscaled_time() - held_since_;
  const bool give_up = hand_target_ ? held > kNoTargetGiveUp : teeth.empty() && held > kNoHintGiveUp;
  if (!drag || drag->destroyed() || !tip || give_up) {
    engine_.input().PointerUp(finger_);
    mode_ = Mode::kLooking;
    next_action_ = engine_.unscaled_time() + kAfterTap;
    return;
  }
  const engine::Vec3 tip_at = tip->position();
  engine::Vec3 target;
  float away = kRubAway;
  float middle = 0;
  if (hand_target_) {
    target = *hand_target_;
    middle = target.y - 1;  // off upwards
  } else {
    if (teeth.empty()) return;
    engine::GameObject* nearest = nullptr;
    float nearest_d = std::numeric_limits<float>::max();
    for (engine::GameObject* t : teeth) {
      engine::Vec3 p = t->position();
      float d = std::hypot(p.x - tip_at.x, p.y - tip_at.y);
      if (d < nearest_d) nearest_d = d, nearest = t;
    }
    target = nearest->position();
    away = std::max(away, HalfHeight(*nearest) + HalfHeight(*tip) + kLeaveMargin);
    // Away from the middle of the mouth: up for the upper row, down for the lower.
    const engine::GameObject* row = nearest->parent() ? nearest->parent()->parent() : nullptr;
    middle = row ? row->position().y : 0;
  }
  const bool off = (rub_frame_++ / kRubFrames) % 2 == 1;
  if (off) target.y += target.y >= middle ? away : -away;
  const engine::Vec2 tip_screen = engine_.WorldToScreen(tip_at);
  const engine::Vec2 target_screen = engine_.WorldToScreen(target);
  finger_ = {finger_.x + target_screen.x - tip_screen.x, finger_.y + target_screen.y - tip_screen.y};
  engine_.input().PointerMove(finger_);
}

}  // namespace autoplay
