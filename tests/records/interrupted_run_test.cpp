// A capture program killed at arbitrary moments: DATA holds whole lines only.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "support/harness.h"

namespace {

constexpr const char* kEndlessCapture = R"(
        DATADEF
        FIELD   ALPHA, FORMAT_PAD|FORMAT_LEFT, 30 = "record"
        FIELD   NUMERIC, FORMAT_PAD|FORMAT_ZERO_FILL, 6, 0 = "0"
loop:   SET     1.2 + "1"
        PUTDATA 1
        STOREDATA 1
        GOTO    loop
)";

// Starts the executable on the harness's disk and kills it after delay.
void run_and_kill(const Harness& h, std::chrono::microseconds delay) {
  const std::string script = h.disk + "/.script";
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    execl(DCTERM_BINARY, DCTERM_BINARY, "--disk", h.disk.c_str(), "--script", script.c_str(),
          static_cast<char*>(nullptr));
    _exit(127);
  }
  std::this_thread::sleep_for(delay);
  kill(child, SIGKILL);
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFSIGNALED(status)) << "the program ended by itself";
}

TEST(InterruptedRun, DataNeverHoldsAPartOfALine) {
  const std::string line_end = "\r\n";
  const size_t line_length = 30 + 6 + line_end.size();
  size_t lines_seen = 0;
  for (int round = 0; round < 24; ++round) {
    Harness h;
    h.write_file(".script", "");
    h.write_source(kEndlessCapture);
    run_and_kill(h, std::chrono::microseconds(3000 + round * 1700));
    const std::string data = h.read_file("DATA");
    ASSERT_EQ(data.size() % line_length, 0u) << "round " << round << ": " << data.size() << " bytes";
    for (size_t at = 0, n = 1; at < data.size(); at += line_length, ++n) {
      char expected[8];
      std::snprintf(expected, sizeof expected, "%06zu", n);
      ASSERT_EQ(data.substr(at, line_length), "record" + std::string(24, ' ') + expected + line_end)
          << "round " << round << ", line " << n;
    }
    lines_seen += data.size() / line_length;
  }
  EXPECT_GT(lines_seen, 0u);  // the kills did land while lines were being written
}

}  // namespace
