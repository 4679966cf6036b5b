// Runtimes on one disk that fills up: each appends its own lines to DATA
// until the disk is full, and a failed append cuts back only its own bytes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/harness.h"

namespace {

// 2,000 appends of the scanned line: four such runs offer about twice what
// the disk holds, so most of their second half fails.
constexpr const char* kManyStoreData = R"(
        DATADEF
        FIELD   ALPHA, 0, 30
        DATADEF
        FIELD   NUMERIC, 0, 6, 0 = "0"
        INPUT   0, 0, SCANNER, 1.1
        PUTDATA 1
loop:   STOREDATA 1
        SET     2.1 + "1"
        IF      2.1 < "2000" GOTO loop
        END
)";
constexpr unsigned long kDiskSize = 64 * 1024;

// Starts dcterm on the disk with a script, its file size limit standing for
// a disk that holds kDiskSize bytes.
pid_t start_runtime(const Harness& h, const std::string& script) {
  const pid_t child = fork();
  if (child != 0) return child;
  const rlimit limit{kDiskSize, kDiskSize};
  setrlimit(RLIMIT_FSIZE, &limit);
  signal(SIGXFSZ, SIG_IGN);
  // Each failed append is told on stderr; thousands of them are no news here.
  const int null = open("/dev/null", O_WRONLY);
  dup2(null, 2);
  const std::string path = h.disk + "/" + script;
  execl(DCTERM_BINARY, DCTERM_BINARY, "--disk", h.disk.c_str(), "--script", path.c_str(),
        static_cast<char*>(nullptr));
  _exit(127);
}

TEST(SharedDisk, RuntimesFillingOneDiskLeaveOnlyWholeLinesOfEach) {
  const std::string line_a = std::string(7, 'A') + "\r\n";
  const std::string line_b = std::string(23, 'B') + "\r\n";
  Harness h;
  h.write_source(kManyStoreData);
  h.write_file(".a", "scan " + line_a.substr(0, 7) + "\nENTER\n");
  h.write_file(".b", "scan " + line_b.substr(0, 23) + "\nENTER\n");
  // Two of each kind, so that failing appends meet often.
  const pid_t runtimes[] = {start_runtime(h, ".a"), start_runtime(h, ".b"), start_runtime(h, ".a"),
                            start_runtime(h, ".b")};
  // They end by themselves: a kill between a short write and its cut-back
  // would leave a part of a line, as it would on one runtime alone.
  for (const pid_t runtime : runtimes) {
    int status = -1;
    waitpid(runtime, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  }
  const std::string data = h.read_file("DATA");
  size_t lines_a = 0, lines_b = 0;
  for (size_t at = 0; at < data.size();) {
    if (data.compare(at, line_a.size(), line_a) == 0) {
      ++lines_a;
      at += line_a.size();
    } else {
      ASSERT_EQ(data.substr(at, line_b.size()), line_b) << "at byte " << at << " of " << data.size();
      ++lines_b;
      at += line_b.size();
    }
  }
  // Which kind got there first is up to the machine's load; at least one did.
  EXPECT_GT(lines_a + lines_b, 0u);
  EXPECT_GT(data.size() + line_b.size(), kDiskSize) << "the disk never filled";
}

}  // namespace

namespace {

// Another process holds its lock on DATA for longer than the run may wait:
// SIGTERM ends the waiting run as it ends one waiting for a key, with DATA
// as the other process left it.
TEST(SharedDisk, ASignalEndsARunWaitingForAnotherProcesssLock) {
  Harness h;
  h.write_source(R"(
        DATADEF
        FIELD   ALPHA, 0, 4 = "LINE"
        PUTDATA 1
        STOREDATA 1
        END
)");
  h.write_file("DATA", "kept\r\n");
  h.write_file(".s", "");
  const int held = open((h.disk + "/DATA").c_str(), O_RDWR);
  ASSERT_EQ(flock(held, LOCK_EX), 0);
  const pid_t runtime = fork();
  if (runtime == 0) {
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, 2);
    const std::string script = h.disk + "/.s";
    execl(DCTERM_BINARY, DCTERM_BINARY, "--disk", h.disk.c_str(), "--script", script.c_str(),
          static_cast<char*>(nullptr));
    _exit(127);
  }
  // Until it waits on the lock: the lock test of another descriptor fails then, too.
  usleep(300 * 1000);
  kill(runtime, SIGTERM);
  int status = -1;
  // Bounded: if the run kept waiting, letting go of the lock lets it end, and the status tells.
  for (int i = 0; i < 100 && waitpid(runtime, &status, WNOHANG) == 0; ++i) usleep(50 * 1000);
  if (status == -1) {
    flock(held, LOCK_UN);
    waitpid(runtime, &status, 0);
    ADD_FAILURE() << "the run ended only when the lock was let go";
  }
  close(held);
  EXPECT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 128 + SIGTERM);
  EXPECT_EQ(h.read_file("DATA"), "kept\r\n");
}

}  // namespace
