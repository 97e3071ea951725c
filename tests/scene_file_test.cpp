// Scene files: a good file builds objects, components, bindings and wiring; every kind of bad file is an
// error naming the file, the object and the field.

#include "engine/scene_file.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "engine/engine.h"
#include "engine/scene.h"
#include "engine/tween.h"
#include "support.h"

using namespace engine;

namespace {

// Stands in for a scene's controller. Its fields take in the kinds of binding the tests need: a
// sprite, a button, a list with a minimum length, an optional sound, a number and another
// behaviour. The error cases spell out these field names, the type name and the operation name, so
// renaming one here means changing the JSON and the expected messages too.
class Controller : public Behaviour {
 public:
  static constexpr const char* kTypeName = "Controller";
  // The operation is registered on construction, so its name is known when the loader looks up a
  // button's "operation". An operation the target lacks is a load error, as the "unknown
  // operation" case shows, not something found out at the first press.
  Controller() {
    RegisterOp("Lamp_Button_Func", [this] { ++lamp_presses; });
  }
  // Ties each key of the JSON "fields" object to a member. The order matters to the tests: with
  // only "Table" given, several bindings are missing and the error names Lamp_Button, the next one
  // declared; with "Lamp_Button" given as well, it names Teeth.
  void DeclareFields(Fields& f) override {
    f.Bind("Table", &table);
    f.Bind("Lamp_Button", &lamp_button);
    // The last argument is the least number of entries accepted: ["T"] fails with "expected at
    // least 2 entries, got 1", while the two teeth of kGood just meet it.
    f.Bind("Teeth", &teeth, 2);
    // Unlike Bind, Optional lets the key be left out. The member then keeps its initial value, so
    // code that uses bg_sound must be ready for null.
    f.Optional("Bg_Sound", &bg_sound);
    f.Bind("Table_Time", &table_time);
    // Binds to another behaviour instead of a built-in component: the JSON names an object, and
    // the pointer is to the Probe that object carries.
    f.Bind("Helper", &helper);
  }
  // The pointers refer to parts of the loaded scene and are not owned here. They start as null so
  // that a field the loader did not fill can be told from one it did.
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
    // on_off is looked at when the operation runs, not when it is registered, so a test can set it
    // after loading. The check is needed because calling an empty std::function throws
    // std::bad_function_call.
    RegisterOp("Exit_Panel_Off_Func", [this] {
      if (on_off) on_off();
    });
  }
  // Set by a test once the scene is loaded, since the loader constructs the behaviour and leaves
  // the test no earlier chance.
  std::function<void()> on_off;
};

// Binds a sprite of its own object's parts ("./Spot"), as a prefab's behaviours do.
class Holder : public Behaviour {
 public:
  static constexpr const char* kTypeName = "Holder";
  // The path in the JSON, not this declaration, makes the binding local: "./Spot" is looked up
  // below the object that carries the Holder, and a miss is reported as no object "below" that
  // object.
  void DeclareFields(Fields& f) override { f.Bind("Spot", &spot); }
  Sprite* spot = nullptr;
};

// A scene file in tests/data/scene_files, beside its prefabs folder.
const std::string kBesidePrefabs = std::string(DENTAL_SOURCE_DIR) + "/tests/data/scene_files/t.json";

// GoogleTest builds a new fixture for each TEST_F, so tests do not share an engine. Within one
// test, though, all loads go through the same engine, so a load that fails must not spoil the ones
// after it.
struct SceneFileTest : ::testing::Test {
  Engine engine;
  // Types and tags have to be registered before the first load, because the loader refuses a
  // behaviour type or a tag it does not know. A new behaviour used in the JSON of these tests
  // needs its line here.
  void SetUp() override {
    engine.registry().AddBehaviour<Controller>(Controller::kTypeName);
    engine.registry().AddBehaviour<testing_support::Probe>("Probe");
    engine.registry().AddBehaviour<PanelOwner>(PanelOwner::kTypeName);
    engine.registry().AddBehaviour<Holder>(Holder::kTypeName);
    engine.registry().AddTag("StainInsideTeeth");
  }
  // The text comes from the argument, so "scenes/t.json" need not exist on disk. The name serves
  // as the start of error messages and as the place from which prefab names are resolved.
  std::unique_ptr<Scene> Load(const std::string& text) {
    return LoadSceneText(engine, "T", text, "scenes/t.json");
  }
  // Returns the loader's message, or "(loaded)" when the text was accepted. No expected text
  // occurs in "(loaded)", so a bad scene that loads fails its case and the output says why.
  // Exceptions of other types are not caught and fail the whole test.
  std::string ErrorOf(const std::string& text, const std::string& file = "scenes/t.json") {
    try {
      LoadSceneText(engine, "T", text, file);
    } catch (const SceneFileError& e) {
      return e.what();
    }
    return "(loaded)";
  }
};

