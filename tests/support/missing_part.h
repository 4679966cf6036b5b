#pragma once
// A test whose external part (a program, a server) is not installed skips
// with the reason; where DCTERM_REQUIRE_ALL=1 (CI) that is a failure.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

inline bool every_part_required() {
  const char* value = std::getenv("DCTERM_REQUIRE_ALL");
  return value != nullptr && std::strcmp(value, "1") == 0;
}

inline testing::TestPartResult::Type missing_part_result() {
  return every_part_required() ? testing::TestPartResult::kFatalFailure : testing::TestPartResult::kSkip;
}

// Returns from the test (or its SetUp) as GTEST_SKIP and GTEST_FAIL do.
#define SKIP_FOR_MISSING_PART(reason)                                                             \
  return testing::internal::AssertHelper(missing_part_result(), __FILE__, __LINE__, "") =         \
             testing::Message() << reason << (every_part_required() ? " (DCTERM_REQUIRE_ALL=1)" : "")
