// Scene files: a good file builds objects, components, bindings and wiring; every kind of bad file is an
// error naming the file, the object and the field.

#include "engine/scene_file.h"

#include <gtest/gtest.h>

#include "engine/engine.h"
#include "engine/scene.h"
#include "engine/tween.h"
#include "support.h"

using namespace engine;

namespace {

class Controller : public Behaviour {
 public:
  static constexpr const char* kTypeName = "Controller";
  Controller() {
    RegisterOp("Lamp_Button_Func", [this] { ++lamp_presses; });
  }
  void DeclareFields(Fields& f) override {
    f.Bind("Table", &table);
    f.Bind("Lamp_Button", &lamp_button);
    f.Bind("Teeth", &teeth, 2);
    f.Optional("Bg_Sound", &bg_sound);
    f.Bind("Table_Time", &table_time);
    f.Bind("Helper", &helper);
  }
  Sprite* table = nullptr;
  Button* lamp_button = nullptr;
  std::vector<Sprite*> teeth;
  SoundSource* bg_sound = nullptr;
  float table_time = 0;
  testing_support::Probe* helper = nullptr;
  int lamp_presses = 0;
};

// Offers the exit panel's cancel operation from the start, as a scene controller does.
class PanelOwner : public Behaviour {
 public:
  static constexpr const char* kTypeName = "PanelOwner";
  PanelOwner() {
    RegisterOp("Exit_Panel_Off_Func", [this] {
      if (on_off) on_off();
    });
  }
  std::function<void()> on_off;
};

struct SceneFileTest : ::testing::Test {
  Engine engine;
  void SetUp() override {
    engine.registry().AddBehaviour<Controller>(Controller::kTypeName);
    engine.registry().AddBehaviour<testing_support::Probe>("Probe");
    engine.registry().AddBehaviour<PanelOwner>(PanelOwner::kTypeName);
    engine.registry().AddTag("StainInsideTeeth");
  }
  std::unique_ptr<Scene> Load(const std::string& text) {
    return LoadSceneText(engine, "T", text, "scenes/t.json");
  }
  std::string ErrorOf(const std::string& text) {
    try {
      Load(text);
    } catch (const SceneFileError& e) {
      return e.what();
    }
    return "(loaded)";
  }
};

const char* kGood = R"json({
  "controller": "GameController",
  "objects": [
    {"name": "Table", "position": [-20, 0], "sprite": {"color": "#FF000080", "order": 3}},
    {"name": "Mouth_Open", "scale": [0, 0], "active": false, "children": [
      {"name": "Tooth", "tag": "StainInsideTeeth", "sprite": {}, "collider": {"size": [0.5, 0.7], "trigger": true}},
      {"name": "Tooth_2", "tag": "StainInsideTeeth", "sprite": {}}]},
    {"name": "Helper", "behaviours": [{"type": "Probe"}]},
    {"name": "GameController", "behaviours": [{"type": "Controller", "fields": {
      "Table": "Table", "Lamp_Button": "Canvas/Lamp_Button", "Teeth": ["Mouth_Open/Tooth", "Tooth_2"],
      "Table_Time": 2.5, "Helper": "Helper"}}]},
    {"name": "Canvas", "canvas": {}, "children": [
      {"name": "Lamp_Button", "image": {"size": [200, 200]}, "button": {"operation": "Lamp_Button_Func", "pressable": false},
       "tweens": [{"id": "lamp_glow", "property": "image_alpha", "to": 0.5, "duration": 1, "loops": -1, "loop_type": "yoyo"}]}]}
  ]})json";

TEST_F(SceneFileTest, AGoodFileBuildsTheSceneAndBindsTheController) {
  auto scene = Load(kGood);
  GameObject* ctl_obj = scene->FindByPath("GameController");
  ASSERT_NE(ctl_obj, nullptr);
  auto* ctl = ctl_obj->Get<Controller>();
  ASSERT_NE(ctl, nullptr);
  EXPECT_EQ(ctl->type_name(), "Controller");
  EXPECT_EQ(ctl->table, scene->FindByPath("Table")->sprite());
  EXPECT_EQ(ctl->table->color.a, 128 / 255.0f);
  EXPECT_EQ(ctl->table->sorting_order, 3);
  ASSERT_EQ(ctl->teeth.size(), 2u);
  EXPECT_EQ(ctl->teeth[1], scene->FindByPath("Mouth_Open/Tooth_2")->sprite());
  EXPECT_EQ(ctl->bg_sound, nullptr);
  EXPECT_EQ(ctl->table_time, 2.5f);
  EXPECT_FALSE(scene->FindByPath("Mouth_Open")->active_self());
  EXPECT_EQ(scene->FindByPath("Mouth_Open/Tooth")->tag(), "StainInsideTeeth");
  EXPECT_FALSE(ctl->lamp_button->interactable());
  ASSERT_EQ(ctl->lamp_button->calls.size(), 1u);
  EXPECT_EQ(ctl->lamp_button->calls[0].target, ctl);
  EXPECT_EQ(ctl->lamp_button->operation(), "Lamp_Button_Func");
  EXPECT_TRUE(scene->tweens().HasConfigured("lamp_glow"));
  EXPECT_TRUE(engine.trace().events().empty()) << "building a scene reports nothing";
}

