// How many rejected transfers of a noisy line the collector keeps: a few a
// minute per source, the rest counted in the log.
#include "collect/reject_budget.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using collect::RejectBudget;
using std::chrono::seconds;

const RejectBudget::Clock::time_point kStart = RejectBudget::Clock::from_time_t(1798099200);

struct Reject {
  const char* source;
  int at;     // seconds after kStart
  bool kept;  // expected
  std::vector<std::string> notices;
};

TEST(CollectRejectBudget, KeepsTheFirstRejectsOfAMinutePerSourceAndCountsTheRest) {
  RejectBudget budget(2, seconds(60));
  const std::string counting = " rejected transfers within a minute; more are counted until it is over, not kept";
  const Reject rejects[] = {
      {"/dev/ttyUSB0", 0, true, {}},
      {"/dev/ttyUSB0", 1, true, {}},
      {"/dev/ttyUSB0", 2, false, {"/dev/ttyUSB0: 2" + counting}},
      {"/dev/ttyUSB1", 3, true, {}},  // another source has a budget of its own
      {"/dev/ttyUSB0", 59, false, {}},
      {"/dev/ttyUSB0", 60, true,  // a new minute: the count of the last one first
       {"/dev/ttyUSB0: 2 more rejected transfers (30 bytes) within the minute, counted, not kept"}},
      {"/dev/ttyUSB0", 61, true, {}},
      {"/dev/ttyUSB0", 30, true, {}},  // the clock was set back: a new minute, nothing was counted in this one
  };
  for (const Reject& r : rejects) {
    std::vector<std::string> notices;
    EXPECT_EQ(budget.admit(r.source, kStart + seconds(r.at), 15, notices), r.kept) << r.source << " at " << r.at;
    EXPECT_EQ(notices, r.notices) << r.source << " at " << r.at;
  }
}

TEST(CollectRejectBudget, AMinuteWithACountIsReportedOnceWhenItIsOverOrAtTheEnd) {
  RejectBudget budget(1, seconds(60));
  std::vector<std::string> notices;
  for (int i = 0; i < 4; ++i) budget.admit("a", kStart + seconds(i), 10, notices);
  budget.admit("b", kStart + seconds(30), 10, notices);
  budget.admit("c", kStart + seconds(40), 10, notices);
  budget.admit("c", kStart + seconds(41), 7, notices);
  EXPECT_EQ(budget.next_report(), kStart + seconds(60));
  EXPECT_TRUE(budget.ended(kStart + seconds(59)).empty());
  EXPECT_EQ(budget.ended(kStart + seconds(60)),
            std::vector<std::string>{"a: 3 more rejected transfers (30 bytes) within the minute, counted, not kept"});
  EXPECT_TRUE(budget.ended(kStart + seconds(61)).empty());
  EXPECT_EQ(budget.next_report(), kStart + seconds(100));  // b counted nothing
  EXPECT_EQ(budget.ended(kStart + seconds(62), true),
            std::vector<std::string>{"c: 1 more rejected transfer (7 bytes) within the minute, counted, not kept"});
  EXPECT_EQ(budget.next_report(), std::nullopt);
}

}  // namespace
