/*
 * Runs a stored callback only after the right one of three numbers has been held to the end.
 * ThroughGate finds the scene's gate and hands the callback to Ask, which draws the sum and shows
 * the object; Update then times the hold frame by frame and ends in Close, as does Cancel.
 * Answers, Numbers, Rings and shown_ share one index, so position i is the same answer in all
 * four.
 */
#include "shell/grown_up_gate.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "engine/engine.h"
#include "engine/scene.h"

namespace shell {

GrownUpGate::GrownUpGate() {
  RegisterOp("Gate_Cancel", [this] { Cancel(); });
  // A released answer does nothing of itself: only a hold to the end counts (Update).
  RegisterOp("Gate_Answer", [] {});
}

void GrownUpGate::DeclareFields(engine::Fields& f) {
  f.Bind("Question", &Question);
  f.Bind("Answers", &Answers, 3);
  f.Bind("Numbers", &Numbers, 3);
  f.Bind("Rings", &Rings, 3);
}

// Ask and Update index these lists by 0 to 2, so a wrongly wired scene stops here and not in the
// middle of a question.
void GrownUpGate::Awake() {
  if (Answers.size() != 3 || Numbers.size() != 3 || Rings.size() != 3)
    throw std::runtime_error("GrownUpGate on \"" + object().path() +
                             "\": needs three answers, numbers and rings");
}

bool GrownUpGate::open() const {
  return object().active_in_hierarchy();
}

engine::GameObject& GrownUpGate::AnswerButton(int number) const {
  for (size_t i = 0; i < shown_.size(); ++i)
    if (shown_[i] == number) return *Answers[i];
  throw std::runtime_error("the gate shows no " + std::to_string(number));
}

void GrownUpGate::Ask(std::function<void()> then) {
  then_ = std::move(then);
  engine::Random& random = engine().random();
  // The upper bound is exclusive: 3 to 9 plus 2 to 9, a sum of 5 to 18.
  const int a = random.Range(3, 10), b = random.Range(2, 10);
  right_ = a + b;
  // Two other numbers near the answer, so it cannot be told by its size; then the three shuffled.
  shown_ = {right_};
  while (shown_.size() < 3) {
    // Offsets run from -4 to 4, so 7 + 5 = 12 draws from 8 to 16; 12 itself is already in shown_
    // and is drawn again.
    const int other = right_ + random.Range(-4, 5);
    if (other > 0 && std::find(shown_.begin(), shown_.end(), other) == shown_.end()) shown_.push_back(other);
  }
  for (int i = 2; i > 0; --i) std::swap(shown_[size_t(i)], shown_[size_t(random.Range(0, i + 1))]);
  Question->text = std::to_string(a) + " + " + std::to_string(b) + " = ?";
  for (size_t i = 0; i < 3; ++i) {
    Numbers[i]->text = std::to_string(shown_[i]);
    Rings[i]->fill_amount = 0;
  }
  holding_ = -1;
  object().SetActive(true);
  engine().trace().Emit("gate", {{"outcome", std::string("opened")}, {"answer", int64_t(right_)}});
}

void GrownUpGate::Cancel() {
  if (open()) Close("cancelled");
}

void GrownUpGate::Close(const char* outcome) {
  object().SetActive(false);
  holding_ = -1;
  for (engine::UIImage* ring : Rings) ring->fill_amount = 0;
  engine().trace().Emit("gate", {{"outcome", std::string(outcome)}});
  // Taken out and cleared before the call, so a callback that asks the gate again keeps its new
  // request, and none runs twice.
  std::function<void()> then = std::move(then_);
  then_ = nullptr;
  if (std::string(outcome) == "passed" && then) then();
}

void GrownUpGate::Update() {
  if (!open()) return;
  engine::Input& input = engine().input();
  // Which answer the pointer holds down, if any.
  int held = -1;
  if (input.pointer_down())
    for (size_t i = 0; i < Answers.size(); ++i)
      if (input.pressed() == Answers[i]->id()) held = int(i);
  // Sliding to another answer or letting go empties the old ring, and a new hold starts from zero.
  if (held != holding_) {
    if (holding_ >= 0) Rings[size_t(holding_)]->fill_amount = 0;
    holding_ = held;
    held_from_ = engine().unscaled_time();
  }
  if (holding_ < 0) return;
  const double progress = (engine().unscaled_time() - held_from_) / kHoldSeconds;
  Rings[size_t(holding_)]->fill_amount = float(std::min(1.0, progress));
  // 1.5 s of the 2 gives 0.75, a ring three quarters full. The small tolerance keeps rounding from
  // costing an extra frame.
  if (progress < 1 - 1e-9) return;
  Close(shown_[size_t(holding_)] == right_ ? "passed" : "failed");
}

namespace {

GrownUpGate* GateOf(engine::Engine& engine) {
  if (engine.scene())
    for (engine::GameObject* o : engine.scene()->objects())
      if (auto* gate = o->Get<GrownUpGate>()) return gate;
  return nullptr;
}

}  // namespace

void ThroughGate(engine::Engine& engine, std::function<void()> then) {
  if (GrownUpGate* gate = GateOf(engine))
    gate->Ask(std::move(then));
  else
    engine.trace().Emit("gate", {{"outcome", std::string("missing")}});
}

bool CancelOpenGate(engine::Engine& engine) {
  GrownUpGate* gate = GateOf(engine);
  if (!gate || !gate->open()) return false;
  gate->Cancel();
  return true;
}

}  // namespace shell
