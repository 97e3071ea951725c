// The scene loader's JSON document: whatever the text, it holds the values ReadJson gives, or it is
// refused with ReadJson's error, word for word.

#include "engine/json_value.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/file_text.h"

using namespace engine;

namespace {

namespace fs = std::filesystem;

// Both readers' verdict on `text`: the value written out, or the error.
std::string Verdict(std::string_view text, bool document, const JsonReadOptions& options = {}) {
  try {
    return document ? ReadJsonDocument(text, options).root.dump() : ReadJson(text, options).dump();
  } catch (const JsonReadError& e) {
    return std::string("error: ") + e.what();
  }
}

void ExpectSame(std::string_view text, const std::string& label) {
  EXPECT_EQ(Verdict(text, true), Verdict(text, false)) << label;
}

TEST(JsonDocument, ReadsAndRefusesAsReadJson) {
  const std::vector<std::string> cases = {
      // values of every kind, keys out of order, empty containers, nesting
      R"({"b": [1, -2, 3.5, 1e3, -0, 0.0, 2E-2, true, false, null], "a": {"z": {}, "y": []}, "": ""})",
      R"(  [ ]  )", "\t\r\n{\"x\" : \"y\"}\n", "42", "\"solo\"",
      // numbers at the edges of 64 bits, past them, and tiny
      "[18446744073709551615, 18446744073709551616, -9223372036854775808, -9223372036854775809]",
      "[1e-400, 123456789012345678901234567890, 0.1, 5e-324, 1.7976931348623157e308]",
      // escapes and UTF-8
      R"(["a\"b\\c\/d\b\f\n\r\t", "\u00e9\u4e2d\ud83d\ude00", "\u0000x", "é中😀"])",
      // refused: syntax
      "", "   ", "{", "[1,]", "{\"a\":1,}", "{\"a\" 1}", "[01]", "[1.]", "[.5]", "[+1]", "[-]", "[1e]",
      "[1e+]", "tru", "nul", "[1] 2", "{\"a\":1}}", "[\"unterminated]", "{'a': 1}", "[NaN]", "[Infinity]",
      "// comment\n{}", "{\"a\": 1 /* c */}", "[1e400]", "[-1e400]",
      // refused: strings
      "[\"tab\there\"]", "[\"\\x\"]", "[\"\\u12\"]", "[\"\\ud800\"]", "[\"\\udc00\"]", "[\"\\ud800\\u0041\"]",
      "[\"\xff\"]", "[\"\xc3\"]", "[\"\xe0\x80\x80\"]", "[\"\xed\xa0\x80\"]", "[\"\xf4\x90\x80\x80\"]",
      "[\"\xc0\xaf\"]",
      // a byte-order mark, a repeated key (also deep inside), nesting too deep
      "\xef\xbb\xbf{\"a\": 1}", "\xef\xbb{}", R"({"a": 1, "a": 2})", R"({"o": [{"k": 1, "j": 2, "k": 3}]})",
      R"({"k": 1, "z": 3, "k": 2, "a": 0})", std::string(150, '[') + std::string(150, ']'),
      std::string(100, '[') + std::string(100, ']'), std::string(99, '[') + std::string(99, ']')};
  for (const std::string& text : cases) ExpectSame(text, Printable(text, 60));
}

// Numbers of every shape the scenes write and many they do not: each reads to the very same double (the
// dump writes each double so that it reads back exactly, so two different values never dump alike).
TEST(JsonDocument, NumbersReadToTheSameValues) {
  std::string text = "[";
  uint64_t x = 12345;
  for (int i = 0; i < 4000; ++i) {
    x = x * 6364136223846793005ull + 1442695040888963407ull;
    const int digits = 1 + static_cast<int>((x >> 20) % 19);
    std::string n = (x >> 60) & 1 ? "-" : "";
    std::string mantissa = std::to_string(x >> 1).substr(0, static_cast<size_t>(digits));
    const size_t point = (x >> 8) % (mantissa.size() + 1);
    if (point > 0 && point < mantissa.size()) mantissa.insert(point, ".");
    n += mantissa;
    if ((x >> 40) % 3 == 0) n += "e" + std::to_string(static_cast<int>((x >> 44) % 61) - 30);
    text += (i ? "," : "") + n;
  }
  text += ", 0.1, 0.2, 0.3, 1.37, -2.0, 9007199254740993, 123456789012345.6, 1e22, 1e23, 4.9e-324";
  // Powers written with many digits: the exponent never overflows on its way to the value.
  text += ", 1e0000000000039, 25e-0000000000000000001, 7E+00000000000000000000000000000000000002]";
  ASSERT_EQ(Verdict(text, true).rfind("error", 0), std::string::npos) << Verdict(text, true).substr(0, 200);
  ExpectSame(text, "numbers");
}

TEST(JsonDocument, RepeatedKeyWarnedKeepsTheLastValue) {
  std::vector<std::string> warnings;
  JsonReadOptions options;
  options.on_duplicate = [&](const std::string& w) { warnings.push_back(w); };
  const std::string text = R"({"a": 1, "b": {"c": 2, "c": 3}, "a": 4})";
  EXPECT_EQ(Verdict(text, true, options), R"({"a":4,"b":{"c":3}})");
  EXPECT_EQ(warnings.size(), 2u);
}

// Every JSON file the game ships and every fuzzer input kept in the corpus reads the same either way.
TEST(JsonDocument, GameFilesAndFuzzCorpusReadAlike) {
  const fs::path root = DENTAL_SOURCE_DIR;
  int files = 0;
  for (const fs::path& dir :
       {root / "scenes", root / "scenes" / "prefabs", root / "fuzz" / "corpus" / "scene",
        root / "fuzz" / "corpus" / "prefs", root / "fuzz" / "corpus" / "settings",
        root / "tests" / "data" / "scene_files"}) {
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(dir, ec)) {
      if (!entry.is_regular_file()) continue;
      std::string text, why;
      ASSERT_TRUE(ReadFileText(entry.path().string(), &text, &why)) << why;
      ExpectSame(text, entry.path().string());
      ++files;
    }
  }
  EXPECT_GT(files, 20);
}

TEST(JsonDocument, LooksUpMembersAndElements) {
  JsonDocument doc = ReadJsonDocument(R"({"b": [10, "x"], "a": true, "c": {"d": -3}})");
  const JsonValue& v = doc.root;
  ASSERT_TRUE(v.is_object());
  EXPECT_TRUE(v.contains("a"));
  EXPECT_FALSE(v.contains("z"));
  EXPECT_TRUE(v["z"].is_null());
  EXPECT_EQ(v["b"].size(), 2u);
  EXPECT_EQ(v["b"][0].get<int64_t>(), 10);
  EXPECT_TRUE(v["b"][5].is_null());
  EXPECT_EQ(v["b"][1].get<std::string>(), "x");
  EXPECT_EQ(v["c"]["d"].get<double>(), -3.0);
  std::string keys;
  for (const auto& m : v.items()) keys += m.key;
  EXPECT_EQ(keys, "abc");
}

}  // namespace
