// Run limits and stop signals: a run that goes on too long, or is asked to
// end, ends through the terminal with every output file complete.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "support/harness.h"
#include "support/process.h"

namespace {

constexpr char kLoop[] =
    "        DATADEF\n"
    "        FIELD   NUMERIC, 0, 5, 0 = \"0\"\n"
    "top:    SET     1.1 + \"1\"\n"
    "        TEXT    0, 0, 1.1\n"
    "        SEND    \"ART\"\n"
    "        GOTO    top\n";

struct LoopDisk {
  Harness h;
  LoopDisk() {
    h.write_file("loop.dcm", kLoop);
    h.write_file("ART", "A1\r\n");
    h.write_file("s", "ENTER\n");
  }
  std::vector<std::string> run(const std::string& tag, std::vector<std::string> more) const {
    std::vector<std::string> arguments = {"--disk", ".", "--program", "loop.dcm", "--script", "s",
                                          "--trace", tag + ".trace", "--screens", tag + ".screens",
                                          "--fw-log", tag + ".log", "--serial-out", tag + ".out"};
    arguments.insert(arguments.end(), more.begin(), more.end());
    return arguments;
  }
};

size_t count_lines(const std::string& text) { return static_cast<size_t>(std::count(text.begin(), text.end(), '\n')); }

// The text without its last line, and that line.
std::pair<std::string, std::string> split_last_line(const std::string& text) {
  const size_t start = text.size() < 2 ? 0 : text.rfind('\n', text.size() - 2);
  if (start == std::string::npos) return {"", text};
  return {text.substr(0, start + 1), text.substr(start + 1)};
}

TEST(RunLimits, MaxCommandsEndsTheRunWithStatusFourAndSaysWhere) {
  LoopDisk d;
  const ProcessOutcome o = run_dcterm_process(d.h.disk, d.run("a", {"--max-commands", "9"}));
  EXPECT_EQ(o.status, 4);
  EXPECT_EQ(o.err, "dcterm: --max-commands 9 reached at 9 SET (loop.dcm:3)\n");
  const std::string trace = d.h.read_file("a.trace");
  EXPECT_EQ(count_lines(trace), 10u) << trace;
  EXPECT_EQ(split_last_line(trace).second, "# exit 4\n");
}

TEST(RunLimits, TimeoutEndsALoopingRunWithStatusFour) {
  LoopDisk d;
  const ProcessOutcome o = run_dcterm_process(d.h.disk, d.run("a", {"--timeout", "0.2"}));
  EXPECT_EQ(o.status, 4);
  EXPECT_EQ(o.err.rfind("dcterm: --timeout 0.2 reached at ", 0), 0u) << o.err;
  EXPECT_NE(o.err.find(" (loop.dcm:"), std::string::npos) << o.err;
}

// A loop that never waits and that nothing observes runs without the
// observers' hook: the limit takes it when it comes, alone or beside a
// trace that had it already.
TEST(RunLimits, TimeoutEndsALoopThatNeverWaits) {
  Harness h;
  h.write_file("spin.dcm", "        DATADEF\n        FIELD   NUMERIC, 0, 5, 0 = \"0\"\ntop:    SET     1.1 + \"1\"\n"
                           "        GOTO    top\n");
  h.write_file("s", "ENTER\n");
  for (const std::vector<std::string>& more : {std::vector<std::string>{}, {"--trace", "/dev/null"}}) {
    std::vector<std::string> arguments = {"--disk", ".", "--program", "spin.dcm", "--script", "s", "--timeout", "0.2"};
    arguments.insert(arguments.end(), more.begin(), more.end());
    const ProcessOutcome o = run_dcterm_process(h.disk, arguments);
    EXPECT_EQ(o.status, 4) << o.err;
    EXPECT_EQ(o.err.rfind("dcterm: --timeout 0.2 reached at ", 0), 0u) << o.err;
    EXPECT_NE(o.err.find(" (spin.dcm:"), std::string::npos) << o.err;
  }
}

// Nothing connects to the pseudo-terminal: the run waits on the live line,
// where the limit must reach it too.
TEST(RunLimits, TimeoutEndsARunThatWaitsOnALiveLine) {
  Harness h;
  h.write_file("receive.dcm", "        TEXT    0, 0, \"Waiting\"\n        RECEIVE \"ART\"\n        WAITKEY\n");
  h.write_file("s", "ENTER\n");
  const ProcessOutcome o = run_dcterm_process(
      h.disk, {"--disk", ".", "--program", "receive.dcm", "--script", "s", "--serial", "pty", "--timeout", "0.3"});
  EXPECT_EQ(o.status, 4);
  EXPECT_NE(o.err.find("dcterm: --timeout 0.3 reached at 12 RECEIVE (receive.dcm:2)\n"), std::string::npos) << o.err;
}

TEST(RunLimits, MalformedLimitsAreRefused) {
  Harness h;
  for (const std::vector<std::string>& arguments : std::vector<std::vector<std::string>>{
           {"--max-commands", "0"}, {"--max-commands", "ten"}, {"--max-commands", "-5"}, {"--max-commands"},
           {"--timeout", "0"}, {"--timeout", "-1"}, {"--timeout", "soon"}, {"--timeout", "1s"}}) {
    const ProcessOutcome o = run_dcterm_process(h.disk, arguments);
    EXPECT_EQ(o.status, 2) << arguments[0];
    EXPECT_EQ(o.err.rfind("dcterm: " + arguments[0] + " needs ", 0), 0u) << o.err;
  }
}

// Bytes the trace says were sent, and lines of the firmware log that put one.
size_t bytes_sent_in_trace(const std::string& trace) {
  size_t sum = 0;
  for (size_t at = trace.find("sent "); at != std::string::npos; at = trace.find("sent ", at + 1))
    sum += std::stoul(trace.substr(at + 5));
  return sum;
}

size_t count_of(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

bool wait_for_file(const std::string& path) {
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  struct stat st {};
  while (std::chrono::steady_clock::now() < limit) {
    if (stat(path.c_str(), &st) == 0 && st.st_size > 4096) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

// A run ended by a signal leaves exactly the files of a run that stopped at
// the same command by itself: nothing buffered is lost.
TEST(StopSignals, TermIntAndHupEndALoopingRunWithEveryFileComplete) {
  for (const int signal_number : {SIGTERM, SIGINT, SIGHUP}) {
    LoopDisk d;
    DctermProcess running(d.h.disk, d.run("killed", {}));
    ASSERT_TRUE(wait_for_file(d.h.disk + "/killed.trace"));
    const ProcessOutcome killed = running.stop(signal_number);
    EXPECT_EQ(killed.status, 128 + signal_number);
    const char* name = signal_number == SIGTERM ? "SIGTERM" : signal_number == SIGINT ? "SIGINT" : "SIGHUP";
    EXPECT_EQ(killed.err.rfind(std::string("dcterm: ended by ") + name + " at ", 0), 0u) << killed.err;

    const std::string trace = d.h.read_file("killed.trace");
    const size_t commands = count_lines(trace) - 1;
    ASSERT_EQ(split_last_line(trace).second, "# exit " + std::to_string(128 + signal_number) + "\n");
    // Every byte the trace says was sent is in the firmware log and the serial record.
    const size_t sent = bytes_sent_in_trace(trace);
    EXPECT_GT(sent, 0u);
    EXPECT_EQ(count_of(d.h.read_file("killed.log"), "fw_serial_put "), sent);
    EXPECT_EQ(d.h.read_file("killed.out").size(), sent);
    EXPECT_EQ(count_of(d.h.read_file("killed.screens"), "\ncursor "), 1u);
    const ProcessOutcome bounded =
        run_dcterm_process(d.h.disk, d.run("bounded", {"--max-commands", std::to_string(commands)}));
    EXPECT_EQ(bounded.status, 4);
    const std::string bounded_trace = d.h.read_file("bounded.trace");
    EXPECT_TRUE(split_last_line(trace).first == split_last_line(bounded_trace).first) << "traces differ";
    for (const char* kind : {".screens", ".log", ".out"}) {
      const std::string file = d.h.read_file(std::string("killed") + kind);
      EXPECT_FALSE(file.empty()) << kind;
      EXPECT_TRUE(file == d.h.read_file(std::string("bounded") + kind)) << kind << " differs";
    }
  }
}

}  // namespace
