// The engine keeps the document of every scene file and prefab it read: a file whose text changed
// between two loads (even to one of the same size) is read as it is now, a broken one is refused as
// before, and the text it held before loads again.

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "engine/engine.h"
#include "engine/scene.h"
#include "engine/scene_file.h"
#include "support.h"

using namespace engine;

namespace {

void Write(const std::filesystem::path& file, const std::string& text) {
  std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
}

}  // namespace

TEST(SceneDocumentsTest, AFileIsReadAsItIsAtEachLoad) {
  testing_support::TempDir dir("scene_documents");
  std::filesystem::create_directories(dir.path / "prefabs");
  const std::string scene = (dir.path / "t.json").string();
  const auto prefab = dir.path / "prefabs" / "part.json";
  auto scene_text = [](const char* name) {
    return std::string(R"({"objects": [{"prefab": "prefabs/part.json"}, {"name": ")") + name + "\"}]}";
  };
  auto prefab_text = [](const char* child) {
    return std::string(R"({"name": "Part", "children": [{"name": ")") + child + "\"}]}";
  };
  struct Step {
    const char* scene_name;  // the root the scene file names (nullptr: a broken file)
    const char* part_child;  // the child the prefab names
  };
  // Names of one length: the texts change and their sizes do not.
  const Step steps[] = {{"First", "Old"}, {"First", "Old"}, {"Again", "New"},
                        {nullptr, "New"}, {"First", "Old"}, {"First", "New"}};
  for (const bool keep : {true, false}) {
    EngineConfig config;
    config.keep_scene_documents = keep;
    Engine engine(config);
    for (const Step& step : steps) {
      Write(scene, step.scene_name ? scene_text(step.scene_name) : R"({"objects": [)");
      Write(prefab, prefab_text(step.part_child));
      const std::string label = std::string(keep ? "kept: " : "not kept: ") +
                                (step.scene_name ? step.scene_name : "broken") + "/" + step.part_child;
      if (!step.scene_name) {
        try {
          LoadSceneFile(engine, "T", scene);
          ADD_FAILURE() << label << ": a broken file loaded";
        } catch (const SceneFileError& e) {
          EXPECT_EQ(std::string(e.what()).rfind(scene + ": ", 0), 0u) << e.what();
        }
        continue;
      }
      auto loaded = LoadSceneFile(engine, "T", scene);
      const std::string other_name = std::string(step.scene_name) == "First" ? "Again" : "First";
      const std::string other_child = std::string(step.part_child) == "Old" ? "New" : "Old";
      EXPECT_NE(loaded->FindByPath(step.scene_name), nullptr) << label;
      EXPECT_EQ(loaded->FindByPath(other_name), nullptr) << label;
      EXPECT_NE(loaded->FindByPath(std::string("Part/") + step.part_child), nullptr) << label;
      EXPECT_EQ(loaded->FindByPath("Part/" + other_child), nullptr) << label;
    }
  }
}
