// The dcterm executable itself: options, script errors and exit statuses.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <ctime>

#include <cstdlib>

#include "support/harness.h"
#include "support/loopback_listener.h"
#include "support/process.h"

namespace {

struct Outcome {
  int status;
  std::string out, err;
};

// Runs dcterm, ended after 20 s if it waits for ever (status 124).
Outcome run_dcterm(const Harness& h, const std::string& arguments) {
  const std::string out = h.disk + "/.out", err = h.disk + "/.err";
  const std::string command = "timeout 20 " + std::string(DCTERM_BINARY) + " " + arguments + " >" + out + " 2>" + err;
  const int raw = std::system(command.c_str());
  return Outcome{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, file_text(out), file_text(err)};
}

TEST(DctermBinary, RunsTheEmptyProgramAndWritesScreensToStdout) {
  Harness h;
  h.write_file("s", "ENTER\n");
  const Outcome o = run_dcterm(h, "--disk " + h.disk + " --script " + h.disk + "/s --screens - --fw-log " + h.disk + "/log");
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_NE(o.out.find("|End of program  |"), std::string::npos);
  EXPECT_NE(o.out.find("screen 2"), std::string::npos);
  const std::string log = h.read_file("log");
  EXPECT_EQ(log.substr(log.rfind("fw_serial_init")), "fw_serial_init 0x91\n");
}

TEST(DctermBinary, AScriptThatRunsOutEndsWithStatusThreeAndSaysWhere) {
  Harness h;
  h.write_file("s", "# nothing\n");
  const Outcome o = run_dcterm(h, "--disk " + h.disk + " --script " + h.disk + "/s");
  EXPECT_EQ(o.status, 3);
  EXPECT_NE(o.err.find("the script has nothing more for the wait at 0 END"), std::string::npos) << o.err;
}

TEST(DctermBinary, AnEventTheWaitDoesNotTakeEndsTheRun) {
  Harness h;
  h.write_file("s", "scan 123\n");
  const Outcome o = run_dcterm(h, "--disk " + h.disk + " --script " + h.disk + "/s");
  EXPECT_EQ(o.status, 3);
  EXPECT_NE(o.err.find("line 1 (scan 123 0)"), std::string::npos) << o.err;
}

TEST(DctermBinary, RefusesMalformedScriptsAndOptionsBeforeRunning) {
  Harness h;
  h.write_file("s", "ENTER\nPRESS ME\n");
  Outcome o = run_dcterm(h, "--disk " + h.disk + " --script " + h.disk + "/s --fw-log " + h.disk + "/log");
  EXPECT_EQ(o.status, 2);
  EXPECT_NE(o.err.find("/s:2: unknown event 'PRESS'"), std::string::npos) << o.err;
  EXPECT_FALSE(h.file_exists("log"));
  o = run_dcterm(h, "--frobnicate");
  EXPECT_EQ(o.status, 2);
  EXPECT_NE(o.err.find("unknown option '--frobnicate'"), std::string::npos);
  o = run_dcterm(h, "--help");
  EXPECT_EQ(o.status, 0);
  EXPECT_NE(o.out.find("--script"), std::string::npos);
  EXPECT_NE(o.out.find("? shows every key"), std::string::npos);
}

constexpr const char* kStoreTheMoment = R"(
        DATADEF
        FIELD   DATE, DATE_YMD
        FIELD   CONST, 0, "T"
        FIELD   TIME, TIME_SECONDS
        PUTDATA 1
        STOREDATA 1
        END
)";

// The date and time of DATA's line as the --clock text of that moment.
std::string stored_moment(const Harness& h) {
  std::string line = h.read_file("DATA");
  if (line.size() < 19) return line;
  for (const size_t at : {4u, 7u}) line[at] = '-';
  return line.substr(0, 19);
}

