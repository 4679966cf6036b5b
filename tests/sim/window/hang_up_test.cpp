// The window on a terminal that is not the process's controlling terminal
// (as under setsid, or a wrapper in another session): when the terminal goes
// away no SIGHUP comes, and the run must still end, as SIGHUP ends it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "support/harness.h"

namespace {

// Reads what the window drew for up to ms milliseconds.
std::string drain(int master, int ms) {
  std::string seen;
  char buffer[4096];
  for (pollfd p{master, POLLIN, 0}; poll(&p, 1, ms) == 1 && (p.revents & POLLIN) != 0;) {
    const ssize_t n = read(master, buffer, sizeof buffer);
    if (n <= 0) break;
    seen.append(buffer, static_cast<size_t>(n));
  }
  return seen;
}

TEST(WindowHangUp, ATerminalThatGoesAwayWithoutASignalEndsTheRunAsAHangUp) {
  Harness h;
  h.write_source("WAITKEY\nEND\n");
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  const std::string slave_name = ptsname(master);
  const int slave = open(slave_name.c_str(), O_RDWR | O_NOCTTY);
  ASSERT_GE(slave, 0);
  const pid_t run = fork();
  if (run == 0) {
    setsid();  // a session of its own, with no controlling terminal
    dup2(slave, 0);
    dup2(slave, 1);
    dup2(slave, 2);
    close(slave);
    close(master);
    setenv("TERM", "xterm", 1);
    execl(DCTERM_BINARY, DCTERM_BINARY, "--disk", h.disk.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(slave);
  const std::string drawn = drain(master, 500);
  ASSERT_NE(drawn.find("ENTER"), std::string::npos) << "the window never drew: " << drawn;
  close(master);
  int status = -1;
  for (int i = 0; i < 100 && waitpid(run, &status, WNOHANG) == 0; ++i) usleep(50 * 1000);
  if (status == -1) {
    kill(run, SIGKILL);
    waitpid(run, &status, 0);
    FAIL() << "the run went on after its terminal went away";
  }
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 128 + SIGHUP);
}

}  // namespace
