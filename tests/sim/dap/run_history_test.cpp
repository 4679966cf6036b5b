// Stepping back keeps the last commands' states within its byte budget, and
// never fewer than the depth it promises.
#include "sim/dap/engine/run_history.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/terminal.h"
#include "records/tables.h"
#include "support/harness.h"

namespace {

// Every command rewrites all the tables: each step holds their whole size.
TEST(RunHistory, TrimsTheOldestStepsPastItsByteBudgetDownToTheKeptDepth) {
  Harness h;
  Terminal terminal(h.identity, Disk(h.disk));
  RunHistory history(terminal);
  const size_t steps = RunHistory::kByteBudget / sizeof Tables + RunHistory::kKeptDepth;
  for (size_t i = 0; i <= steps; ++i) {
    std::memset(Tables, i % 2 == 0 ? 'a' : 'b', sizeof Tables);
    history.record(static_cast<uint32_t>(i % 4096));
  }
  EXPECT_EQ(history.depth(), RunHistory::kKeptDepth);
  EXPECT_GE(history.bytes_held(), RunHistory::kKeptDepth * sizeof Tables);
  // The oldest step kept is the one kKeptDepth commands back.
  for (size_t i = 0; i < RunHistory::kKeptDepth - 1; ++i) history.step_back();
  EXPECT_EQ(history.step_back(), static_cast<uint32_t>((steps - RunHistory::kKeptDepth) % 4096));
  EXPECT_EQ(Tables[0].fields[0].value[0], (steps - RunHistory::kKeptDepth) % 2 == 0 ? 'a' : 'b');
  std::memset(Tables, 0, sizeof Tables);
}

TEST(RunHistory, SmallStepsAreKeptToTheFullDepth) {
  Harness h;
  Terminal terminal(h.identity, Disk(h.disk));
  RunHistory history(terminal);
  for (size_t i = 0; i <= RunHistory::kDepth + 100; ++i) {
    Tables[0].fields[0].value[0] = static_cast<char>('a' + i % 2);
    history.record(static_cast<uint32_t>(i % 4096));
  }
  EXPECT_EQ(history.depth(), RunHistory::kDepth);
  std::memset(Tables, 0, sizeof Tables);
}

}  // namespace
