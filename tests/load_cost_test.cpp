// What a scene's load keeps or leaves for later so that it costs little: the asset check's folder
// listings and the rule every named file goes through.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "engine/asset_path.h"
#include "engine/object.h"
#include "engine/scene.h"
#include "engine_sdl/asset_check.h"
#include "support.h"

namespace fs = std::filesystem;

namespace {

TEST(AssetPathTest, APathStaysInsideItsFolderOnlyWithoutAnUpwardPart) {
  struct Case {
    const char* path;
    bool inside;
  } cases[] = {
      {"a.svg", true},        {"pinguin/table.svg", true}, {"a//b.svg", true},   {"./a.svg", true},
      {"..a/b..svg", true},   {"a/.../b", true},           {"", false},          {"/etc/passwd", false},
      {"..", false},          {"../a.svg", false},         {"a/../../b", false}, {"a/..", false},
      {"a/../b.svg", false},  {"a\\b.svg", false},         {"a\nb.svg", false},  {"a\x7f.svg", false},
      {"a//../b.svg", false}, {"a/./../b", false},
  };
  for (const Case& c : cases) EXPECT_EQ(engine::StaysInsideFolder(c.path), c.inside) << c.path;
}

// The check of existence reads a folder's listing once and answers for its files from it; what the
// listing does not plainly show is looked at itself, so the verdicts are those of a look at each file.
TEST(AssetListingTest, VerdictsFromTheListingAreThoseOfALookAtEachFile) {
  testing_support::TempDir dir("asset_listing");
  fs::create_directories(dir.path / "sprites/room/folder.svg");
  std::ofstream(dir.path / "sprites/room/a.svg") << "<svg/>";
  std::ofstream(dir.path / "sprites/elsewhere.svg") << "<svg/>";
  fs::create_symlink(dir.path / "sprites/elsewhere.svg", dir.path / "sprites/room/link.svg");
  fs::create_symlink(dir.path / "sprites/gone.svg", dir.path / "sprites/room/dangling.svg");
  engine_sdl::AssetChecker checker(dir.path.string(), engine_sdl::AssetChecker::Mode::kExists);
  auto problem = [&](const std::string& image) {
    testing_support::World w;
    w.scene->Create("Thing").AddSprite().image = image;
    try {
      checker.Check(*w.scene);
    } catch (const engine_sdl::AssetError& e) {
      return std::string(e.what());
    }
    return std::string();
  };
  EXPECT_EQ(problem("room/a.svg"), "");  // lists the folder
  // A file made after its folder was listed is found.
  std::ofstream(dir.path / "sprites/room/late.svg") << "<svg/>";
  struct Case {
    const char* image;
    const char* problem;  // "" : none
  } cases[] = {
      {"room/late.svg", ""},
      {"room/link.svg", ""},  // a link to a file is a file
      {"room/./a.svg", ""},
      {"room//a.svg", ""},
      {"room/dangling.svg", "file not found"},
      {"room/folder.svg", "not a file"},
      {"room/missing.svg", "file not found"},
      {"room/a.svg/", "file not found"},
      {"room/a.svg/b.svg", "file not found"},
      {"nothere/a.svg", "file not found"},
  };
  for (const Case& c : cases) {
    const std::string got = problem(c.image);
    if (*c.problem == '\0')
      EXPECT_EQ(got, "") << c.image;
    else
      EXPECT_NE(got.find(std::string("\"") + c.image + "\": " + c.problem), std::string::npos)
          << c.image << ": " << got;
  }
}

}  // namespace