TEST(DctermBinary, TheClockStandsAtAValidMomentOfTheForm) {
  const std::pair<const char*, const char*> cases[] = {
      {"2024-02-29T23:59:58", nullptr},  // a leap day
      {"1980-01-01T00:00:00", nullptr},
      {"2099-12-31T23:59:59", nullptr},
      {"2024-02-31T00:00:00", "--clock needs"},
      {"2023-02-29T12:00:00", "--clock needs"},
      {"2024-04-31T12:00:00", "--clock needs"},
      {"1979-12-31T23:59:59", "--clock needs"},
      {"2100-01-01T00:00:00", "--clock needs"},
      {"2024-1-1T1:1:1", "--clock needs"},
      {"2024-01-01T24:00:00", "--clock needs"},
      {"2024-01-01T12:60:00", "--clock needs"},
      {"2024-01-01 12:00:00", "--clock needs"},
      {"2024-01-01T12:00:00Z", "--clock needs"},
      {"+024-01-01T12:00:00", "--clock needs"},
      {"yesterday", "--clock needs"},
      {"", "--clock needs a value"},  // not the host's clock in silence
  };
  for (const auto& [clock, error] : cases) {
    Harness h;
    h.write_source(kStoreTheMoment);
    h.write_file("s", "ENTER\n");
    const Outcome o = run_dcterm(h, "--disk " + h.disk + " --script " + h.disk + "/s --clock '" + clock + "'");
    if (error == nullptr) {
      EXPECT_EQ(o.status, 0) << clock << ": " << o.err;
      EXPECT_EQ(stored_moment(h), clock);
    } else {
      EXPECT_EQ(o.status, 2) << clock;
      EXPECT_NE(o.err.find(error), std::string::npos) << clock << ": " << o.err;
      EXPECT_FALSE(h.file_exists("DATA")) << clock;
    }
  }
}

TEST(DctermBinary, WithoutClockTheHostsLocalTimeIsUsed) {
  Harness h;
  h.write_source(kStoreTheMoment);
  h.write_file("s", "ENTER\n");
  auto now = [] {
    const time_t t = time(nullptr);
    tm local{};
    localtime_r(&t, &local);
    char text[32];
    strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
    return std::string(text);
  };
  const std::string before = now();
  const Outcome o = run_dcterm(h, "--disk " + h.disk + " --script " + h.disk + "/s");
  const std::string after = now();
  ASSERT_EQ(o.status, 0) << o.err;
  const std::string stored = stored_moment(h);
  EXPECT_LE(before, stored);
  EXPECT_GE(after, stored);
}

TEST(DctermBinary, NumbersOfOptionsAreDecimalOrHex) {
  Harness h;
  h.write_file("s", "ENTER\n");
  const std::pair<const char*, int> cases[] = {
      {"--terminal-type 010", 0}, {"--terminal-type 0x10", 0}, {"--terminal-type 08", 0},
      {"--terminal-type 0x", 2}, {"--terminal-type -1", 2},    {"--terminal-type 256", 2},
      {"--firmware-id 65536", 2}, {"--firmware-id 1e3", 2},    {"--keyboard-variant ''", 2},
  };
  for (const auto& [option, status] : cases) {
    const Outcome o = run_dcterm(h, "--disk " + h.disk + " --script " + h.disk + "/s " + option);
    EXPECT_EQ(o.status, status) << option << ": " << o.err;
  }
}

TEST(DctermBinary, AFifoNamedMacroIsNoProgram) {
  Harness h;
  ASSERT_EQ(mkfifo((h.disk + "/MACRO").c_str(), 0644), 0);
  h.write_file("s", "ENTER\n");
  // Opening the FIFO would wait for a writer for ever.
  const Outcome o = run_dcterm(h, "--disk " + h.disk + " --script " + h.disk + "/s --screens -");
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_NE(o.out.find("|End of program  |"), std::string::npos) << o.out;
}

TEST(DctermBinary, AKeyMapMustBeAFile) {
  Harness h;
  const Outcome o = run_dcterm(h, "--disk " + h.disk + " --keymap " + h.disk + " </dev/null");
  EXPECT_EQ(o.status, 2);
  EXPECT_NE(o.err.find("key map " + h.disk + ": a directory, not a regular file"), std::string::npos) << o.err;
}

}  // namespace