// The scene leans on the loader in several ways at once. The controller binds Canvas/Lamp_Button,
// which comes later in the file, so bindings can be resolved only after the objects exist.
// "Tooth_2" is a bare name, allowed because just one object has it, while "Mouth_Open/Tooth" is a
// full path. The button gives no target, so its operation goes to the object named by
// "controller".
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

// Loads kGood once and compares what the controller holds with what path lookups find. The
// pointers must be identical, which shows that fields refer to the scene's own components and not
// to copies.
TEST_F(SceneFileTest, AGoodFileBuildsTheSceneAndBindsTheController) {
  auto scene = Load(kGood);
  GameObject* ctl_obj = scene->FindByPath("GameController");
  // ASSERT ends the test here if the object is missing; EXPECT would go on and dereference null in
  // the next line.
  ASSERT_NE(ctl_obj, nullptr);
  auto* ctl = ctl_obj->Get<Controller>();
  ASSERT_NE(ctl, nullptr);
  EXPECT_EQ(ctl->type_name(), "Controller");
  EXPECT_EQ(ctl->table, scene->FindByPath("Table")->sprite());
  // The last two digits of "#FF000080" are the alpha: hexadecimal 80 is 128, so the value is 128 /
  // 255, about 0.502. EXPECT_EQ compares floats exactly, so the loader has to arrive at the very
  // same float.
  EXPECT_EQ(ctl->table->color.a, 128 / 255.0f);
  EXPECT_EQ(ctl->table->sorting_order, 3);
  // The size has to be asserted before teeth[1] is read, or a short list would be indexed past its
  // end.
  ASSERT_EQ(ctl->teeth.size(), 2u);
  // The JSON gave only "Tooth_2", so this shows that a bare name is found below a parent, even one
  // that is inactive like Mouth_Open.
  EXPECT_EQ(ctl->teeth[1], scene->FindByPath("Mouth_Open/Tooth_2")->sprite());
  // kGood leaves out "Bg_Sound": an optional field stays null and the load still succeeds.
  EXPECT_EQ(ctl->bg_sound, nullptr);
  EXPECT_EQ(ctl->table_time, 2.5f);
  EXPECT_FALSE(scene->FindByPath("Mouth_Open")->active_self());
  EXPECT_EQ(scene->FindByPath("Mouth_Open/Tooth")->tag(), "StainInsideTeeth");
  EXPECT_FALSE(ctl->lamp_button->interactable());
  // The short form "operation" ends up as a list of one call, the same form that "calls" fills.
  // Its target is the controller, although the button names none.
  ASSERT_EQ(ctl->lamp_button->calls.size(), 1u);
  EXPECT_EQ(ctl->lamp_button->calls[0].target, ctl);
  EXPECT_EQ(ctl->lamp_button->operation(), "Lamp_Button_Func");
  EXPECT_TRUE(scene->tweens().HasConfigured("lamp_glow"));
  EXPECT_TRUE(engine.trace().events().empty()) << "building a scene reports nothing";
}

