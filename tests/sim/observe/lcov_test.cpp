// Tracefiles read back and summed over many runs: counts add up to the
// largest count instead of around it, and a number that is not one is refused.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "sim/observe/lcov.h"

namespace {

TEST(Lcov, CountsOfManyRunsStopAtTheLargestCount) {
  std::string error;
  const std::string huge = std::to_string(INT64_MAX);
  const auto one = parse_lcov("SF:p.dcm\nDA:3," + huge + "\nBRDA:4,0,0," + huge + "\nend_of_record\n", error);
  ASSERT_TRUE(one) << error;
  Coverage all = *one;
  merge_coverage(all, *one);
  EXPECT_EQ(all["p.dcm"].lines[3], static_cast<uint64_t>(INT64_MAX));
  EXPECT_EQ((all["p.dcm"].branches[{4, 0, 0}]), INT64_MAX);
  auto again = parse_lcov(lcov_text(all), error);
  ASSERT_TRUE(again) << error;
  EXPECT_EQ((*again)["p.dcm"].lines, all["p.dcm"].lines);
}

TEST(Lcov, ANumberThatIsNotOneIsRefused) {
  for (const std::string& count : {std::string("99999999999999999999"), std::string("1\0" "2", 3), std::string("+1"),
                                  std::string(" 1")}) {
    std::string error;
    EXPECT_FALSE(parse_lcov("SF:p.dcm\nDA:3," + count + "\nend_of_record\n", error)) << count;
  }
}

}  // namespace
