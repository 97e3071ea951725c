// The grown-up gate in the real scenes: in front of the menu's addresses and, with "noquit", of the
// exit panel's Yes. Driven on game time through real input.

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "engine/components.h"
#include "game_support.h"
#include "shell/settings.h"

namespace {

using testing_support::Game;

struct Menu : Game {
  Menu() {
    shell::Settings(engine).developer_url = "https://store.test/maker";
    Load("MainMenu");
    RunToGameTime(7.2);
    Tap("Setting_Button");
    Run(0.7);
  }
  std::vector<std::string> Urls() { return engine.recording_platform()->urls; }
  engine::GameObject& Wrong() {
    shell::GrownUpGate& gate = Gate();
    for (engine::GameObject* a : gate.Answers)
      if (a != &gate.AnswerButton(gate.answer())) return *a;
    throw std::runtime_error("no wrong answer");
  }
  std::vector<std::string> Outcomes() {
    std::vector<std::string> out;
    for (auto* e : engine.trace().OfKind("gate")) out.push_back(e->Text("outcome"));
    return out;
  }
};

// A tap, a short hold and a wrong answer open nothing; the right answer held to the end opens the
// address once, with the link's own half second after it.
TEST(GateTest, OnlyTheRightAnswerHeldToTheEndOpensTheAddressOnce) {
  Menu m;
  m.Tap("MoreGame_Button");
  shell::GrownUpGate& gate = m.Gate();
  ASSERT_TRUE(gate.open());
  engine::GameObject& right = gate.AnswerButton(gate.answer());

  m.Tap(right.path());
  EXPECT_TRUE(gate.open()) << "a tap is not enough";
  m.Hold(right, 1.5);
  EXPECT_TRUE(gate.open()) << "nor a hold shorter than two seconds";
  m.Run(1);
  EXPECT_TRUE(m.Urls().empty());

  // Half held, the ring shows the way; let go, it empties.
  const engine::Vec2 p = engine::ScreenPointOf(m.engine, right);
  m.engine.input().PointerDown(p);
  m.Run(1);
  const engine::UIImage* ring = right.FindDescendant("Ring")->image();
  EXPECT_NEAR(ring->fill_amount, 0.5, 0.03);
  m.engine.input().PointerUp(p);
  m.Run(0.1);
  EXPECT_EQ(ring->fill_amount, 0);

  m.Hold(m.Wrong(), 2.1);
  EXPECT_FALSE(gate.open()) << "a wrong answer shuts the gate";
  m.Run(1);
  EXPECT_TRUE(m.Urls().empty());

  m.Tap("MoreGame_Button");
  ASSERT_TRUE(gate.open());
  m.PassGate();
  EXPECT_FALSE(gate.open());
  m.Run(0.4);
  EXPECT_TRUE(m.Urls().empty()) << "the link's half second runs from the pass";
  m.Run(5);
  EXPECT_EQ(m.Urls(), std::vector<std::string>{"https://store.test/maker"});
  EXPECT_EQ(m.Outcomes(), (std::vector<std::string>{"opened", "failed", "opened", "passed"}));
}

// The close button and the back key shut the gate and open nothing; while it is open, what lies
// beneath takes no touch.
TEST(GateTest, CancelledItOpensNothingAndOpenItCoversTheScene) {
  Menu m;
  m.Tap("RateUs_Button");
  m.Tap("Rate_Button");
  ASSERT_TRUE(m.Gate().open());
  m.Tap("Canvas/Grown_Up_Gate/Board/Gate_Close_Button");
  EXPECT_FALSE(m.Gate().open());
  EXPECT_TRUE(m.Active("RateUs_Panel")) << "the pop-up stays as it was";
  m.Tap("RateUs_Close_Button");
  m.Tap("MoreGame_Button");
  ASSERT_TRUE(m.Gate().open());
  m.Back();
  EXPECT_FALSE(m.Gate().open());
  EXPECT_FALSE(m.Active("Exit_Panel")) << "the back key shut the gate and did nothing else";
  m.Tap("PrivacyPolicy_Button");
  m.Tap("Policy_Link_Button");
  ASSERT_TRUE(m.Gate().open());
  m.Tap("Play_Button");
  m.Run(6);
  EXPECT_EQ(m.scene_name(), "MainMenu") << "play lies under the gate";
  EXPECT_TRUE(m.Urls().empty());
  EXPECT_EQ(m.Outcomes(), (std::vector<std::string>{"opened", "cancelled", "opened", "cancelled", "opened"}));
}

// Each gate asks a sum of its own: the answer and two other numbers, all different, shuffled.
TEST(GateTest, EachGateShowsASumAndThreeDifferentNumbers) {
  Menu m;
  std::set<std::string> questions;
  std::set<size_t> right_places;
  for (int i = 0; i < 20; ++i) {
    m.Tap("MoreGame_Button");
    shell::GrownUpGate& gate = m.Gate();
    int a = 0, b = 0;
    ASSERT_EQ(std::sscanf(gate.Question->text.c_str(), "%d + %d = ?", &a, &b), 2) << gate.Question->text;
    EXPECT_EQ(a + b, gate.answer());
    std::set<std::string> numbers;
    for (size_t k = 0; k < 3; ++k) {
      numbers.insert(gate.Numbers[k]->text);
      if (gate.Numbers[k]->text == std::to_string(gate.answer())) right_places.insert(k);
    }
    EXPECT_EQ(numbers.size(), 3u);
    EXPECT_EQ(numbers.count(std::to_string(gate.answer())), 1u);
    questions.insert(gate.Question->text);
    gate.Cancel();
  }
  EXPECT_GT(questions.size(), 5u);
  EXPECT_EQ(right_places.size(), 3u) << "the answer is not always in the same place";
}

// With "noquit", the exit panel's Yes quits only through the gate, over the panel's paused game time;
// without it, Yes quits at once.
TEST(GateTest, WithNoquitTheExitPanelsYesQuitsOnlyThroughTheGate) {
  for (bool noquit : {false, true}) {
    SCOPED_TRACE(noquit ? "noquit" : "plain");
    Game g;
    shell::Settings(g.engine).noquit = noquit;
    g.Load("Selection");
    g.Run(2);
    g.Back();
    g.Run(1);  // the panel's pause holds from 0.5 s
    ASSERT_EQ(g.engine.time_scale(), 0);
    g.Tap("Exit_Yes_Button");
    EXPECT_EQ(g.engine.quit_requested(), !noquit);
    if (!noquit) continue;
    EXPECT_TRUE(g.Gate().open());
    g.Tap(g.Gate().AnswerButton(g.Gate().answer()).path());
    EXPECT_FALSE(g.engine.quit_requested());
    g.PassGate();
    EXPECT_TRUE(g.engine.quit_requested());
  }
}

}  // namespace