// Each case is a small scene with a fault and a part of the message it must give. Only one problem
// is reported per load, so a case with several depends on which comes first: "short list" also
// lacks Table and Lamp_Button, yet the bad value that was given is reported. Indices in field
// paths count from 0, so in "keys out of time order" the times 0, 0.5, 0.25 put the blame on
// keys[2].
TEST_F(SceneFileTest, EveryProblemIsNamedWithFileObjectAndField) {
  // "what" only labels a failure. "expected" is searched for anywhere in the message, so it may
  // leave out the file and object, or the end of a long sentence, where another case already
  // covers them.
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
       R"(object "P": field "collider.size[0]": expected a number from 0 to 10000, got -1)"},
      {"negative height", R"({"objects": [{"name": "P", "collider": {"size": [1, -0.5]}}]})",
       R"(object "P": field "collider.size[1]": expected a number from 0 to 10000, got -0.5)"},
      {"negative radius", R"({"objects": [{"name": "P", "collider": {"shape": "circle", "radius": -1}}]})",
       R"(object "P": field "collider.radius": expected a number from 0 to 10000, got -1)"},
      {"not an object", "[]", "scenes/t.json: the file must hold one JSON object"},
      {"no objects", R"({"controller": "C"})", R"(field "objects": expected an array of objects)"},
      {"controller not a name", R"({"controller": 3, "objects": []})",
       R"(field "controller": expected an object name or path)"},
      {"no such controller", R"({"controller": "C", "objects": []})",
       R"(field "controller": no object "C" in the scene)"},
      {"controller below nothing", R"({"controller": "./C", "objects": [{"name": "C"}]})",
       R"(field "controller": "./C" is below nothing)"},
      {"object not an object", R"({"objects": [{"name": "M", "children": [3]}]})",
       R"(object "M/?": expected an object)"},
      {"slash in name", R"({"objects": [{"name": "A/B"}]})",
       R"(object "A/B": field "name": a name cannot hold '/')"},
      {"children not a list", R"({"objects": [{"name": "A", "children": {}}]})",
       R"(object "A": field "children": expected an array of objects)"},
      {"component not an object", R"({"objects": [{"name": "A", "sprite": []}]})",
       R"(object "A": field "sprite": expected an object)"},
      {"not an integer", R"({"objects": [{"name": "A", "sprite": {"order": 1.5}}]})",
       R"(field "sprite.order": expected an integer, got number)"},
      {"not a flag", R"({"objects": [{"name": "A", "active": "no"}]})",
       R"(object "A": field "active": expected true or false, got string)"},
      {"not a string", R"({"objects": [{"name": "A", "tag": 1}]})",
       R"(object "A": field "tag": expected a string, got number)"},
      {"short vector", R"({"objects": [{"name": "A", "position": [1]}]})",
       R"(object "A": field "position": expected an array of 2 to 3 numbers)"},
      {"sprite mask", R"({"objects": [{"name": "A", "sprite": {"mask": "within"}}]})",
       R"(field "sprite.mask": expected "none", "inside" or "outside", got "within")"},
      {"fill method", R"({"objects": [{"name": "A", "image": {"fill_method": "round"}}]})",
       R"(field "image.fill_method": expected "none", "horizontal", "vertical" or "radial", got "round")"},
      {"collider shape", R"({"objects": [{"name": "A", "collider": {"shape": "star"}}]})",
       R"(field "collider.shape": expected "box" or "circle", got "star")"},
      {"body type", R"({"objects": [{"name": "A", "rigidbody": {"type": "floating"}}]})",
       R"(field "rigidbody.type": expected "dynamic", "kinematic" or "static", got "floating")"},
      {"negative emitter", R"({"objects": [{"name": "A", "emitter": {"burst": -1}}]})",
       R"(object "A": field "emitter.burst": expected an integer from 0 to 10000, got -1)"},
      {"behaviours not a list", R"({"objects": [{"name": "A", "behaviours": {}}]})",
       R"(object "A": field "behaviours": expected an array)"},
      {"behaviour without type", R"({"objects": [{"name": "A", "behaviours": [{}]}]})",
       R"(field "behaviours[0].type": every behaviour needs a type)"},
      {"fields not an object",
       R"({"objects": [{"name": "A", "behaviours": [{"type": "Probe", "fields": []}]}]})",
       R"(field "behaviours[0].fields": expected an object of field bindings)"},
      {"missing list binding",
       R"({"objects": [{"name": "T", "sprite": {}}, {"name": "L", "image": {}, "button": {"operation": "Lamp_Button_Func", "target": "A"}},
                       {"name": "A", "behaviours": [{"type": "Controller", "fields": {"Table": "T", "Lamp_Button": "L"}}]}]})",
       R"(field "behaviours[0].fields.Teeth": missing binding: Controller needs a sprite here)"},
      {"list not a list",
       R"({"objects": [{"name": "A", "behaviours": [{"type": "Controller", "fields": {"Teeth": "T"}}]}]})",
       R"(field "behaviours[0].fields.Teeth": expected an array of object names or paths)"},
      {"no object at path",
       R"({"objects": [{"name": "A", "behaviours": [{"type": "Controller", "fields": {"Table": "A/Tabel"}}]}]})",
       R"(field "behaviours[0].fields.Table": no object at path "A/Tabel")"},
      {"nothing below",
       R"({"objects": [{"name": "H", "children": [{"name": "Spot", "sprite": {}}], "behaviours": [{"type": "Holder", "fields": {"Spot": "./Spto"}}]}]})",
       R"(object "H": field "behaviours[0].fields.Spot": no object at "./Spto" below "H")"},
      {"call below its button",
       R"({"objects": [{"name": "B", "image": {}, "button": {"calls": [{"activate": "./Lid"}]}}]})",
       R"(object "B": field "button.calls[0].activate": no object at "./Lid" below "B")"},
      {"empty calls", R"({"objects": [{"name": "B", "image": {}, "button": {"calls": []}}]})",
       R"(object "B": field "button.calls": expected a non-empty array of calls)"},
      {"button without operation",
       R"({"objects": [{"name": "B", "image": {}, "button": {"pressable": true}}]})",
       R"(object "B": field "button.operation": a button needs an operation to run)"},
      {"call without operation",
       R"({"objects": [{"name": "B", "image": {}, "button": {"calls": [{"target": "B"}]}}]})",
       R"(field "button.calls[0].operation": a call needs an operation to run)"},
      {"activate beside an operation",
       R"({"objects": [{"name": "B", "image": {}, "button": {"calls": [{"activate": "B", "operation": "X"}]}}]})",
       R"(field "button.calls[0]": "activate" stands alone in its call)"},
      {"tweens not a list", R"({"objects": [{"name": "B", "tweens": {}}]})",
       R"(object "B": field "tweens": expected an array)"},
      {"empty tween id",
       R"({"objects": [{"name": "B", "tweens": [{"id": "", "property": "scale", "to": 1, "duration": 1}]}]})",
       R"(field "tweens[0].id": an id cannot be empty)"},
      {"tween without property", R"({"objects": [{"name": "B", "tweens": [{"to": 1, "duration": 1}]}]})",
       R"(field "tweens[0].property": every tween needs a property)"},
      {"tween property",
       R"({"objects": [{"name": "B", "tweens": [{"property": "wobble", "to": 1, "duration": 1}]}]})",
       R"(field "tweens[0].property": unknown property "wobble")"},
      {"tween without target",
       R"({"objects": [{"name": "B", "tweens": [{"property": "scale", "duration": 1}]}]})",
       R"(field "tweens[0].to": every tween needs a target value)"},
      {"tween without duration",
       R"({"objects": [{"name": "B", "tweens": [{"property": "scale", "to": 1}]}]})",
       R"(field "tweens[0].duration": every tween needs a duration)"},
      {"negative duration",
       R"({"objects": [{"name": "B", "tweens": [{"property": "scale", "to": 1, "duration": -0.5}]}]})",
       R"(field "tweens[0].duration": expected a number from 0 to 86400, got -0.5)"},
      {"no loops",
       R"({"objects": [{"name": "B", "tweens": [{"property": "scale", "to": 1, "duration": 1, "loops": 0}]}]})",
       R"(field "tweens[0].loops": expected -1 (for ever) or a count of 1 or more)"},
      {"loops below for ever",
       R"({"objects": [{"name": "B", "tweens": [{"property": "scale", "to": 1, "duration": 1, "loops": -2}]}]})",
       R"(field "tweens[0].loops": expected -1 (for ever) or a count of 1 or more)"},
      {"loop type",
       R"({"objects": [{"name": "B", "tweens": [{"property": "scale", "to": 1, "duration": 1, "loop_type": "pingpong"}]}]})",
       R"(field "tweens[0].loop_type": expected "restart" or "yoyo", got "pingpong")"},
      {"states not a list", R"({"objects": [{"name": "P", "animator": {"states": {}}}]})",
       R"(object "P": field "animator.states": expected an array)"},
      {"state without name", R"({"objects": [{"name": "P", "animator": {"states": [{}]}}]})",
       R"(field "animator.states[0].name": every state needs a name)"},
      {"twin states",
       R"({"objects": [{"name": "P", "animator": {"states": [{"name": "Idle"}, {"name": "Idle"}]}}]})",
       R"(field "animator.states[1].name": two states named "Idle")"},
      {"tracks not a list",
       R"({"objects": [{"name": "P", "animator": {"states": [{"name": "Idle", "tracks": {}}]}}]})",
       R"(field "animator.states[0].tracks": expected an array)"},
      {"track without property",
       R"({"objects": [{"name": "P", "animator": {"states": [{"name": "Idle", "tracks": [{"keys": [{"t": 0, "v": 1}]}]}]}}]})",
       R"(field "animator.states[0].tracks[0].property": every track needs a property)"},
      {"no keys",
       R"({"objects": [{"name": "P", "animator": {"states": [{"name": "Idle", "tracks": [{"property": "alpha", "keys": []}]}]}}]})",
       R"(field "animator.states[0].tracks[0].keys": expected a non-empty array of keys)"},
      {"key without time",
       R"({"objects": [{"name": "P", "animator": {"states": [{"name": "Idle", "tracks": [{"property": "alpha", "keys": [{"v": 1}]}]}]}}]})",
       R"(field "animator.states[0].tracks[0].keys[0].t": every key needs a time)"},
      {"keys out of time order",
       R"({"objects": [{"name": "P", "animator": {"states": [{"name": "Idle", "tracks": [{"property": "alpha", "keys": [{"t": 0, "v": 1}, {"t": 0.5, "v": 0}, {"t": 0.25, "v": 1}]}]}]}}]})",
       R"(object "P": field "animator.states[0].tracks[0].keys[2].t": keys must be in time order)"},
      {"key at a negative time",
       R"({"objects": [{"name": "P", "animator": {"states": [{"name": "Idle", "tracks": [{"property": "alpha", "keys": [{"t": -2, "v": 1}, {"t": 0.5, "v": 0}]}]}]}}]})",
       R"(object "P": field "animator.states[0].tracks[0].keys[0].t": expected a number from 0 to 86400, got -2)"},
      {"sprite key without sprite",
       R"({"objects": [{"name": "P", "animator": {"states": [{"name": "Idle", "tracks": [{"property": "sprite", "keys": [{"t": 0}]}]}]}}]})",
       R"(field "animator.states[0].tracks[0].keys[0].sprite": a sprite key needs a sprite)"},
      {"key without value",
       R"({"objects": [{"name": "P", "animator": {"states": [{"name": "Idle", "tracks": [{"property": "alpha", "keys": [{"t": 0}]}]}]}}]})",
       R"(field "animator.states[0].tracks[0].keys[0].v": every key needs a value)"},
      {"one number for a vector",
       R"({"objects": [{"name": "P", "animator": {"states": [{"name": "Idle", "tracks": [{"property": "position", "keys": [{"t": 0, "v": 1}]}]}]}}]})",
       R"(field "animator.states[0].tracks[0].keys[0].v": expected an array of 3 numbers)"},
  };
  // The checks are EXPECT, not ASSERT, so one wrong message does not hide the results of the cases
  // after it.
  for (auto& c : cases) {
    std::string error = ErrorOf(c.text);
    EXPECT_NE(error.find(c.expected), std::string::npos) << c.what << "\n  got: " << error;
    // rfind with position 0 can match only at the very start, so this is a "starts with" test: it
    // gives 0 when the message begins with the file name and npos otherwise. The search above
    // would accept the name anywhere.
    EXPECT_EQ(error.rfind("scenes/t.json:", 0), 0u) << c.what << ": the file is named first";
  }
}

