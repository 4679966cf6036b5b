// The dcterm executable itself: options, script errors and exit statuses.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "support/harness.h"

namespace {

struct Outcome {
  int status;
  std::string out, err;
};

Outcome run_dcterm(const Harness& h, const std::string& arguments) {
  const std::string out = h.disk + "/.out", err = h.disk + "/.err";
  const std::string command = std::string(DCTERM_BINARY) + " " + arguments + " >" + out + " 2>" + err;
  const int raw = std::system(command.c_str());
  auto slurp = [](const std::string& path) {
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  };
  return Outcome{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, slurp(out), slurp(err)};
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
  EXPECT_NE(o.err.find("pc 0"), std::string::npos) << o.err;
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
  o = run_dcterm(h, "--clock yesterday --script " + h.disk + "/s");
  EXPECT_EQ(o.status, 2);
  o = run_dcterm(h, "--help");
  EXPECT_EQ(o.status, 0);
  EXPECT_NE(o.out.find("--script"), std::string::npos);
}

}  // namespace
