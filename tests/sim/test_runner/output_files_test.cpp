// What dcterm test writes (updated tests, JUnit, its report) is whole or not
// written at all, goes only where it is meant to, and a write that fails is an
// error with a status, never a success with a broken file.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

#include "support/harness.h"
#include "support/process.h"

namespace {

constexpr const char* kShowAndWait = "TEXT 0, 0, \"Hi\"\nWAITKEY\nEND\n";
// The expect-screen has no rows, the state that --update fills in. Finding a row of the display in
// the file afterwards proves that the update was written.
constexpr const char* kSnapshotTest = "program p.dcm\nexpect-screen\nENTER\n";

// A disk with one program and one test that names it. Tests that need another script write over
// t.test.
struct Folder {
  Harness h;
  Folder() {
    h.write_file("p.dcm", kShowAndWait);
    h.write_file("t.test", kSnapshotTest);
  }
  std::string path(const std::string& name) const { return h.disk + "/" + name; }
};

// Uses lstat because stat would follow the link and report on its target. A path that does not
// exist counts as no link.
bool is_link(const std::string& path) {
  struct stat st {};
  return lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

// The link carries the test's name with .new added and leads to victim. The update has to leave
// victim as it is, and t.test must still be a plain file with the new rows in it.
TEST(TestOutputs, AnUpdateNeverWritesThroughALinkPlantedBesideTheTest) {
  Folder f;
  f.h.write_file("victim", "untouched");
  ASSERT_EQ(symlink(f.path("victim").c_str(), f.path("t.test.new").c_str()), 0);
  // A mode unlike the usual 0644, so that a file created anew without taking over the old mode
  // would show.
  ASSERT_EQ(chmod(f.path("t.test").c_str(), 0640), 0);
  const ProcessOutcome o = run_dcterm_process(f.h.disk, {"test", "--update", "t.test"});
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(f.h.read_file("victim"), "untouched");
  EXPECT_FALSE(is_link(f.path("t.test")));
  EXPECT_NE(f.h.read_file("t.test").find("|Hi              |"), std::string::npos) << f.h.read_file("t.test");
  struct stat st {};
  ASSERT_EQ(stat(f.path("t.test").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u) << "the mode is kept";
}

TEST(TestOutputs, ATestThatIsALinkStaysOneAndItsFileIsUpdated) {
  Folder f;
  ASSERT_EQ(mkdir(f.path("real").c_str(), 0755), 0);
  ASSERT_EQ(rename(f.path("t.test").c_str(), f.path("real/t.test").c_str()), 0);
  // The program lies beside the link and beside the real test, so it is found whichever of the two
  // folders its name is looked up from.
  f.h.write_file("real/p.dcm", kShowAndWait);
  ASSERT_EQ(symlink("real/t.test", f.path("link.test").c_str()), 0);
  const ProcessOutcome o = run_dcterm_process(f.h.disk, {"test", "--update", "link.test"});
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_TRUE(is_link(f.path("link.test")));
  EXPECT_NE(f.h.read_file("real/t.test").find("|Hi              |"), std::string::npos);
}

// A file size limit stands for a full disk.
TEST(TestOutputs, AReportThatCannotBeWrittenFailsTheRunAndKeepsTheOldOne) {
  Folder f;
  f.h.write_file("t.test", "program p.dcm\nexpect-row 0 \"Hi\"\nENTER\n");
  f.h.write_file("report.xml", "the previous report");
  // The test itself would pass, so status 2 can come just from the report. The old report must
  // still be whole, which rules out writing over it in place.
  const ProcessOutcome o = run_dcterm_process(f.h.disk, {"test", "--junit", "report.xml", "t.test"}, {64});
  EXPECT_EQ(o.status, 2) << o.err;
  EXPECT_NE(o.err.find("cannot write report.xml"), std::string::npos) << o.err;
  EXPECT_EQ(f.h.read_file("report.xml"), "the previous report");
  // On Linux a write to /dev/full fails as on a full disk. The shell is needed for the
  // redirections, and system returns a wait status, so the exit code has to be taken out with the
  // macros.
  const int raw = std::system(("cd " + f.h.disk + " && " + DCTERM_BINARY + " test t.test >/dev/full 2>.err").c_str());
  EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 2) << raw;
  EXPECT_NE(f.h.read_file(".err").find("cannot write the report"), std::string::npos) << f.h.read_file(".err");
}

}  // namespace

namespace {

// Processes whose command line names the folder: the runs a runner started there.
int processes_naming(const std::string& folder) {
  int count = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string cmdline = file_text(entry.path().string() + "/cmdline");
    if (cmdline.find(folder) != std::string::npos && cmdline.find("--test") != std::string::npos) ++count;
  }
  return count;
}

TEST(TestOutputs, ASignalToTheRunnerEndsItsRunsAndRemovesTheirFolders) {
  Folder f;
  const std::string tmp = f.path("tmp");
  ASSERT_EQ(mkdir(tmp.c_str(), 0700), 0);
  f.h.write_file("spin.dcm", "top: GOTO top\n");
  // The program loops for ever and the timeout of 60 seconds is far longer than the wait below, so
  // the signal is what ends the runs. Four tests with four jobs are all under way at once.
  for (const char* name : {"a.test", "b.test", "c.test", "d.test"}) f.h.write_file(name, "program spin.dcm\ntimeout 60\n");
  // Left by runners that were killed: one whose process is gone, one alive (this one).
  ASSERT_EQ(mkdir((tmp + "/dcterm-test-2147483646-gone").c_str(), 0700), 0);
  // The number in the folder's name is a process id. This one belongs to the running test, so the
  // runner must leave the folder alone, while the id in the other name is beyond what Linux hands
  // out.
  const std::string alive = tmp + "/dcterm-test-" + std::to_string(getpid()) + "-alive";
  ASSERT_EQ(mkdir(alive.c_str(), 0700), 0);
  // Set just while the runner is started, which inherits it; afterwards this process goes on
  // without it.
  setenv("TMPDIR", tmp.c_str(), 1);
  DctermProcess runner(f.h.disk, {"test", "--jobs", "4", "a.test", "b.test", "c.test", "d.test"});
  unsetenv("TMPDIR");
  // Waits at most 100 times 50 ms, five seconds, and stops as soon as four runs are seen. A signal
  // sent earlier might reach the runner before it has anything to clean up.
  for (int i = 0; i < 100 && processes_naming(tmp) < 4; ++i) usleep(50 * 1000);
  EXPECT_EQ(processes_naming(tmp), 4) << "the four runs started";
  const ProcessOutcome o = runner.stop(SIGTERM);
  // 128 plus the signal number, the shell's way of telling an end by a signal: 143 for SIGTERM.
  EXPECT_EQ(o.status, 128 + SIGTERM) << o.err;
  EXPECT_EQ(processes_naming(tmp), 0) << "no run outlives its runner";
  std::vector<std::string> left;
  for (const auto& entry : std::filesystem::directory_iterator(tmp)) left.push_back(entry.path().string());
  // The folders of the four runs and the one left by the dead process are gone; the folder of the
  // living process stays.
  EXPECT_EQ(left, std::vector<std::string>{alive});
}

}  // namespace