// tests/data/scene_files/prefabs: layer.json names parts/part.json twice, which names spot.json beside
// itself; variant.json is spot.json's object under another name.
TEST_F(SceneFileTest, PrefabsNestAndEachInstanceBindsItsOwnParts) {
  // The text is given here, but the file name passed with it lies beside the real prefabs folder,
  // and "prefabs/layer.json" is resolved from there. The second entry uses the same prefab with
  // its own name and children, so no Part may appear below Own.
  auto scene = LoadSceneText(engine, "T", R"json({"objects": [
    {"prefab": "prefabs/layer.json", "position": [0, 1]},
    {"prefab": "prefabs/layer.json", "name": "Own", "children": [{"prefab": "prefabs/parts/spot.json", "name": "Given"}]},
    {"prefab": "prefabs/variant.json"}]})json",
                             kBesidePrefabs);
  // Comparing the whole list, not single lookups, also catches objects that should not be there.
  // It fixes the order as well: a parent comes before its children, and siblings keep the order of
  // the file.
  std::vector<std::string> paths;
  for (GameObject* o : scene->objects()) paths.push_back(o->path());
  EXPECT_EQ(paths, (std::vector<std::string>{"Layer", "Layer/Part", "Layer/Part/Spot", "Layer/Part_2",
                                             "Layer/Part_2/Spot", "Own", "Own/Given", "Variant"}))
      << "the children given beside an entry replace its own, and name prefabs from the scene file's folder";

  EXPECT_EQ(scene->FindByPath("Layer")->local_position.y, 1)
      << "a key beside the entry replaces the prefab's";
  // Both parts come from one prefab file yet stand at x 1 and x 2, so what is set on one instance
  // must not reach the other.
  EXPECT_EQ(scene->FindByPath("Layer/Part")->local_position.x, 1);
  EXPECT_EQ(scene->FindByPath("Layer/Part_2")->local_position.x, 2);
  // The entry for Own gives a name and children but no sprite, so this order has to come from the
  // prefab: keys the entry leaves out are kept.
  EXPECT_EQ(scene->FindByPath("Own")->sprite()->sorting_order, 1);
  // The scene's entry holds nothing but the prefab name, so both this height and the sorting order
  // below come from the prefab files.
  EXPECT_EQ(scene->FindByPath("Variant")->local_position.y, 3);
  EXPECT_EQ(scene->FindByPath("Variant")->sprite()->sorting_order, 5) << "a variant is its prefab's object";

  for (const char* part : {"Layer/Part", "Layer/Part_2"}) {
    GameObject* o = scene->FindByPath(part);
    // The scene holds several objects named Spot, so a bare name would be ambiguous. Each Holder
    // must get the sprite below its own part; a loader that resolved the prefab once and reused
    // the result would give both the same one.
    EXPECT_EQ(o->Get<Holder>()->spot, scene->FindByPath(std::string(part) + "/Spot")->sprite())
        << part << " binds its own part";
    // The count is taken anew for each part, because the tween started for the first may still be
    // running when the second is checked. Exactly one more must run: two more would mean that
    // playing one part's tween had started the other's too.
    const size_t running = scene->tweens().running();
    scene->tweens().PlayConfigured(o->id());
    EXPECT_EQ(scene->tweens().running(), running + 1) << part << " has its own tween, played through it";
  }
}

