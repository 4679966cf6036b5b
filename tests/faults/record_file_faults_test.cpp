// Record files under faults: a process killed while it stores records, and a
// disk that fills (a file size limit) while it extends a file. Record files
// keep whole records only, and nothing already written is lost.
#include <gtest/gtest.h>
#include <string>

#include "support/faults.h"

namespace {

constexpr const char* kEndlessStore = R"(
        DATADEF
        FIELD   ALPHA, FORMAT_PAD|FORMAT_LEFT, 20 = "stored"
        FIELD   NUMERIC, FORMAT_PAD|FORMAT_ZERO_FILL, 6, 0 = "0"
loop:   SET     1.2 + "1"
        PUTDATA 1
        STORE   "REC", 1, "0"
        GOTO    loop
)";
constexpr const char* kOneStore = R"(
        DATADEF
        FIELD   ALPHA, FORMAT_PAD|FORMAT_LEFT, 20 = "stored"
        FIELD   NUMERIC, FORMAT_PAD|FORMAT_ZERO_FILL, 6, 0 = "4"
        PUTDATA 1
        STORE   "REC", 1, "0"
        END
)";
constexpr size_t kRecordLength = 20 + 6 + 2;

std::string record(size_t n) {
  char number[8];
  std::snprintf(number, sizeof number, "%06zu", n);
  return "stored" + std::string(14, ' ') + number + "\r\n";
}

TEST(RecordFileFaults, AKilledStoreLoopLeavesWholeRecordsOnly) {
  size_t records_seen = 0;
  for (int round = 0; round < 16; ++round) {
    Harness h;
    h.write_file(".script", "");
    h.write_source(kEndlessStore);
    ASSERT_TRUE(run_and_kill(h, std::chrono::microseconds(round * 2300), [&] { return h.file_exists("REC"); }))
        << "the program ended by itself";
    const std::string file = h.read_file("REC");
    ASSERT_EQ(file.size() % kRecordLength, 0u) << "round " << round;
    for (size_t at = 0, n = 1; at < file.size(); at += kRecordLength, ++n)
      ASSERT_EQ(file.substr(at, kRecordLength), record(n)) << "round " << round << ", record " << n;
    records_seen += file.size() / kRecordLength;
  }
  EXPECT_GT(records_seen, 0u);
}

TEST(RecordFileFaults, AFullDiskWhileExtendingAFileKeepsItsRecords) {
  const std::string before = record(1) + record(2) + record(3);
  for (const unsigned long limit : {before.size() + 10, before.size()}) {  // short write, no room
    Harness h;
    h.write_file("REC", before);
    h.write_source(kOneStore);
    const RunResult r = run_with_file_limit(h, limit);
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(h.read_file("REC"), before) << "limit " << limit;
  }
}

}  // namespace
