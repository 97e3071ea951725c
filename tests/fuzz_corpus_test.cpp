// Every file of fuzz/corpus (the seeds made by hand and every input a fuzzer once found to break a
// reader) played through its fuzz target's input, in every build: what broke once stays a test case.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "inputs.h"

namespace {

namespace fs = std::filesystem;

struct Target {
  const char* folder;
  void (*input)(const uint8_t*, size_t);
};

void PrintTo(const Target& t, std::ostream* os) {
  *os << t.folder;
}

class FuzzCorpusTest : public ::testing::TestWithParam<Target> {};

TEST_P(FuzzCorpusTest, EveryFileIsReadWithoutBreakingAPromise) {
  const fs::path dir = fs::path(DENTAL_SOURCE_DIR) / "fuzz" / "corpus" / GetParam().folder;
  ASSERT_TRUE(fs::is_directory(dir)) << dir;
  int files = 0;
  for (const auto& e : fs::directory_iterator(dir)) {
    if (!e.is_regular_file()) continue;
    SCOPED_TRACE(e.path().string());
    std::ifstream in(e.path(), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    GetParam().input(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    ++files;
  }
  EXPECT_GT(files, 0) << "no seed in " << dir;
}

INSTANTIATE_TEST_SUITE_P(Corpus, FuzzCorpusTest,
                         ::testing::Values(Target{"scene", fuzz::SceneInput},
                                           Target{"script", fuzz::ScriptInput},
                                           Target{"settings", fuzz::SettingsInput},
                                           Target{"prefs", fuzz::PrefsInput}),
                         [](const auto& info) { return std::string(info.param.folder); });

}  // namespace