// Here the fault lies in a prefab or in the entry that names it. The object path is followed by
// the prefab file in which the fault was met, and a "?" stands for an object whose name is not yet
// known because its prefab was refused. Where the entry gives a name, as in "missing", that name
// is used.
TEST_F(SceneFileTest, APrefabProblemNamesTheFilesItComesFrom) {
  // "entry" is pasted into the objects array as it is, so it may hold more than one entry: "an id
  // twice" uses two, since the same prefab has to be placed twice for its tween id to clash.
  struct Case {
    const char* what;
    std::string entry;
    std::string expected;
  } cases[] = {
      {"no file name", R"({"prefab": ""})", R"(object "?": field "prefab": expected a file name)"},
      {"leaves its folder", R"({"prefab": "../scenes/prefabs/black_cover.json"})",
       R"(field "prefab": "../scenes/prefabs/black_cover.json" must stay inside the folder of the file that names it)"},
      {"absolute", R"({"prefab": "/etc/hostname"})", R"("/etc/hostname" must stay inside the folder)"},
      {"leaves the folder of a prefab", R"({"prefab": "prefabs/escape.json"})",
       R"(object "Escape/?" (prefab "prefabs/escape.json"): field "prefab": "../t.json" must stay inside)"},
      {"missing", R"({"prefab": "prefabs/nowhere.json", "name": "N"})",
       R"(object "N": field "prefab": cannot read ")"},
      {"not one object", R"({"prefab": "prefabs/list.json"})",
       R"(prefabs/list.json" must hold one JSON object)"},
      {"holds itself", R"({"prefab": "prefabs/self.json"})",
       R"(object "Self/?" (prefab "prefabs/self.json"): field "prefab": "prefabs/self.json" would contain itself: )"
       R"(prefabs/self.json -> prefabs/self.json)"},
      {"holds itself through another", R"({"prefab": "prefabs/cycle_b.json"})",
       R"(object "B/Between/A/?" (prefab "prefabs/cycle_a.json"): field "prefab": "prefabs/cycle_b.json" would )"
       R"(contain itself: prefabs/cycle_b.json -> prefabs/cycle_a.json -> prefabs/cycle_b.json)"},
      {"a problem inside", R"({"prefab": "prefabs/broken.json"})",
       R"(object "Broken/Bad" (prefab "prefabs/broken.json"): field "sprit": unknown field)"},
      {"an id twice", R"({"prefab": "prefabs/ids.json"}, {"prefab": "prefabs/ids.json", "name": "Glow_2"})",
       R"(object "Glow_2" (prefab "prefabs/ids.json"): field "tweens[0].id": two configured tweens share the id "glow")"},
  };
  for (auto& c : cases) {
    // kBesidePrefabs has to be passed as the file name; with the default "scenes/t.json" the
    // prefab names would be resolved from another folder.
    std::string error = ErrorOf(R"({"objects": [)" + c.entry + "]}", kBesidePrefabs);
    EXPECT_NE(error.find(c.expected), std::string::npos) << c.what << "\n  got: " << error;
    EXPECT_EQ(error.rfind(kBesidePrefabs + ":", 0), 0u) << c.what << ": the scene file is named first";
  }
}