TEST(DctermBinary, AnExpectedFileOfAGibibyteIsComparedInBlocksNeverHeldWhole) {
  Harness h;
  h.write_file("p.dcm", "  WAITKEY\n  END\n");
  h.write_file("s", "expect-file DATA WANT\nENTER\n");
  constexpr off_t kGiB = off_t{1} << 30;
  h.write_file("DATA", "");
  h.write_file("WANT", "");
  ASSERT_EQ(truncate((h.disk + "/DATA").c_str(), kGiB), 0);
  ASSERT_EQ(truncate((h.disk + "/WANT").c_str(), kGiB), 0);
  const int fd = open((h.disk + "/WANT").c_str(), O_WRONLY);
  ASSERT_EQ(pwrite(fd, "\n!", 2, kGiB - 4), 2);
  close(fd);
  const ProcessOutcome o = run_dcterm_process(h.disk, {"--disk", ".", "--script", "s", "p.dcm"});
  EXPECT_EQ(o.status, 1) << o.err;
  EXPECT_NE(o.err.find("s:1: expected DATA to hold the 1073741824 bytes of WANT but it holds 1073741824 bytes, the "
                       "first difference at byte offset 1073741820 (line 1)"),
            std::string::npos)
      << o.err;
  // Each copy of either file alone would be a gibibyte.
  EXPECT_LT(o.peak_kib, 256 * 1024);
}

namespace {

// The far end of a serial device goes away in the middle of a SEND: the run
// tells the failed write with the command, as any failure of its line.
TEST(DctermBinary, ALineWhoseFarEndClosesDuringSendIsToldAsAFailedWrite) {
  Harness h;
  h.write_file("ART", std::string(300000, 'A'));  // more than the line takes before the host reads
  h.write_file("p.dcm", "        SEND \"ART\"\n        WAITKEY\n        END\n");
  h.write_file("s", "ENTER\nENTER\n");
  // Close-on-exec: the run must not hold the host end open itself.
  const int host = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(host, 0);
  ASSERT_EQ(grantpt(host), 0);
  ASSERT_EQ(unlockpt(host), 0);
  const std::string device = ptsname(host);
  // Held open until the run has it, so that the line is never hung up before.
  const int device_end = open(device.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(device_end, 0);
  DctermProcess run(h.disk, {"--disk", ".", "--script", "s", "--serial", device, "p.dcm"});
  pollfd sent{host, POLLIN, 0};
  ASSERT_EQ(poll(&sent, 1, 20000), 1);
  char first[64];
  ASSERT_GT(read(host, first, sizeof first), 0);
  close(device_end);
  close(host);
  const ProcessOutcome o = run.stop(0);  // no signal: the run ends by itself
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.err.substr(0, o.err.find('\n')), "dcterm: 0 SEND (p.dcm:1): cannot write to the serial line: Input/output error")
      << o.err;
}

#ifndef DCTERM_WEB
TEST(DctermBinary, WithoutBoostTheWebFrontEndSaysItIsMissing) {
  Harness h;
  const Outcome o = run_dcterm(h, "--disk " + h.disk + " --web 0 </dev/null");
  EXPECT_EQ(o.status, 2);
  EXPECT_NE(o.err.find("dcterm was built without the web front end"), std::string::npos) << o.err;
}
#else
TEST(DctermBinary, WebOptionsAreCheckedBeforeTheRun) {
  Harness h;
  h.write_file("s", "ENTER\n");
  const LoopbackListener taken;
  const std::pair<std::string, const char*> cases[] = {
      {"--web", "--web needs a value"},
      {"--web localhost:8080", "--web needs [HOST:]PORT, HOST an IP address"},
      {"--web 70000", "--web needs [HOST:]PORT"},
      {"--web 0 --script " + h.disk + "/s", "--web does nothing with --script: a headless run serves no page"},
      {"--web 0 --screens " + h.disk + "/screens", "--screens does nothing with --web"},
      {"--web 127.0.0.1:" + std::to_string(taken.port), "cannot listen on http://127.0.0.1:"},
      {"--web 0 --keymap " + h.disk + "/none", "cannot read key map"},
      {"--web 0 --scanner " + h.disk + "/s", "--scanner does nothing with --web: the page has a scan field"},
      {"--web 0 --record " + h.disk + "/no/such/dir/rec", "cannot write"},
  };
  for (const auto& [options, message] : cases) {
    const Outcome o = run_dcterm(h, "--disk " + h.disk + " " + options + " </dev/null");
    EXPECT_EQ(o.status, 2) << options;
    EXPECT_NE(o.err.find(message), std::string::npos) << options << ": " << o.err;
  }
  const Outcome o = run_dcterm(h, "--dap --web 0 </dev/null");
  EXPECT_EQ(o.status, 2);
  EXPECT_NE(o.err.find("--web does nothing with --dap"), std::string::npos) << o.err;
}
#endif

}  // namespace
