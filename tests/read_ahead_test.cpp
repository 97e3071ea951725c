// Scene documents made ahead of their loads: a text read in slices gives the document read whole, at any
// slice size; a text that is not plainly valid ends the slices as failed; and a scene whose document was
// made ahead loads as it is on disk at its load (changed meanwhile, broken, or gone: as without the
// read-ahead).

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "engine/engine.h"
#include "engine/json_value.h"
#include "engine/scene.h"
#include "engine/scene_file.h"
#include "support.h"

using namespace engine;

namespace {

void Write(const std::filesystem::path& file, const std::string& text) {
  std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
}

// Every shape the reader pauses between: nested objects and arrays, empty ones, escapes, numbers of
// every kind, keys out of order, indentation past eight spaces.
const std::string kText = R"({
  "z": [1, -2, 3.5, 1e3, 18446744073709551615, -9223372036854775808, 0.1],
  "a": {"s": "tab\tquote\" \u00e9 \ud83d\ude00", "e": {}, "l": [], "n": null},
  "m": [[[]], [{"b": true, "a": false}], {"deep": {"er": [{"x": [1, [2, [3]]]}]}}],
          "indented": "far in",
  "": ""
}
)";

}  // namespace

TEST(ReadAheadTest, SlicesGiveTheDocumentReadWhole) {
  const std::string whole = ReadJsonDocumentInPlace(kText).root.dump();
  for (size_t bytes : {size_t{1}, size_t{2}, size_t{3}, size_t{7}, size_t{16}, size_t{64}, size_t{1} << 20}) {
    JsonSliceReader reader(kText);
    int calls = 0;
    while (reader.Read(bytes) == JsonSliceReader::State::kReading) ++calls;
    ASSERT_EQ(reader.state(), JsonSliceReader::State::kDone) << bytes;
    EXPECT_EQ(reader.Take().root.dump(), whole) << bytes;
    // A slice stops near its size: small slices take many calls, a large one takes one.
    if (bytes == 1) {
      EXPECT_GT(calls, 20);
    } else if (bytes == size_t{1} << 20) {
      EXPECT_EQ(calls, 0);
    }
  }
}

TEST(ReadAheadTest, TextThatIsNotPlainlyValidFails) {
  const std::string cases[] = {
      R"({"a": [1, 2,, 3]})",          // a syntax error in the middle
      R"({"a": 1, "b": 2, "a": 3})",   // a repeated key (the whole read only warns of it)
      R"({"a": [1, 2, 3]} trailing)",  // something after the document
      R"({"a": [1, 2, 3])",            // cut short
      "\xEF\xBB\xBF{}",                // a byte-order mark
  };
  for (const std::string& text : cases)
    for (size_t bytes : {size_t{1}, size_t{5}, size_t{1} << 20}) {
      JsonSliceReader reader(text);
      while (reader.Read(bytes) == JsonSliceReader::State::kReading) {
      }
      EXPECT_EQ(reader.state(), JsonSliceReader::State::kFailed) << text << " / " << bytes;
    }
}