// A prefab file is known by the file itself, not by the name it is given: one that holds itself under
// another name (a symbolic link, a second hard link) is refused as a cycle, and two names of one file in
// one scene are one prefab.
TEST_F(SceneFileTest, APrefabIsKnownByItsFileWhateverItIsNamed) {
  namespace fs = std::filesystem;
  // The links are made at run time in a folder of the test's own, and "again.json" is replaced
  // between the two passes below.
  testing_support::TempDir dir("prefab_names");
  fs::create_directories(dir.path / "prefabs");
  // The stream is a temporary, destroyed at the end of the statement, which flushes and closes the
  // file before anything reads it. The prefab names again.json, which does not exist yet; the loop
  // makes it a second name for this very file.
  std::ofstream(dir.path / "prefabs" / "a.json")
      << R"({"name": "A", "children": [{"prefab": "again.json"}]})";
  std::ofstream(dir.path / "prefabs" / "plain.json") << R"({"name": "Plain"})";
  // Two names for one file without a cycle, for the load at the end of the test: being the same
  // file must not be enough to refuse a prefab.
  fs::create_hard_link(dir.path / "prefabs" / "plain.json", dir.path / "prefabs" / "plain_too.json");
  // No file is written under this name. It only tells the loader which folder the prefab names
  // start from and what to put at the head of its errors.
  const std::string scene = (dir.path / "t.json").string();
  // The two literals join into one string. The chain shows the names as they were given, a.json
  // and then again.json, although both are the same file; comparing names alone would not see the
  // cycle at this point.
  const std::string cycle =
      R"(object "A/?" (prefab "prefabs/a.json"): field "prefab": "prefabs/again.json" would contain itself: )"
      R"(prefabs/a.json -> prefabs/again.json)";
  for (const char* how : {"symbolic link", "hard link"}) {
    // In the first pass there is nothing to remove, which fs::remove reports by returning false,
    // not by throwing. In the second it removes the symbolic link itself and leaves a.json alone;
    // without this the hard link could not be created, as its name would be taken.
    fs::remove(dir.path / "prefabs" / "again.json");
    // The std::string makes this a comparison of text, not of pointers. The two calls also read
    // their first path differently: a hard link needs a path that is valid from the current
    // directory, while the symbolic link stores "a.json" and resolves it from the folder the link
    // is in.
    if (std::string(how) == "hard link")
      fs::create_hard_link(dir.path / "prefabs" / "a.json", dir.path / "prefabs" / "again.json");
    else
      fs::create_symlink("a.json", dir.path / "prefabs" / "again.json");
    const std::string error = ErrorOf(R"({"objects": [{"prefab": "prefabs/a.json"}]})", scene);
    EXPECT_NE(error.find(cycle), std::string::npos) << how << "\n  got: " << error;
  }
  // The second entry has to be renamed, since both prefabs are called "Plain" and two siblings may
  // not share a name.
  auto loaded = LoadSceneText(engine, "T", R"({"objects": [
    {"prefab": "prefabs/plain.json"}, {"prefab": "prefabs/plain_too.json", "name": "Other"}]})",
                              scene);
  EXPECT_NE(loaded->FindByPath("Plain"), nullptr);
  EXPECT_NE(loaded->FindByPath("Other"), nullptr);
}

