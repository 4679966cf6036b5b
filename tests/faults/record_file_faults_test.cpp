// Record files under faults: a process killed while it stores records, and a
// disk that fills (a file size limit) while it extends a file. Record files
// keep whole records only, and nothing already written is lost.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <string>
#include <thread>

#include "support/harness.h"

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

// Starts the executable, waits until it has stored a record (so a slow start
// does not eat the delay), lets it go on for delay and kills it.
void run_and_kill(const Harness& h, std::chrono::microseconds delay) {
  const std::string script = h.disk + "/.script";
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    execl(DCTERM_BINARY, DCTERM_BINARY, "--disk", h.disk.c_str(), "--script", script.c_str(),
          static_cast<char*>(nullptr));
    _exit(127);
  }
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!h.file_exists("REC") && std::chrono::steady_clock::now() < limit)
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  std::this_thread::sleep_for(delay);
  kill(child, SIGKILL);
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFSIGNALED(status)) << "the program ended by itself";
}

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
    run_and_kill(h, std::chrono::microseconds(round * 2300));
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
  for (const rlim_t limit : {rlim_t{before.size() + 10}, rlim_t{before.size()}}) {  // short write, no room
    Harness h;
    h.write_file("REC", before);
    h.write_source(kOneStore);
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    small.rlim_cur = limit;
    setrlimit(RLIMIT_FSIZE, &small);
    const RunResult r = h.run("ENTER");
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, previous);
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(h.read_file("REC"), before) << "limit " << limit;
  }
}

}  // namespace