TEST_F(SceneFileTest, EveryProblemIsNamedWithFileObjectAndField) {
  struct Case {
    const char* what;
    std::string text;
    std::string expected;
  } cases[] = {
      {"not json", "{\"objects\": [", "scenes/t.json: not valid JSON"},
      {"top-level field", R"({"objects": [], "objetcs": []})",
       R"(scenes/t.json: field "objetcs": unknown field)"},
      {"object field", R"({"objects": [{"name": "Table", "sprit": {}}]})",
       R"(object "Table": field "sprit": unknown field)"},
      {"component field", R"({"objects": [{"name": "Table", "sprite": {"colour": "#fff"}}]})",
       R"(object "Table": field "sprite.colour": unknown field)"},
      {"unknown tag",
       R"({"objects": [{"name": "M", "children": [{"name": "Tooth_07", "tag": "StainInsideTeth"}]}]})",
       R"(scenes/t.json: object "M/Tooth_07": field "tag": unknown tag "StainInsideTeth")"},
      {"no name", R"({"objects": [{"tag": "Untagged"}]})",
       R"(field "name": every object needs a non-empty name)"},
      {"twin siblings", R"({"objects": [{"name": "A"}, {"name": "A"}]})",
       R"(object "A": field "name": two siblings share this name)"},
      {"wrong type", R"({"objects": [{"name": "A", "position": [0, "1"]}]})",
       R"(object "A": field "position[1]": expected a number, got string)"},
      {"bad colour", R"({"objects": [{"name": "A", "sprite": {"color": "#12345"}}]})",
       R"(field "sprite.color": expected a colour)"},
      {"behaviour type", R"({"objects": [{"name": "A", "behaviours": [{"type": "GamePlay_Pingiun"}]}]})",
       R"(object "A": field "behaviours[0].type": unknown behaviour type "GamePlay_Pingiun")"},
      {"behaviour field",
       R"({"objects": [{"name": "A", "behaviours": [{"type": "Probe", "fields": {"Tabel": "A"}}]}]})",
       R"(object "A": field "behaviours[0].fields.Tabel": unknown field of Probe)"},
      {"missing object",
       R"({"objects": [{"name": "T", "sprite": {}}, {"name": "A", "behaviours": [{"type": "Controller", "fields": {"Table": "Tabel"}}]}]})",
       R"(object "A": field "behaviours[0].fields.Table": no object "Tabel" in the scene)"},
      {"needs a component",
       R"({"objects": [{"name": "T"}, {"name": "A", "behaviours": [{"type": "Controller", "fields": {"Table": "T"}}]}]})",
       R"(field "behaviours[0].fields.Table": object "T" does not carry a sprite)"},
      {"missing binding",
       R"({"objects": [{"name": "T", "sprite": {}}, {"name": "A", "behaviours": [{"type": "Controller", "fields": {"Table": "T"}}]}]})",
       R"(field "behaviours[0].fields.Lamp_Button": missing binding: Controller needs a button here)"},
      {"ambiguous name",
       R"({"objects": [{"name": "P", "children": [{"name": "T", "sprite": {}}]}, {"name": "Q", "children": [{"name": "T", "sprite": {}}]},
                              {"name": "A", "behaviours": [{"type": "Controller", "fields": {"Table": "T"}}]}]})",
       R"("T" names 2 objects; give its path ("P/T"))"},
      {"short list",
       R"({"objects": [{"name": "T", "sprite": {}}, {"name": "A", "behaviours": [{"type": "Controller", "fields": {"Teeth": ["T"]}}]}]})",
       R"(field "behaviours[0].fields.Teeth": expected at least 2 entries, got 1)"},
      {"unknown operation",
       R"({"controller": "C", "objects": [{"name": "C", "behaviours": [{"type": "Probe"}]},
                              {"name": "Lamp_Button", "image": {}, "button": {"operation": "Lamp_Buton_Func"}}]})",
       R"(object "Lamp_Button": field "button.operation": unknown operation "Lamp_Buton_Func")"},
      {"button without image", R"({"objects": [{"name": "B", "button": {"operation": "X"}}]})",
       R"(object "B": field "button": a button needs a UI image)"},
      {"button without target", R"({"objects": [{"name": "B", "image": {}, "button": {"operation": "X"}}]})",
       R"(field "button.target": no target)"},
      {"operation and calls",
       R"({"controller": "C", "objects": [{"name": "C", "behaviours": [{"type": "Probe"}]},
                              {"name": "B", "image": {}, "button": {"operation": "X", "calls": [{"operation": "X"}]}}]})",
       R"(object "B": field "button": give either "operation" (and "target") or "calls", not both)"},
      {"call to nowhere",
       R"({"objects": [{"name": "B", "image": {}, "button": {"calls": [{"deactivate": "Exit_Panle"}]}}]})",
       R"(object "B": field "button.calls[0].deactivate": no object "Exit_Panle" in the scene)"},
      {"unknown ease",
       R"({"objects": [{"name": "B", "tweens": [{"id": "a", "property": "scale", "to": [1, 1], "duration": 1, "ease": "Ease_InOutSine"}]}]})",
       R"(object "B": field "tweens[0].ease": unknown ease "Ease_InOutSine")"},
      {"twin tween ids",
       R"({"objects": [{"name": "B", "tweens": [{"id": "a", "property": "scale", "to": 1, "duration": 1}, {"id": "a", "property": "scale", "to": 1, "duration": 1}]}]})",
       R"(field "tweens[1].id": two configured tweens share the id "a")"},
      {"animator property",
       R"({"objects": [{"name": "P", "animator": {"states": [{"name": "Idle", "tracks": [{"property": "wobble", "keys": [{"t": 0, "v": 1}]}]}]}}]})",
       R"(object "P": field "animator.states[0].tracks[0].property": unknown property "wobble")"},
      {"animator path",
       R"({"objects": [{"name": "P", "animator": {"states": [{"name": "Idle", "tracks": [{"path": "Arm", "property": "alpha", "keys": [{"t": 0, "v": 1}]}]}]}}]})",
       R"(object "P": field "animator.states[0].tracks[0].path": no child at "Arm")"},
      {"animator default", R"({"objects": [{"name": "P", "animator": {"default": "Idle", "states": []}}]})",
       R"(object "P": field "animator.default": no state named "Idle")"},
      {"negative size", R"({"objects": [{"name": "P", "collider": {"size": [-1, 1]}}]})",
       R"(object "P": field "collider": sizes cannot be negative)"},
  };
  for (auto& c : cases) {
    std::string error = ErrorOf(c.text);
    EXPECT_NE(error.find(c.expected), std::string::npos) << c.what << "\n  got: " << error;
    EXPECT_EQ(error.rfind("scenes/t.json:", 0), 0u) << c.what << ": the file is named first";
  }
}

