#include "engine/prefs.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/trace.h"
#include "support.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const fs::path& p, const std::string& bytes) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << bytes;
}

std::vector<std::string> Listing(const fs::path& dir) {
  std::vector<std::string> names;
  for (auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// A fresh folder per test, removed afterwards; warnings are collected.
class PrefsTest : public ::testing::Test {
 protected:
  Prefs Open(const fs::path& dir) {
    return Prefs(dir.string(), [this](const std::string& m) { warnings_.push_back(m); });
  }
  Prefs Open() { return Open(dir_); }
  fs::path File() const { return dir_ / "prefs.json"; }

  testing_support::TempDir temp_{"prefs_test"};
  fs::path dir_ = temp_.path;
  std::vector<std::string> warnings_;
};

TEST_F(PrefsTest, ValuesSurviveReopeningAndAreStoredWithTheirTypes) {
  fs::path nested = dir_ / "data" / "save";  // the folder does not exist yet
  {
    Prefs p = Open(nested);
    EXPECT_EQ(p.file(), (nested / "prefs.json").string());
    p.SetInt("Sound_OnOff", 0);
    p.SetString("ObjectToFind", "Tooth");
    p.SetInt("Max", INT_MAX);
    p.SetInt("Min", INT_MIN);
    p.SetInt("Changes", 1);
    p.SetString("Changes", "now text");  // a key may change type
    p.SetString("Greeting", "zähne 歯");
  }
  Prefs q = Open(nested);
  EXPECT_EQ(q.GetInt("Sound_OnOff"), 0);
  EXPECT_EQ(q.GetString("ObjectToFind"), "Tooth");
  EXPECT_EQ(q.GetInt("Max"), INT_MAX);
  EXPECT_EQ(q.GetInt("Min"), INT_MIN);
  EXPECT_EQ(q.GetString("Changes"), "now text");
  EXPECT_EQ(q.GetInt("Changes"), 0);
  EXPECT_EQ(q.GetString("Greeting"), "zähne 歯");
  EXPECT_TRUE(warnings_.empty());
  EXPECT_EQ(Listing(nested), std::vector<std::string>{"prefs.json"});  // no temporary file left behind

  auto j = nlohmann::json::parse(ReadFile(nested / "prefs.json"));
  EXPECT_TRUE(j["Sound_OnOff"].is_number_integer());
  EXPECT_EQ(j["Sound_OnOff"], 0);
  EXPECT_TRUE(j["ObjectToFind"].is_string());
  EXPECT_EQ(j["ObjectToFind"], "Tooth");
}

TEST_F(PrefsTest, UnwrittenAndWrongTypeKeysReadAsDefaults) {
  Prefs p = Open();
  EXPECT_EQ(p.GetInt("Never"), 0);
  EXPECT_EQ(p.GetString("Never"), "");
  p.SetString("Text", "7");
  p.SetInt("Number", 7);
  EXPECT_EQ(p.GetInt("Text"), 0);
  EXPECT_EQ(p.GetString("Number"), "");
  EXPECT_EQ(p.GetString("Text"), "7");
  EXPECT_EQ(p.GetInt("Number"), 7);
}

TEST_F(PrefsTest, EveryWriteIsTraced) {
  Trace trace;
  Prefs p = Open();
  p.SetTrace(&trace);
  p.SetInt("Sound_OnOff", 1);
  p.SetInt("Sound_OnOff", 1);  // the same value again is still a write
  p.SetString("ObjectToFind", "Brush");
  auto prefs = trace.OfKind("pref");
  ASSERT_EQ(prefs.size(), 3u);
  EXPECT_EQ(prefs[0]->Text("key"), "Sound_OnOff");
  ASSERT_NE(std::get_if<int64_t>(prefs[0]->Get("value")), nullptr);
  EXPECT_EQ(std::get<int64_t>(*prefs[0]->Get("value")), 1);
  EXPECT_EQ(prefs[2]->Text("key"), "ObjectToFind");
  ASSERT_NE(std::get_if<std::string>(prefs[2]->Get("value")), nullptr);
  EXPECT_EQ(std::get<std::string>(*prefs[2]->Get("value")), "Brush");
}

TEST_F(PrefsTest, WriteKilledBeforeRenameKeepsTheOldValues) {
  Open().SetInt("Sound_OnOff", 1);
  Open().SetString("ObjectToFind", "Tooth");
  // The game was killed while writing the next change: half a temporary file beside the intact old one.
  WriteFile(dir_ / "prefs.json.tmp", "{\n  \"ObjectToFind\": \"Mir");
  Prefs p = Open();
  EXPECT_EQ(p.GetInt("Sound_OnOff"), 1);
  EXPECT_EQ(p.GetString("ObjectToFind"), "Tooth");
  EXPECT_TRUE(warnings_.empty());
  EXPECT_EQ(p.set_aside(), "");
  EXPECT_EQ(Listing(dir_), std::vector<std::string>{"prefs.json"});
}

struct Damage {
  const char* name;
  std::string bytes;
  const char* what;  // expected in the warning
};
void PrintTo(const Damage& d, std::ostream* os) {
  *os << d.name << ", " << d.bytes.size() << " bytes, warns of: " << d.what;
}

class DamagedPrefsTest : public PrefsTest, public ::testing::WithParamInterface<Damage> {};

TEST_P(DamagedPrefsTest, IsSetAsideAndTheStoreStartsEmpty) {
  WriteFile(File(), GetParam().bytes);
  Prefs p = Open();
  const std::string aside = File().string() + ".damaged";
  EXPECT_EQ(p.set_aside(), aside);
  ASSERT_EQ(warnings_.size(), 1u);
  EXPECT_NE(warnings_[0].find(File().string() + " is damaged"), std::string::npos) << warnings_[0];
  EXPECT_NE(warnings_[0].find(GetParam().what), std::string::npos) << warnings_[0];
  EXPECT_NE(warnings_[0].find("kept as " + aside), std::string::npos) << warnings_[0];
  EXPECT_EQ(ReadFile(aside), GetParam().bytes);  // nothing lost
  EXPECT_FALSE(fs::exists(File()));
  EXPECT_EQ(p.GetInt("Sound_OnOff"), 0);

  // The store works from then on and never touches the copy set aside.
  p.SetInt("Sound_OnOff", 1);
  EXPECT_EQ(Open().GetInt("Sound_OnOff"), 1);
  EXPECT_EQ(ReadFile(aside), GetParam().bytes);
  EXPECT_EQ(warnings_.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Files, DamagedPrefsTest,
    ::testing::Values(Damage{"Garbage", std::string("\x00\xff\x13garbage\n", 11), "parse error at line 1"},
                      Damage{"Truncated", "{\"Sound_OnOff\": 0, \"ObjectToFi", "parse error at line 1"},
                      Damage{"TopLevelArray", "[{\"Sound_OnOff\": 0}]", "top level is a JSON array"},
                      Damage{"TopLevelNumber", "17", "top level is a JSON number"},
                      Damage{"Empty", "", "empty"},
                      Damage{"NestedDeep", std::string(100000, '['), "nested deeper than 100 levels"},
                      // Unknown keys past any the game writes: rewritten on every toggle, it would make
                      // each one slow.
                      Damage{"Huge", "{\"Junk\": \"" + std::string(2 << 20, 'j') + "\"}",
                             "larger than 1 MB"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PrefsTest, EarlierDamagedCopiesAreNeverOverwritten) {
  WriteFile(dir_ / "prefs.json.damaged", "first");
  WriteFile(dir_ / "prefs.json.damaged.1", "second");
  WriteFile(File(), "third");
  Prefs p = Open();
  EXPECT_EQ(p.set_aside(), File().string() + ".damaged.2");
  EXPECT_EQ(ReadFile(dir_ / "prefs.json.damaged"), "first");
  EXPECT_EQ(ReadFile(dir_ / "prefs.json.damaged.1"), "second");
  EXPECT_EQ(ReadFile(dir_ / "prefs.json.damaged.2"), "third");
  ASSERT_EQ(warnings_.size(), 1u);
  EXPECT_NE(warnings_[0].find("prefs.json.damaged.2"), std::string::npos) << warnings_[0];
}

TEST_F(PrefsTest, ABadValueDropsOnlyThatKey) {
  for (const char* bad : {"1.5", "3.0", "true", "null", "[1]", "{\"a\": 1}", "2147483648", "-2147483649",
                          "18446744073709551616"}) {
    SCOPED_TRACE(bad);
    warnings_.clear();
    const std::string text =
        std::string("{\"Sound_OnOff\": 0, \"ObjectToFind\": \"Tooth\", \"Level\": -3, \"Broken\": ") + bad +
        "}";
    WriteFile(File(), text);
    Prefs p = Open();
    EXPECT_EQ(p.GetInt("Sound_OnOff"), 0);
    EXPECT_EQ(p.GetString("ObjectToFind"), "Tooth");
    EXPECT_EQ(p.GetInt("Level"), -3);
    EXPECT_EQ(p.GetInt("Broken"), 0);
    EXPECT_EQ(p.GetString("Broken"), "");
    ASSERT_EQ(warnings_.size(), 1u);
    EXPECT_NE(warnings_[0].find("\"Broken\""), std::string::npos) << warnings_[0];
    EXPECT_NE(warnings_[0].find(File().string()), std::string::npos) << warnings_[0];
    EXPECT_EQ(p.set_aside(), "");
    EXPECT_EQ(ReadFile(File()), text);  // left in place, untouched
  }
}

TEST_F(PrefsTest, MemoryOnlyStoreWritesNothing) {
  // Run from inside the test folder so a stray relative "prefs.json" would show.
  fs::path before = fs::current_path();
  fs::current_path(dir_);
  {
    Prefs p("", [this](const std::string& m) { warnings_.push_back(m); });
    p.SetInt("Sound_OnOff", 1);
    p.SetString("ObjectToFind", "Tooth");
    EXPECT_EQ(p.GetInt("Sound_OnOff"), 1);
    EXPECT_EQ(p.GetString("ObjectToFind"), "Tooth");
    EXPECT_EQ(p.file(), "");
  }
  fs::current_path(before);
  EXPECT_TRUE(Listing(dir_).empty());
  EXPECT_TRUE(warnings_.empty());
}

TEST_F(PrefsTest, ARepeatedKeyWarnsAndKeepsTheLastValue) {
  WriteFile(File(), R"({"Sound_OnOff": 1, "Level": 4, "Sound_OnOff": 0})");
  Prefs p = Open();
  EXPECT_EQ(p.GetInt("Sound_OnOff"), 0);
  EXPECT_EQ(p.GetInt("Level"), 4);
  EXPECT_EQ(p.set_aside(), "");
  ASSERT_EQ(warnings_.size(), 1u);
  EXPECT_NE(
      warnings_[0].find(File().string() + ": the key \"Sound_OnOff\" appears twice; the last value is kept"),
      std::string::npos)
      << warnings_[0];
}

// The trace tells a write that reached the disk from one that did not.
TEST_F(PrefsTest, AFailedSaveIsTracedAsNotSaved) {
  Trace trace;
  Prefs p = Open();
  p.SetTrace(&trace);
  p.SetInt("Sound_OnOff", 1);
  fs::remove_all(dir_);
  p.SetInt("Sound_OnOff", 0);
  p.SetString("ObjectToFind", "Mirror");
  auto prefs = trace.OfKind("pref");
  ASSERT_EQ(prefs.size(), 3u);
  EXPECT_EQ(prefs[0]->Get("saved"), nullptr);
  for (size_t i : {1u, 2u}) {
    ASSERT_NE(prefs[i]->Get("saved"), nullptr) << i;
    EXPECT_EQ(std::get<bool>(*prefs[i]->Get("saved")), false) << i;
  }
}

TEST_F(PrefsTest, FailedSaveKeepsValuesAndWarnsOnce) {
  Prefs p = Open();
  p.SetInt("Sound_OnOff", 1);
  fs::remove_all(dir_);  // the data folder vanished under the game
  p.SetInt("Sound_OnOff", 0);
  p.SetString("ObjectToFind", "Mirror");
  EXPECT_EQ(p.GetInt("Sound_OnOff"), 0);
  EXPECT_EQ(p.GetString("ObjectToFind"), "Mirror");
  ASSERT_EQ(warnings_.size(), 1u);
  EXPECT_NE(warnings_[0].find("could not save " + File().string()), std::string::npos) << warnings_[0];

  // Once the folder is back, the next write saves everything, including what failed before.
  fs::create_directories(dir_);
  p.SetInt("Level", 2);
  Prefs q = Open();
  EXPECT_EQ(q.GetInt("Sound_OnOff"), 0);
  EXPECT_EQ(q.GetString("ObjectToFind"), "Mirror");
  EXPECT_EQ(q.GetInt("Level"), 2);
  EXPECT_EQ(warnings_.size(), 1u);

  // A new failure after a good save is news again.
  fs::remove_all(dir_);
  p.SetInt("Level", 3);
  EXPECT_EQ(warnings_.size(), 2u);
}

// The temporary file a save writes first cannot be made (its name is taken by a folder) or cannot be
// written (the disk is full): the save fails with one warning for the whole run of failures, the old file
// keeps every byte, and the changes stay in memory.
TEST_F(PrefsTest, ASaveThatCannotWriteItsTemporaryFileWarnsOnceAndLeavesTheOldFile) {
  struct Case {
    const char* name;
    void (*block)(const fs::path& tmp);
    const char* what;  // in the warning
    std::vector<std::string> listing;
  } cases[] = {
      {"folder",
       [](const fs::path& tmp) {
         fs::create_directories(tmp);
         WriteFile(tmp / "keep", "x");
       },
       "creating",
       {"prefs.json", "prefs.json.tmp"}},
      {"full",
       [](const fs::path& tmp) {
         std::error_code ec;
         fs::create_symlink("/dev/full", tmp, ec);
       },
       "writing",
       {"prefs.json"}},
  };
  for (const Case& c : cases) {
    if (std::string(c.name) == "full" && !fs::exists("/dev/full")) continue;
    const fs::path dir = dir_ / c.name;
    {
      Prefs first = Open(dir);
      first.SetInt("Sound_OnOff", 1);
      first.SetString("ObjectToFind", "Tooth");
    }
    const std::string old = ReadFile(dir / "prefs.json");
    warnings_.clear();
    Prefs p = Open(dir);
    c.block(dir / "prefs.json.tmp");
    p.SetInt("Sound_OnOff", 0);
    c.block(dir / "prefs.json.tmp");
    p.SetString("ObjectToFind", "Mirror");
    ASSERT_EQ(warnings_.size(), 1u) << c.name;
    EXPECT_NE(warnings_[0].find("could not save " + (dir / "prefs.json").string()), std::string::npos)
        << warnings_[0];
    EXPECT_NE(warnings_[0].find(std::string(c.what) + " " + (dir / "prefs.json.tmp").string()),
              std::string::npos)
        << warnings_[0];
    EXPECT_EQ(ReadFile(dir / "prefs.json"), old) << c.name;
    EXPECT_EQ(Listing(dir), c.listing) << c.name;
    EXPECT_EQ(p.GetInt("Sound_OnOff"), 0) << c.name;
    EXPECT_EQ(p.GetString("ObjectToFind"), "Mirror") << c.name;
  }
}

// The wait for the disk runs on the store's own thread, after the write has returned with the file in
// place. A store moved, or ended, while its flush is still to come keeps every value and warns of nothing.
TEST_F(PrefsTest, AStoreMovedOrEndedWithItsFlushToComeKeepsEveryValue) {
  {
    Prefs first = Open();
    for (int level = 1; level <= 20; ++level) first.SetInt("Level", level);
    Prefs moved(std::move(first));
    moved.SetString("ObjectToFind", "Mirror");
    EXPECT_TRUE(moved.WaitFlushed());
    moved.SetInt("Sound_OnOff", 1);
    EXPECT_EQ(nlohmann::json::parse(ReadFile(File()))["Sound_OnOff"], 1);  // in the file on return
  }
  EXPECT_TRUE(warnings_.empty());
  Prefs again = Open();
  EXPECT_EQ(again.GetInt("Level"), 20);
  EXPECT_EQ(again.GetString("ObjectToFind"), "Mirror");
  EXPECT_EQ(again.GetInt("Sound_OnOff"), 1);
  EXPECT_TRUE(again.WaitFlushed());
  EXPECT_EQ(Listing(dir_), std::vector<std::string>{"prefs.json"});
}

// Several keys set at one moment are saved once, when the outermost batch closes; until then the file is
// as it was. The trace records follow then, in the order of the writes and with the values written.
TEST_F(PrefsTest, ABatchSavesItsWritesOnceWhenItClosesAndTracesThemInOrder) {
  Trace trace;
  Prefs p = Open();
  p.SetTrace(&trace);
  p.SetInt("Piggy_Played", 0);
  const std::string before = ReadFile(File());
  {
    Prefs::Batch batch(p);
    p.SetInt("Pinguin_Played", 1);
    p.SetInt("Piggy_Played", 0);  // already held
    {
      Prefs::Batch inner(p);
      p.SetInt("Pinguin_Played", 2);
    }
    p.SetInt("Pinguin_Played", 1);
    EXPECT_EQ(ReadFile(File()), before);
    EXPECT_EQ(trace.OfKind("pref").size(), 1u);
  }
  auto j = nlohmann::json::parse(ReadFile(File()));
  EXPECT_EQ(j["Pinguin_Played"], 1);
  EXPECT_EQ(j["Piggy_Played"], 0);
  auto prefs = trace.OfKind("pref");
  ASSERT_EQ(prefs.size(), 5u);
  const std::vector<std::pair<std::string, int64_t>> written = {{"Piggy_Played", 0},
                                                                {"Pinguin_Played", 1},
                                                                {"Piggy_Played", 0},
                                                                {"Pinguin_Played", 2},
                                                                {"Pinguin_Played", 1}};
  for (size_t i = 0; i < written.size(); ++i) {
    EXPECT_EQ(prefs[i]->Text("key"), written[i].first) << i;
    EXPECT_EQ(std::get<int64_t>(*prefs[i]->Get("value")), written[i].second) << i;
    EXPECT_EQ(prefs[i]->Get("saved"), nullptr) << i;
  }

  // A batch whose save fails says so for each of its writes, with one warning.
  fs::remove_all(dir_);
  {
    Prefs::Batch batch(p);
    p.SetInt("Panda_Played", 1);
    p.SetString("ObjectToFind", "Mirror");
  }
  prefs = trace.OfKind("pref");
  ASSERT_EQ(prefs.size(), 7u);
  for (size_t i = 5; i < 7; ++i) {
    ASSERT_NE(prefs[i]->Get("saved"), nullptr) << i;
    EXPECT_EQ(std::get<bool>(*prefs[i]->Get("saved")), false) << i;
  }
  EXPECT_EQ(warnings_.size(), 1u);
  EXPECT_EQ(p.GetString("ObjectToFind"), "Mirror");
}

TEST_F(PrefsTest, UnreadableFileIsLeftAloneAndChangesStayInMemory) {
  fs::create_directories(File() / "inside");  // prefs.json is a folder: it can be neither read nor replaced
  Prefs p = Open();
  ASSERT_EQ(warnings_.size(), 1u);
  EXPECT_NE(warnings_[0].find("cannot read " + File().string()), std::string::npos) << warnings_[0];
  p.SetInt("Sound_OnOff", 1);
  EXPECT_EQ(p.GetInt("Sound_OnOff"), 1);
  EXPECT_EQ(warnings_.size(), 1u);
  EXPECT_TRUE(fs::exists(File() / "inside"));
  EXPECT_EQ(Listing(dir_), std::vector<std::string>{"prefs.json"});
}

// A write of the value a key already holds has nothing to write while the file is the one the store saved
// last (each save makes a new file, renamed over the old): the file stays, and no disk is waited for. A
// file changed or gone since is written again, as any write is.
TEST_F(PrefsTest, AValueAlreadyHeldIsNotWrittenAgainWhileTheFileIsAsSaved) {
  Trace trace;
  Prefs p = Open();
  p.SetTrace(&trace);
  auto inode = [&] {
    struct stat st {};
    return ::stat(File().c_str(), &st) == 0 ? uint64_t(st.st_ino) : 0;
  };
  p.SetInt("Chimni_Button_Pressed_Value", 0);
  p.SetString("ObjectToFind", "Mirror");
  const uint64_t saved = inode();
  p.SetInt("Chimni_Button_Pressed_Value", 0);
  p.SetString("ObjectToFind", "Mirror");
  EXPECT_EQ(inode(), saved) << "a write that changes nothing wrote the file again";
  p.SetInt("Chimni_Button_Pressed_Value", 1);
  EXPECT_NE(inode(), saved) << "a new value was not written";

  // Changed from outside: the same value is written again, and the file holds every value.
  WriteFile(File(), R"({"Chimni_Button_Pressed_Value": 7})");
  p.SetInt("Chimni_Button_Pressed_Value", 1);
  Prefs q = Open();
  EXPECT_EQ(q.GetInt("Chimni_Button_Pressed_Value"), 1);
  EXPECT_EQ(q.GetString("ObjectToFind"), "Mirror");

  // Gone: the same value cannot be saved, and says so.
  fs::remove_all(dir_);
  p.SetString("ObjectToFind", "Mirror");
  auto prefs = trace.OfKind("pref");
  ASSERT_EQ(prefs.size(), 7u);
  for (size_t i = 0; i < 6; ++i) EXPECT_EQ(prefs[i]->Get("saved"), nullptr) << i;
  ASSERT_NE(prefs[6]->Get("saved"), nullptr);
  EXPECT_EQ(std::get<bool>(*prefs[6]->Get("saved")), false);
  ASSERT_EQ(warnings_.size(), 1u);
  EXPECT_NE(warnings_[0].find("could not save " + File().string()), std::string::npos) << warnings_[0];
}

// A store that writes behind leaves the file to its thread: the file holds the writes once WaitFlushed
// returns (and after the store's end); a save that fails there is told once for a run of failures, at the
// next write or wait, and the first save after the folder is back writes everything.
TEST_F(PrefsTest, AStoreThatWritesBehindSavesOnItsThreadAndTellsAFailedSaveLater) {
  {
    Prefs p = Open();
    p.WriteBehind();
    p.SetInt("Sound_OnOff", 1);
    p.SetString("ObjectToFind", "Mirror");
    EXPECT_TRUE(p.WaitFlushed());
    EXPECT_EQ(Open().GetString("ObjectToFind"), "Mirror");

    fs::remove_all(dir_);  // the data folder vanished under the game
    p.SetInt("Sound_OnOff", 0);
    EXPECT_FALSE(p.WaitFlushed());
    p.SetInt("Level", 2);
    EXPECT_FALSE(p.WaitFlushed());
    ASSERT_EQ(warnings_.size(), 1u);
    EXPECT_NE(warnings_[0].find("could not save " + File().string()), std::string::npos) << warnings_[0];
    EXPECT_EQ(p.GetInt("Sound_OnOff"), 0);

    fs::create_directories(dir_);
    p.SetInt("Level", 3);
    EXPECT_TRUE(p.WaitFlushed());
    {
      Prefs q = Open();
      EXPECT_EQ(q.GetInt("Sound_OnOff"), 0);
      EXPECT_EQ(q.GetString("ObjectToFind"), "Mirror");
      EXPECT_EQ(q.GetInt("Level"), 3);
    }
    fs::remove_all(dir_);  // a new failure after a good save is news again
    p.SetInt("Level", 4);
    EXPECT_FALSE(p.WaitFlushed());
    EXPECT_EQ(warnings_.size(), 2u);
    fs::create_directories(dir_);
    p.SetInt("Level", 5);  // its end waits for this one
  }
  EXPECT_EQ(Open().GetInt("Level"), 5);
  EXPECT_EQ(warnings_.size(), 2u);
}

}  // namespace
}  // namespace engine
