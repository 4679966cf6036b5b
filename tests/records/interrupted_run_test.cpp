// A capture program killed at arbitrary moments: DATA holds whole lines only.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "support/faults.h"

namespace {

// Never ends and reads no keys, so only the kill stops it. The counter grows before each line is
// built, which makes line n carry the number n.
constexpr const char* kEndlessCapture = R"(
        DATADEF
        FIELD   ALPHA, FORMAT_PAD|FORMAT_LEFT, 30 = "record"
        FIELD   NUMERIC, FORMAT_PAD|FORMAT_ZERO_FILL, 6, 0 = "0"
loop:   SET     1.2 + "1"
        PUTDATA 1
        STOREDATA 1
        GOTO    loop
)";

TEST(InterruptedRun, DataNeverHoldsAPartOfALine) {
  const std::string line_end = "\r\n";
  const size_t line_length = 30 + 6 + line_end.size();
  size_t lines_seen = 0;
  // The delay grows from 0 to 39100 microseconds, so that the kills land at different points of
  // the append.
  for (int round = 0; round < 24; ++round) {
    Harness h;
    h.write_file(".script", "");
    h.write_source(kEndlessCapture);
    ASSERT_TRUE(run_and_kill(h, std::chrono::microseconds(round * 1700), [&] { return h.file_exists("DATA"); }))
        << "the program ended by itself";
    const std::string data = h.read_file("DATA");
    // Every line is 38 bytes long, so any remainder means that a torn line was left behind.
    ASSERT_EQ(data.size() % line_length, 0u) << "round " << round << ": " << data.size() << " bytes";
    for (size_t at = 0, n = 1; at < data.size(); at += line_length, ++n) {
      char expected[8];
      std::snprintf(expected, sizeof expected, "%06zu", n);
      // A right length is not enough: lines could still be lost, repeated or mixed, which the
      // running number shows.
      ASSERT_EQ(data.substr(at, line_length), "record" + std::string(24, ' ') + expected + line_end)
          << "round " << round << ", line " << n;
    }
    lines_seen += data.size() / line_length;
  }
  EXPECT_GT(lines_seen, 0u);  // the kills did land while lines were being written
}

}  // namespace
