// The dcterm executable itself: options, script errors and exit statuses.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <ctime>

#include <cstdlib>

#include "support/harness.h"
#include "support/process.h"

namespace {

// Runs the built executable through the shell and judges it by its exit status, its captured
// output and the files it leaves in the test's disk folder. The statuses told apart are 0 for a
// run that ended well, 2 for options or a script refused beforehand, and 3 for a run that its
// script could not carry to the end. The clock tests share one small program that stores the date
// and time in DATA, which stored_moment turns back into the form of --clock for comparison.
struct Outcome {
  int status;
  std::string out, err;
};

// Runs dcterm, ended after 20 s if it waits for ever (status 124).
Outcome run_dcterm(const Harness& h, const std::string& arguments) {
  // Each call overwrites both files, so an Outcome holds the text of its own run only.
  const std::string out = h.disk + "/.out", err = h.disk + "/.err";
  const std::string command = "timeout 20 " + std::string(DCTERM_BINARY) + " " + arguments + " >" + out + " 2>" + err;
  const int raw = std::system(command.c_str());
  // An end by a signal gives -1, which no test expects as a status.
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
  // From the last fw_serial_init to the end of the log, so it must be the log's last line as well
  // as have this value.
  EXPECT_EQ(log.substr(log.rfind("fw_serial_init")), "fw_serial_init 0x91\n");
}

TEST(DctermBinary, AScriptThatRunsOutEndsWithStatusThreeAndSaysWhere) {
  Harness h;
  // A comment is no event, so the script is valid but already used up when END waits.
  h.write_file("s", "# nothing\n");
  const Outcome o = run_dcterm(h, "--disk " + h.disk + " --script " + h.disk + "/s");
  EXPECT_EQ(o.status, 3);
  EXPECT_NE(o.err.find("the script has nothing more for the wait at 0 END"), std::string::npos) << o.err;
}

TEST(DctermBinary, AnEventTheWaitDoesNotTakeEndsTheRun) {
  Harness h;
  // The line is a well-formed event and passes the check of the script; it fails only when END's
  // wait meets it, hence status 3 and not 2.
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
  // The first line of the script is good, so the missing log shows that nothing ran before the
  // second was refused.
  EXPECT_FALSE(h.file_exists("log"));
  o = run_dcterm(h, "--frobnicate");
  EXPECT_EQ(o.status, 2);
  EXPECT_NE(o.err.find("unknown option '--frobnicate'"), std::string::npos);
  o = run_dcterm(h, "--help");
  EXPECT_EQ(o.status, 0);
  EXPECT_NE(o.out.find("--script"), std::string::npos);
  EXPECT_NE(o.out.find("? shows every key"), std::string::npos);
}

// The fields join to one line of 10 characters of date, the T and 8 of time: the 19 that
// stored_moment takes.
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
  // A shorter line is returned as it is, which keeps the indexing below in range and shows the odd
  // text in the failed comparison.
  if (line.size() < 19) return line;
  // Places 4 and 7 are the separators after year and month; whatever stands there becomes the '-'
  // of --clock.
  for (const size_t at : {4u, 7u}) line[at] = '-';
  return line.substr(0, 19);
}

TEST(DctermBinary, TheClockStandsAtAValidMomentOfTheForm) {
  // A null second member marks a moment that must be taken; otherwise it is a part of the expected
  // error. The taken ones include both ends of the range, 1980 and 2099, and the refused ones the
  // seconds just outside it.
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
    // A new disk for each case, so that DATA from an earlier case can neither pass for this one's
    // nor break the check that there is none.
    Harness h;
    h.write_source(kStoreTheMoment);
    h.write_file("s", "ENTER\n");
    // The quotes keep the moment with a blank, and the empty one, a single argument.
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
  // Writes the host's time in the same form as stored_moment.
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
  // With fixed widths from year down to second, the order of the texts is the order of the times,
  // so the stored moment must lie between the two readings.
  EXPECT_LE(before, stored);
  EXPECT_GE(after, stored);
}

TEST(DctermBinary, NumbersOfOptionsAreDecimalOrHex) {
  Harness h;
  h.write_file("s", "ENTER\n");
  // 08 is no octal number, so taking it shows that a leading zero does not change the base. 256
  // and 65536 are one past what 8 and 16 bits hold, 0x has no digits, and the quotes pass an empty
  // value.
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
  // The FIFO is passed over and the run is that of the empty program, with the same end screen as
  // without a MACRO.
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_NE(o.out.find("|End of program  |"), std::string::npos) << o.out;
}

TEST(DctermBinary, AKeyMapMustBeAFile) {
  Harness h;
  // The disk folder itself is given as the key map: a path that exists but is no regular file.
  const Outcome o = run_dcterm(h, "--disk " + h.disk + " --keymap " + h.disk + " </dev/null");
  EXPECT_EQ(o.status, 2);
  EXPECT_NE(o.err.find("is not a regular file"), std::string::npos) << o.err;
}

}  // namespace