// Drives a whole press through the engine: load, run the scene, press and release the pointer,
// step once. The button's two calls act on different objects, the first on the controller and the
// second on the panel that holds the button.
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
  // The raw pointers are fetched before the scene is moved into the engine, because the local
  // unique_ptr is null afterwards. The objects themselves do not move, so the pointers stay good
  // while the engine holds the scene.
  auto* owner = scene->FindByPath("C")->Get<PanelOwner>();
  GameObject* panel = scene->FindByPath("Canvas/Exit_Panel");
  int offs = 0;
  owner->on_off = [&] {
    ++offs;
    // The order can be seen only from inside the first call. After both, offs is 1 and the panel
    // is hidden whichever ran first, so the checks at the end would not notice a swap.
    EXPECT_TRUE(panel->active_self()) << "the calls run in their order";
  };
  engine.RunScene(std::move(scene));
  // Press and release are at one point, which has to fall on Cancel, 200 by 100 and given no
  // position of its own. If the layout changes so that the point misses it, offs stays 0.
  engine.input().PointerDown({960, 540});
  engine.input().PointerUp({960, 540});
  engine.Step(1.0 / 60);
  // One press and release must run the list once: 0 would mean the press never reached the button,
  // 2 that it was handled twice.
  EXPECT_EQ(offs, 1);
  EXPECT_FALSE(panel->active_self());
}

