// The tests' private PostgreSQL server ends with the test process that
// started it, also when that process is killed and runs no destructor.
#include <dirent.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "collect/collect_test_support.h"

namespace {

std::string file_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Processes named postgres whose command line names the folder, and (with
// any_name) every other one, such as the watchdog.
int processes_of(const std::string& folder, bool any_name) {
  int count = 0;
  DIR* proc = opendir("/proc");
  for (dirent* entry; proc != nullptr && (entry = readdir(proc)) != nullptr;) {
    const std::string pid = entry->d_name;
    if (pid.find_first_not_of("0123456789") != std::string::npos || std::stoi(pid) == getpid()) continue;
    const std::string name = file_text("/proc/" + pid + "/comm");
    if ((any_name || name == "postgres\n") && file_text("/proc/" + pid + "/cmdline").find(folder) != std::string::npos)
      ++count;
  }
  if (proc != nullptr) closedir(proc);
  return count;
}

TEST(PostgresServer, EndsWithTheTestProcessWhenThatIsKilled) {
  if (!collect_test::PostgresServer().installed()) {
    if (const char* all = std::getenv("DCTERM_REQUIRE_ALL"); all != nullptr && std::string(all) == "1")
      FAIL() << "the PostgreSQL server programs are not installed";
    GTEST_SKIP() << "the PostgreSQL server programs are not installed";
  }
  int told[2];
  ASSERT_EQ(pipe(told), 0);
  const pid_t test = fork();
  if (test == 0) {
    // Stands for a test that a ctest timeout kills mid-run.
    close(told[0]);
    collect_test::PostgresServer server;
    const std::string line = (server.running() ? server.folder() : "") + "\n";
    (void)!write(told[1], line.data(), line.size());
    pause();
    _exit(0);
  }
  close(told[1]);
  std::string folder;
  char c = 0;
  pollfd readable{told[0], POLLIN, 0};
  while (poll(&readable, 1, 60000) == 1 && read(told[0], &c, 1) == 1 && c != '\n') folder += c;
  close(told[0]);
  ASSERT_FALSE(folder.empty()) << "the server did not start";
  EXPECT_GT(processes_of(folder, false), 0) << "no server of " << folder << " to see end";
  kill(test, SIGKILL);
  waitpid(test, nullptr, 0);
  struct stat st {};
  for (int waited_ms = 0; waited_ms < 60000 && (processes_of(folder, true) > 0 || stat(folder.c_str(), &st) == 0);
       waited_ms += 50)
    usleep(50000);
  EXPECT_EQ(processes_of(folder, true), 0) << "left running: the server of " << folder;
  EXPECT_NE(stat(folder.c_str(), &st), 0) << "left behind: " << folder;
}

}  // namespace
