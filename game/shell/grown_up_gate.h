#pragma once
// The grown-up gate: stands in front of everything a child should not reach by chance (the web
// addresses the menu opens, quitting when a parent asked for that). It shows a sum and three numbers;
// the right number must be held for two seconds (a ring fills round it) to pass. A tap or a shorter
// hold does nothing, holding a wrong number, the close button or the back key shuts the gate, and only a pass
// runs what was asked, once. Its time is unscaled, so it works over a paused scene. Every outcome is in the
// trace ("gate": opened, passed, failed, cancelled).

#include <functional>
#include <vector>

#include "engine/behaviour.h"

namespace engine {
class Engine;
class GameObject;
struct Text;
struct UIImage;
}  // namespace engine

namespace shell {

class GrownUpGate : public engine::Behaviour {
 public:
  static constexpr const char* kTypeName = "GrownUpGate";
  static constexpr double kHoldSeconds = 2;
  GrownUpGate();
  void DeclareFields(engine::Fields& f) override;
  void Awake() override;
  void Update() override;

  /// Opens the gate with a new sum; `then` runs once when a grown-up passes. Asked again while open, the
  /// newer request replaces the older one.
  void Ask(std::function<void()> then);
  /// Shuts the gate; nothing runs (by "Gate_Cancel").
  void Cancel();
  bool open() const;
  /// The right answer of the sum shown, and the button that carries it.
  int answer() const { return right_; }
  engine::GameObject& AnswerButton(int number) const;

  engine::Text* Question = nullptr;
  std::vector<engine::Text*> Numbers;   ///< the three answers' numbers
  std::vector<engine::UIImage*> Rings;  ///< the three answers' rings, filled by the hold
  std::vector<engine::GameObject*> Answers;

 private:
  void Close(const char* outcome);

  std::function<void()> then_;
  std::vector<int> shown_;  ///< the number on each answer
  int right_ = 0;
  int holding_ = -1;      ///< the answer being held, or -1
  double held_from_ = 0;  ///< unscaled time the hold began
};

/// Runs `then` once a grown-up passes the gate of `engine`'s running scene. A scene without a gate
/// runs nothing (what it guards stays shut) and says so in the trace.
void ThroughGate(engine::Engine& engine, std::function<void()> then);

/// The back key's part: shuts the running scene's gate when it is open (true), so that the key does
/// nothing else that frame.
bool CancelOpenGate(engine::Engine& engine);

}  // namespace shell
