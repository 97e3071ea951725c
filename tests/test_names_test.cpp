// The names of the parameterised cases: each case type has a printer, so a case's description reads
// as words and is the same from run to run (no raw bytes, no addresses) and two logs compare.

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(TestNames, EveryParameterisedCaseIsDescribedInWords) {
  const ::testing::UnitTest& all = *::testing::UnitTest::GetInstance();
  for (int i = 0; i < all.total_test_suite_count(); ++i) {
    const ::testing::TestSuite& suite = *all.GetTestSuite(i);
    for (int j = 0; j < suite.total_test_count(); ++j) {
      const ::testing::TestInfo& test = *suite.GetTestInfo(j);
      if (!test.value_param()) continue;
      // What gtest prints for a type it has no printer for: "32-byte object <B5-3C 17-F7 ...>".
      EXPECT_EQ(std::string(test.value_param()).find("-byte object <"), std::string::npos)
          << suite.name() << "." << test.name() << ": give its case type a PrintTo";
    }
  }
}

}  // namespace