// Uses LoadSceneFile, which reads from disk, where the other tests of the fixture hand over the
// text. FAIL is reached only if the load returns, and an exception of another type is not caught
// and fails the test as well.
TEST_F(SceneFileTest, AMissingFileIsAnErrorNamingIt) {
  try {
    LoadSceneFile(engine, "X", "/nonexistent/x.json");
    FAIL();
  } catch (const SceneFileError& e) {
    EXPECT_NE(std::string(e.what()).find("/nonexistent/x.json"), std::string::npos);
  }
}

// Every scene file and prefab is in the layout tools/scenes/format.py writes, so an edit shows as the
// lines it changes.
TEST(SceneFilesTest, AreInTheirCompactLayout) {
  // The shell returns a non-zero status when it cannot find python3, and the test is then skipped
  // instead of failing on a machine without it. The redirection keeps the version text out of the
  // test output.
  if (std::system("python3 --version > /dev/null 2>&1") != 0) GTEST_SKIP() << "no python3 here";
  const std::string script = std::string(DENTAL_SOURCE_DIR) + "/tools/scenes/format.py";
  // The single quotes keep a source folder with spaces in its path as one argument. With --check,
  // an exit status of 0 is what counts as a pass.
  EXPECT_EQ(std::system(("python3 '" + script + "' --check").c_str()), 0) << "run tools/scenes/format.py";
}

}  // namespace