TEST(ReadAheadTest, ASceneMadeAheadLoadsAsItsFileIsAtTheLoad) {
  testing_support::TempDir dir("read_ahead");
  const std::string start = (dir.path / "start.json").string();
  const std::string file = (dir.path / "t.json").string();
  auto scene_text = [](const std::string& name) {
    return R"({"objects": [{"name": ")" + name + R"(", "children": [{"name": "Child"}]}]})";
  };
  // A document of some 45 KB, made in about ten slices.
  std::string many;
  for (int i = 0; i < 2400; ++i) many += R"(, {"name": "C)" + std::to_string(i) + R"("})";
  auto big_text = [&](const std::string& name) {
    return R"({"objects": [{"name": ")" + name + R"(", "children": [{"name": "Child"})" + many + "]}]}";
  };
  enum class Then { kSame, kChanged, kBroken, kGone };
  for (Then then : {Then::kSame, Then::kChanged, Then::kBroken, Then::kGone}) {
    const std::string label = "case " + std::to_string(static_cast<int>(then));
    Write(start, scene_text("Start"));
    Write(file, big_text("Ahead"));
    EngineConfig config;
    config.keep_scene_documents = true;
    Engine engine(config);
    engine.AddSceneFile("Start", start);
    engine.AddSceneFile("T", file);
    engine.LoadScene("Start");                          // a first scene, so that frames run
    engine.ReadScenesAhead({"Start", "Unknown", "T"});  // (Start is kept: passed over)
    int frames = 0;
    while (engine.scene_documents().reading_ahead() && frames < 100) engine.Step(1.0 / 60), ++frames;
    EXPECT_GT(frames, 5) << label;  // the text read in one frame, its document in slices
    EXPECT_LT(frames, 100) << label;
    switch (then) {
      case Then::kSame:
        break;
      case Then::kChanged:  // the same size: only the text tells
        Write(file, big_text("Later"));
        break;
      case Then::kBroken:
        Write(file, R"({"objects": [)");
        break;
      case Then::kGone:
        std::filesystem::remove(file);
        break;
    }
    if (then == Then::kBroken || then == Then::kGone) {
      try {
        engine.LoadScene("T");
        ADD_FAILURE() << label << ": a scene loaded from a file that is broken or gone";
      } catch (const SceneFileError& e) {
        EXPECT_EQ(std::string(e.what()).rfind(file + ": ", 0), 0u) << e.what();
      }
      ASSERT_NE(engine.scene(), nullptr);
      EXPECT_NE(engine.scene()->FindByPath("Start/Child"), nullptr) << label;  // the scene before runs on
      continue;
    }
    engine.LoadScene("T");
    const std::string name = then == Then::kSame ? "Ahead" : "Later";
    EXPECT_NE(engine.scene()->FindByPath(name + "/C2399"), nullptr) << label;
    EXPECT_EQ(engine.scene()->FindByPath(then == Then::kSame ? "Later" : "Ahead"), nullptr) << label;
  }

  // Without kept documents (the window) nothing is made ahead.
  Engine window;
  window.AddSceneFile("T", file);
  window.ReadScenesAhead({"T"});
  EXPECT_FALSE(window.scene_documents().reading_ahead());
}

TEST(ReadAheadTest, ThePrefabsASceneNamesAreMadeAheadInsideItsFolder) {
  testing_support::TempDir dir("read_ahead_prefabs");
  std::filesystem::create_directories(dir.path / "scenes" / "prefabs");
  const std::string folder = (dir.path / "scenes").string() + "/";
  Write(folder + "start.json", R"({"objects": [{"name": "Start"}]})");
  Write(folder + "t.json", R"({"objects": [{"prefab": "prefabs/p.json"}, {"name": "Out", "children": [
                                {"prefab": "../outside.json"}]}]})");
  Write(folder + "prefabs/p.json",
        R"({"name": "P", "children": [{"prefab": "q.json"}, {"prefab": "p.json"}]})");
  Write(folder + "prefabs/q.json", R"({"name": "Q", "children": [{"name": "Old"}]})");
  Write((dir.path / "outside.json").string(), R"({"name": "Outside"})");
  EngineConfig config;
  config.keep_scene_documents = true;
  Engine engine(config);
  engine.AddSceneFile("Start", folder + "start.json");
  engine.AddSceneFile("T", folder + "t.json");
  engine.LoadScene("Start");
  engine.ReadScenesAhead({"T"});
  for (int i = 0; i < 100 && engine.scene_documents().reading_ahead(); ++i) engine.Step(1.0 / 60);
  const SceneDocuments& documents = engine.scene_documents();
  EXPECT_TRUE(documents.kept(folder + "t.json"));
  EXPECT_TRUE(documents.kept(folder + "prefabs/p.json"));
  EXPECT_TRUE(documents.kept(folder + "prefabs/q.json"));  // named by a prefab: inside its folder
  EXPECT_FALSE(documents.kept(folder + "../outside.json"));
  EXPECT_FALSE(documents.kept(folder + "outside.json"));
  EXPECT_FALSE(documents.kept((dir.path / "outside.json").string()));
  // A prefab changed after it was made ahead loads as it is now.
  Write(folder + "prefabs/q.json", R"({"name": "Q", "children": [{"name": "New"}]})");
  Write(folder + "t.json", R"({"objects": [{"prefab": "prefabs/p.json"}]})");
  try {
    engine.LoadScene("T");
    ADD_FAILURE() << "a prefab that holds itself loaded";
  } catch (const SceneFileError& e) {
    // p.json names itself: refused, naming the cycle, as without the read-ahead.
    EXPECT_NE(std::string(e.what()).find("would contain itself"), std::string::npos) << e.what();
  }
  Write(folder + "prefabs/p.json", R"({"name": "P", "children": [{"prefab": "q.json"}]})");
  engine.LoadScene("T");
  EXPECT_NE(engine.scene()->FindByPath("P/Q/New"), nullptr);
  EXPECT_EQ(engine.scene()->FindByPath("P/Q/Old"), nullptr);
}