TEST_F(SceneFileTest, AButtonRunsItsCallsInOrder) {
  // A panel's cancel button hides its own panel and runs an operation of the controller.
  const char* text = R"json({
    "controller": "C",
    "objects": [
      {"name": "Main Camera", "camera": {}},
      {"name": "C", "behaviours": [{"type": "PanelOwner"}]},
      {"name": "Canvas", "canvas": {}, "children": [
        {"name": "Exit_Panel", "image": {"size": [800, 600]}, "children": [
          {"name": "Cancel", "image": {"size": [200, 100]}, "button": {"calls": [
            {"operation": "Exit_Panel_Off_Func"}, {"deactivate": "Canvas/Exit_Panel"}]}}]}]}]})json";
  auto scene = Load(text);
  auto* owner = scene->FindByPath("C")->Get<PanelOwner>();
  GameObject* panel = scene->FindByPath("Canvas/Exit_Panel");
  int offs = 0;
  owner->on_off = [&] {
    ++offs;
    EXPECT_TRUE(panel->active_self()) << "the calls run in their order";
  };
  engine.RunScene(std::move(scene));
  engine.input().PointerDown({960, 540});
  engine.input().PointerUp({960, 540});
  engine.Step(1.0 / 60);
  EXPECT_EQ(offs, 1);
  EXPECT_FALSE(panel->active_self());
}

TEST_F(SceneFileTest, AMissingFileIsAnErrorNamingIt) {
  try {
    LoadSceneFile(engine, "X", "/nonexistent/x.json");
    FAIL();
  } catch (const SceneFileError& e) {
    EXPECT_NE(std::string(e.what()).find("/nonexistent/x.json"), std::string::npos);
  }
}

}  // namespace
