// The program's modules (app/modules/modules.h): a headless run needs neither of them; drawing loads the
// drawing module, from the program's private library folder once installed; a module that is missing
// stops what needs it with one line naming the file.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "support.h"

namespace fs = std::filesystem;

namespace {

// Runs a command line; returns its exit code and, in `out`, what it wrote (both streams).
int Command(const std::string& command, std::string* out) {
  return testing_support::RunShell(command + " 2>&1", out);
}

TEST(ModulesTest, AProgramWithoutItsModulesPlaysHeadlessAndNamesTheModuleDrawingNeeds) {
  testing_support::TempDir alone("modules_alone");
  const fs::path program = alone.path / "dental-clinic";
  fs::copy_file(DENTAL_CLINIC_BIN, program);
  const std::string run = program.string() + " --root " + DENTAL_SOURCE_DIR + " --headless --max-seconds 1";
  std::string out;
  EXPECT_EQ(Command(run, &out), 0) << out;

  const std::string missing = (alone.path / "dental-clinic-drawing.so").string();
  EXPECT_EQ(Command(run + " --screenshot 0.5:" + (alone.path / "shot.png").string(), &out), 3);
  EXPECT_NE(out.find("dental-clinic: cannot load " + missing), std::string::npos) << out;
  EXPECT_FALSE(fs::exists(alone.path / "shot.png"));
  EXPECT_EQ(Command(program.string() + " --report", &out), 3);
  EXPECT_NE(out.find("cannot load " + missing), std::string::npos) << out;
}

TEST(ModulesTest, TheInstalledProgramDrawsWithTheModuleOfItsLibraryFolder) {
  testing_support::TempDir prefix("modules_prefix"), elsewhere("modules_cwd");
  std::string out;
  ASSERT_EQ(Command(std::string(DENTAL_CMAKE) + " --install " + DENTAL_BUILD_DIR + " --prefix " +
                        prefix.path.string(),
                    &out),
            0)
      << out;
  const fs::path modules = (prefix.path / "bin" / DENTAL_LIB_FROM_BIN).lexically_normal();
  EXPECT_TRUE(fs::exists(modules / "dental-clinic-drawing.so"));
  EXPECT_TRUE(fs::exists(modules / "dental-clinic-upload.so"));
  EXPECT_FALSE(fs::exists(prefix.path / "bin/dental-clinic-drawing.so"));

  const fs::path shot = elsewhere.path / "shot.png";
  ASSERT_EQ(Command("cd " + elsewhere.path.string() + " && " + (prefix.path / "bin/dental-clinic").string() +
                        " --headless --max-seconds 0.5 --screenshot 0.2:" + shot.string(),
                    &out),
            0)
      << out;
  EXPECT_GT(fs::file_size(shot), 1000u);
}

}  // namespace
