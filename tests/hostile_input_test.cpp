// Hostile files, scripts and settings given to the real program: each one ends the run with exit 2 and
// one readable line naming the file and the place, never with a crash (the sanitizer build runs the same
// table).

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "program.h"
#include "support.h"

namespace {

namespace fs = std::filesystem;
using testing_support::Result;
using testing_support::RunProgram;
using testing_support::TempDir;

// Joins `n` copies of `s`: Repeat("]}", 3) gives "]}]}]}", and zero copies or an empty `s` give an
// empty string. The room is reserved up front because the tables ask for as many as 100000 copies.
std::string Repeat(const std::string& s, size_t n) {
  std::string out;
  out.reserve(s.size() * n);
  for (size_t i = 0; i < n; ++i) out += s;
  return out;
}

// A game folder whose demo scene (and prefabs) are the given texts; the assets are the real ones.
struct Root {
  // Each path the test writes, or hands to the program as its root, is built from this folder's
  // path.
  TempDir dir{"hostile"};
  // The nested folders come first: creating them also creates any missing parent, so the root
  // surely exists when the link is made in it. An empty map leaves a root with assets but no demo
  // scene.
  explicit Root(const std::map<std::string, std::string>& files) {
    fs::create_directories(dir.path / "scenes" / "prefabs");
    // A link, so the real assets are not copied for each case.
    fs::create_directory_symlink(fs::path(DENTAL_SOURCE_DIR) / "assets", dir.path / "assets");
    for (auto& [name, text] : files) Write(name, text);
  }
  // Missing parent folders are made from the name itself, and the folder cases rest on this:
  // writing "scenes/demo.json/x" turns demo.json into a folder. Binary mode keeps bytes such as
  // \xff and line ends exactly as given. The stream is a temporary, closed at the end of its
  // statement, so the text is on disk before the path is returned.
  std::string Write(const std::string& name, const std::string& text) const {
    fs::create_directories((dir.path / name).parent_path());
    std::ofstream(dir.path / name, std::ios::binary) << text;
    return (dir.path / name).string();
  }
};

// One row of the tables below. The rows are built before any root folder exists, so `files` holds
// names relative to the root, and `args` writes the root as the prefix "ROOT/", which the test
// replaces.
struct Case {
  const char* what;
  std::map<std::string, std::string> files;  // under the root; "scenes/demo.json" is the scene played
  std::vector<std::string> args;             // after --headless --scene Demo --root ROOT
  std::vector<std::string> expected;         // every one is in the line
};

// gtest finds this by the type of its argument and uses it to show a row. The suites give no name
// generator, so their tests are only numbered, and this text is what tells which row failed.
void PrintTo(const Case& c, std::ostream* os) {
  *os << c.what;
}

// Holds no state; it lets the three tables below share one test body.
class HostileInputTest : public ::testing::TestWithParam<Case> {};

TEST_P(HostileInputTest, EndsWithExit2AndOneReadableLineNamingFileAndPlace) {
  const Case& c = GetParam();
  // A fresh root for each row, kept until the end of the test so that the files are there while
  // the program runs.
  Root root(c.files);
  std::vector<std::string> args = {"--headless",           "--scene",       "Demo", "--root",
                                   root.dir.path.string(), "--max-seconds", "1"};
  // Taken by value, because the argument may be rewritten and the row is const.
  for (std::string a : c.args) {
    const std::string key = "ROOT/";
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    // "ROOT/s.txt" becomes the path of s.txt in this row's folder, while "--script" goes through
    // unchanged.
    if (a.rfind(key, 0) == 0) a = (root.dir.path / a.substr(key.size())).string();
    args.push_back(a);
  }
  Result r = RunProgram(args);
  // When the program was killed, `code` holds the signal number negated, so it is no exit code and
  // the checks below would mean nothing; the test stops here.
  ASSERT_TRUE(r.exited) << "killed by signal " << -r.code << "\n" << r.err.substr(0, 2000);
  EXPECT_EQ(r.code, 2) << r.err.substr(0, 2000);
  // Must stop the test when it fails: back() and size() - 1 below need at least one character.
  ASSERT_FALSE(r.err.empty());
  // One line end in all, and the next check puts it last: together they mean a single, finished
  // line.
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err.substr(0, 2000);
  EXPECT_EQ(r.err.back(), '\n');
  // Keeps a huge input from being echoed whole: the rows with ten million characters expect only
  // its start and its byte count.
  EXPECT_LE(r.err.size(), 700u) << r.err.substr(0, 2000);
  // The closing line end is left out, since 0x0a would fail the test for printable ASCII.
  // Unsigned, so that a byte such as 0xff is reported as 255 and not as -1.
  for (unsigned char ch : r.err.substr(0, r.err.size() - 1))
    ASSERT_TRUE(ch >= 0x20 && ch < 0x7f)
        << "unprintable byte " << int(ch) << " in: " << r.err.substr(0, 2000);
  // Each piece is looked for on its own, so their order in the line is not checked, and a failure
  // still lets the remaining pieces be reported.
  for (const std::string& e : c.expected)
    EXPECT_NE(r.err.find(e), std::string::npos) << e << "\n in: " << r.err;
}

// A scene whose only child comes from a prefab file that each row supplies. The name "P" given
// here wins over the prefab's own "Q", which is why errors inside it are expected under
// "Holder/P".
const std::string kPrefabHolder =
    R"({"objects": [{"name": "Holder", "children": [{"prefab": "prefabs/p.json", "name": "P"}]}]})";

// Pastes the object's text in as it is, with no escaping, so a row can pass broken JSON. The
// object is always objects[0] in the expected places.
std::string Scene(const std::string& object) {
  return R"({"objects": [)" + object + "]}";
}

// Each row should have one fault. The ten thousand objects are closed properly, so only their
// depth is wrong: two levels each and two outside make 20002. The prefab of 5000 open brackets
// never closes, so depth must be noticed while reading, before the end of the text. 1e39 is past
// float's largest value, about 3.4e38; 1e30 fits a float but not the collider's range. 4294967297
// is 2^32 + 1, which cut to 32 bits would pass as an order of 1.
INSTANTIATE_TEST_SUITE_P(
    Scenes, HostileInputTest,
    ::testing::Values(
        Case{"objects nested ten thousand deep",
             {{"scenes/demo.json", R"({"objects": [)" + Repeat(R"({"name": "A", "children": [)", 10000) +
                                       Repeat("]}", 10000) + "]}"}},
             {},
             {"scenes/demo.json: objects[0].children[0].children[0]", "nested deeper than 100 levels"}},
        Case{"arrays nested deep in a behaviour's field",
             {{"scenes/demo.json", Scene(R"({"name": "A", "behaviours": [{"type": "X", "fields": {"f": )" +
                                         Repeat("[", 100000) + Repeat("]", 100000) + "}}]}")}},
             {},
             {"scenes/demo.json: objects[0].behaviours[0].fields.f", "nested deeper than 100 levels"}},
        Case{"a position past float's range",
             {{"scenes/demo.json", Scene(R"({"name": "A", "position": [1e39, 0]})")}},
             {},
             {"scenes/demo.json: object \"A\": field \"position[0]\": expected a number from -1e+06 to "
              "1e+06"}},
        Case{"a rotation past float's range",
             {{"scenes/demo.json", Scene(R"({"name": "A", "rotation": -1e300})")}},
             {},
             {"object \"A\": field \"rotation\": expected a number"}},
        Case{"a huge collider",
             {{"scenes/demo.json", Scene(R"({"name": "A", "collider": {"size": [1e30, 1]}})")}},
             {},
             {"object \"A\": field \"collider.size[0]\": expected a number from 0 to 10000, got 1e+30"}},
        Case{"an emitter rate past float's range",
             {{"scenes/demo.json", Scene(R"({"name": "A", "emitter": {"rate": 1e300}})")}},
             {},
             {"field \"emitter.rate\": expected a number from 0 to 10000"}},
        Case{"a volume above one",
             {{"scenes/demo.json", Scene(R"({"name": "A", "sound": {"volume": 1e39}})")}},
             {},
             {"field \"sound.volume\": expected a number from 0 to 1"}},
        Case{"a tween target past float's range",
             {{"scenes/demo.json",
               Scene(R"({"name": "A", "tweens": [{"property": "scale", "to": 1e39, "duration": 1}]})")}},
             {},
             {"field \"tweens[0].to\": expected a number"}},
        Case{"an integer past 32 bits",
             {{"scenes/demo.json", Scene(R"({"name": "A", "sprite": {"order": 4294967297}})")}},
             {},
             {"field \"sprite.order\": expected an integer from -1e+06 to 1e+06, got 4294967297"}},
        Case{"a negative integer past 32 bits",
             {{"scenes/demo.json", Scene(R"({"name": "A", "emitter": {"max": -9223372036854775808}})")}},
             {},
             {"field \"emitter.max\": expected an integer from 0 to 10000"}},
        Case{"a repeated key in the scene",
             {{"scenes/demo.json", Scene(R"({"name": "A", "sprite": {"order": 1, "order": 2}})")}},
             {},
             {"scenes/demo.json: objects[0].sprite: the key \"order\" appears twice"}},
        Case{
            "a repeated key in a prefab",
            {{"scenes/demo.json", kPrefabHolder}, {"scenes/prefabs/p.json", R"({"name": "Q", "name": "R"})"}},
            {},
            {"scenes/demo.json: object \"Holder/P\"", "prefabs/p.json: the key \"name\" appears twice"}},
        Case{"a bad field inside a prefab",
             {{"scenes/demo.json", kPrefabHolder},
              {"scenes/prefabs/p.json",
               R"({"name": "Q", "children": [{"name": "R", "sprite": {"size": 3}}]})"}},
             {},
             {"scenes/demo.json: object \"Holder/P/R\" (prefab \"prefabs/p.json\"): field \"sprite.size\""}},
        Case{"a prefab nested too deep",
             {{"scenes/demo.json", kPrefabHolder}, {"scenes/prefabs/p.json", Repeat("[", 5000)}},
             {},
             {"object \"Holder/P\"", "prefabs/p.json: [0][0]", "nested deeper than 100 levels"}},
        Case{"a prefab that is a folder",
             {{"scenes/demo.json", kPrefabHolder}, {"scenes/prefabs/p.json/x", ""}},
             {},
             {"object \"Holder/P\"", "cannot read", "it is a folder"}},
        Case{"an animator's sprite outside its folder",
             {{"scenes/demo.json",
               Scene(
                   R"({"name": "A", "animator": {"states": [{"name": "S", "tracks": [{"property": "sprite", )"
                   R"("keys": [{"t": 0, "sprite": "../../../etc/passwd"}]}]}]}})")}},
             {},
             {"object \"A\": animator sprite \"../../../etc/passwd\": refused"}},
        Case{"an animator's sprite by absolute path",
             {{"scenes/demo.json",
               Scene(
                   R"({"name": "A", "animator": {"states": [{"name": "S", "tracks": [{"property": "sprite", )"
                   R"("keys": [{"t": 0, "sprite": "/etc/passwd"}]}]}]}})")}},
             {},
             {"animator sprite \"/etc/passwd\": refused"}},
        Case{"a tag of ten million characters",
             {{"scenes/demo.json", Scene(R"({"name": "A", "tag": ")" + std::string(10000000, 'x') + "\"}")}},
             {},
             {"object \"A\": field \"tag\": unknown tag \"xxxx", "(10000000 bytes)"}},
        Case{"a name with control characters",
             {{"scenes/demo.json", Scene(R"({"name": "A\u0007\n\u001b[31m", "tag": "Q"})")}},
             {},
             {R"(object "A\x07\x0a\x1b[31m": field "tag")"}},
        Case{"bytes that are not UTF-8",
             {{"scenes/demo.json", Scene("{\"name\": \"A\", \"tag\": \"\xff\xfe\"}")}},
             {},
             {"scenes/demo.json: not valid JSON", "\\xff"}},
        Case{"a scene file that is a folder",
             {{"scenes/demo.json/x", ""}},
             {},
             {"demo.json", "it is a folder"}}));

// No row here writes a demo scene, so the script has to be refused before the missing scene is
// reported. The number after the file name is the script's line: "wait 1" is valid, so the fault
// is expected at s.txt:2. In "\xff\xfe\x01 5" the space also ends the last escape; a hex digit
// right after \x01 would be read as part of it.
INSTANTIATE_TEST_SUITE_P(
    Scripts, HostileInputTest,
    ::testing::Values(Case{"a script that is a folder",
                           {{"s/x", ""}},
                           {"--script", "ROOT/s"},
                           {"cannot read script", "it is a folder"}},
                      Case{"a drag of ten million seconds",
                           {{"s.txt", "drag 10 10 seconds=1e7\n"}},
                           {"--script", "ROOT/s.txt"},
                           {"s.txt:1: \"seconds\" needs seconds from 0 to 86400, got \"1e7\""}},
                      Case{"a wait longer than a day",
                           {{"s.txt", "wait 1\nwait 4e7\n"}},
                           {"--script", "ROOT/s.txt"},
                           {"s.txt:2: a wait lasts at most 86400 seconds, got \"4e7\""}},
                      Case{"a timeout past float's range",
                           {{"s.txt", "wait_until quit timeout=1e300\n"}},
                           {"--script", "ROOT/s.txt"},
                           {"s.txt:1: \"timeout\" needs seconds from 0 to 86400"}},
                      Case{"a point far past the screen",
                           {{"s.txt", "tap 1e30 5\n"}},
                           {"--script", "ROOT/s.txt"},
                           {"s.txt:1: a point must lie within 1000000 pixels of the screen"}},
                      Case{"a line of ten million characters",
                           {{"s.txt", std::string(10000000, 'y') + "\n"}},
                           {"--script", "ROOT/s.txt"},
                           {"s.txt:1: unknown action \"yyyy", "(10000000 bytes)"}},
                      Case{"a word that is not UTF-8",
                           {{"s.txt", "\xff\xfe\x01 5\n"}},
                           {"--script", "ROOT/s.txt"},
                           {"s.txt:1: unknown action \"\\xff\\xfe\\x01\""}}));

// As with the scripts, the root has no demo scene, so the settings must fail first. Either value
// of the repeated key would do alone; only the repetition is wrong. The 100000 open objects are
// never closed, so the depth limit must be met before the text runs out.
INSTANTIATE_TEST_SUITE_P(Settings, HostileInputTest,
                         ::testing::Values(Case{"settings that are a folder",
                                                {{"settings.json/x", ""}},
                                                {"--settings", "ROOT/settings.json"},
                                                {"cannot read settings", "settings.json: it is a folder"}},
                                           Case{"a repeated setting",
                                                {{"settings.json",
                                                  R"({"flow_variant": true, "flow_variant": false})"}},
                                                {"--settings", "ROOT/settings.json"},
                                                {"settings.json: the key \"flow_variant\" appears twice"}},
                                           Case{"settings nested too deep",
                                                {{"settings.json", Repeat(R"({"a": )", 100000)}},
                                                {"--settings", "ROOT/settings.json"},
                                                {"settings.json: a.a.a", "nested deeper than 100 levels"}}));

// A number too small to hold exactly is still a number: the pointer goes (almost) to the corner.
TEST(HostileScriptTest, ADenormalCoordinateIsANumber) {
  // This root only holds the script: the run below is given no --root, so it does not play a scene
  // from here.
  Root root({});
  // 1e-310 lies below the smallest normal double, about 2.2e-308, but is not zero. Number parsers
  // may flag such a value as out of range, as strtod can with ERANGE, so a reader that refuses on
  // that flag alone would fail here.
  std::string script = root.Write("s.txt", "move 1e-310 5\nwait 0.1\n");
  Result r = RunProgram({"--headless", "--scene", "Demo", "--script", script});
  EXPECT_TRUE(r.exited);
  EXPECT_EQ(r.code, 0) << r.err;
}

}  // namespace
