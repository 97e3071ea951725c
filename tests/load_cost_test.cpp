// What a scene's load keeps or leaves for later so that it costs little: the asset check's folder
// listings, the rule every named file goes through, the one block of room for a scene's particles, and
// the JSON reader's scans eight bytes at a time, and a file read by its size.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "engine/asset_path.h"
#include "engine/engine.h"
#include "engine/file_text.h"
#include "engine/json_read.h"
#include "engine/json_value.h"
#include "engine/object.h"
#include "engine/particles.h"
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

// A scene's emitters share one block of room made when it starts: each fills its own part of it, up to
// its cap, and one whose cap grows later moves to room of its own with the particles it has.
TEST(ParticleRoomTest, EmittersOfAStartedSceneKeepTheirOwnParticles) {
  engine::Engine engine;
  auto scene = std::make_unique<engine::Scene>(engine, "T");
  std::vector<engine::ParticleEmitter*> emitters;
  for (int i = 0; i < 3; ++i) {
    engine::ParticleEmitter& e = scene->Create("E" + std::to_string(i)).AddEmitter();
    e.object().local_position = {float(i), 0, 0};
    e.def.rate = 0;
    e.def.lifetime = 5;
    e.def.burst = 4;
    e.def.max_particles = 6;
    emitters.push_back(&e);
  }
  scene->Start();
  for (int round = 0; round < 2; ++round)  // the second round fills each to its cap of 6
    for (engine::ParticleEmitter* e : emitters) e->Play();
  for (size_t i = 0; i < emitters.size(); ++i) {
    ASSERT_EQ(emitters[i]->particles().size(), 6u) << i;
    for (const engine::Particle& p : emitters[i]->particles()) EXPECT_EQ(p.position.x, float(i)) << i;
  }
  // Past its room: the first emitter grows and keeps what it had; its neighbour is untouched.
  const std::vector<engine::Particle> before = emitters[0]->particles();
  emitters[0]->def.max_particles = 20;
  emitters[0]->Play();
  emitters[0]->Play();
  ASSERT_EQ(emitters[0]->particles().size(), 14u);
  for (size_t k = 0; k < before.size(); ++k)
    EXPECT_EQ(emitters[0]->particles()[k].velocity, before[k].velocity);
  for (const engine::Particle& p : emitters[1]->particles()) EXPECT_EQ(p.position.x, 1.f);
  // Particles that die leave in birth order, in the shared room as in an emitter's own.
  scene->Advance(4.999);
  EXPECT_EQ(emitters[1]->particles().size(), 6u);
  scene->Advance(0.01);
  EXPECT_TRUE(emitters[1]->particles().empty());
  EXPECT_THROW((void)emitters[1]->particles().at(0), std::out_of_range);
}

// Strings and runs of white space of every length, with what ends or breaks a plain run at every place
// in them (and so at every place in an eight-byte word): both readings of the document, the text copied
// and read in place, give ReadJson's values or its error.
TEST(JsonScanTest, EveryPlaceInAWordReadsAsReadJson) {
  auto verdict = [](const std::string& text, int how) {
    try {
      if (how == 0) return engine::ReadJson(text).dump();
      if (how == 1) return engine::ReadJsonDocument(text).root.dump();
      return engine::ReadJsonDocumentInPlace(text).root.dump();
    } catch (const engine::JsonReadError& e) {
      return std::string("error: ") + e.what();
    }
  };
  const std::string breaks[] = {"\\\"", "\\n", "\\u00e9", "\xc3\xa9", "\xff", "\t", "\x01", "\"", " ", "~"};
  for (size_t length = 0; length <= 20; ++length)
    for (size_t at = 0; at <= length; ++at)
      for (const std::string& b : breaks) {
        std::string inner(length, 'a');
        inner.insert(at, b);
        for (const std::string& text : {"[\"" + inner + "\"]", "{\"" + inner + "\": 1}", "[\"" + inner,
                                        std::string(at, ' ') + "[" + std::string(length, ' ') + "1" +
                                            std::string(length, '\n') + "]"}) {
          const std::string want = verdict(text, 0);
          EXPECT_EQ(verdict(text, 1), want) << text;
          EXPECT_EQ(verdict(text, 2), want) << text;
        }
      }
}

// A file is read straight into its text by its size: every size around the reads' edges comes back
// whole, as do a folder's and a missing file's reasons, and the limit.
TEST(FileTextTest, AFileReadByItsSizeComesBackWhole) {
  testing_support::TempDir dir("file_text");
  const fs::path file = dir.path / "f.json";
  for (size_t size :
       {size_t(0), size_t(1), size_t(7), size_t(65535), size_t(65536), size_t(65537), size_t(200000)}) {
    std::string bytes(size, 'x');
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>('a' + i % 26);
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
    std::string text = "left over", why;
    ASSERT_TRUE(engine::ReadFileText(file.string(), &text, &why)) << size << ": " << why;
    EXPECT_EQ(text, bytes) << size;
  }
  std::string text, why;
  EXPECT_FALSE(engine::ReadFileText(file.string(), &text, &why, 100000));
  EXPECT_EQ(why, "larger than 0 MB");
  EXPECT_FALSE(engine::ReadFileText(dir.path.string(), &text, &why));
  EXPECT_EQ(why, "it is a folder");
  EXPECT_FALSE(engine::ReadFileText((dir.path / "none").string(), &text, &why));
  EXPECT_EQ(why, "No such file or directory");
  // A file exactly at the limit is read; one byte over is not.
  std::ofstream(file, std::ios::binary | std::ios::trunc) << std::string(1000, 'y');
  EXPECT_TRUE(engine::ReadFileText(file.string(), &text, &why, 1000));
  EXPECT_EQ(text.size(), 1000u);
  EXPECT_FALSE(engine::ReadFileText(file.string(), &text, &why, 999));
}

}  // namespace
