/*
 * Two ways to break a run: one lowers the file size limit of this process around Harness::run, the
 * other starts the executable as a child and ends it with SIGKILL.
 */
#include "support/faults.h"

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <thread>

RunResult run_with_file_limit(Harness& h, unsigned long limit, const std::string& script) {
  rlimit old{};
  getrlimit(RLIMIT_FSIZE, &old);
  // Past the limit the kernel sends SIGXFSZ, which would end the test process. Ignored, it lets
  // the write fail with an error instead.
  const auto previous = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = old;
  // Only the soft limit is lowered, so the old value can be set again without privileges.
  small.rlim_cur = limit;
  setrlimit(RLIMIT_FSIZE, &small);
  RunResult r = h.run(script);
  setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, previous);
  return r;
}

bool run_and_kill(const Harness& h, std::chrono::microseconds delay, const std::function<bool()>& started) {
  const std::string script = h.disk + "/.script";
  const pid_t child = fork();
  if (child < 0) return false;
  if (child == 0) {
    execl(DCTERM_BINARY, DCTERM_BINARY, "--disk", h.disk.c_str(), "--script", script.c_str(),
          static_cast<char*>(nullptr));
    // Reached only if execl fails; _exit skips the exit handlers and buffers copied from the
    // parent.
    _exit(127);
  }
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!started() && std::chrono::steady_clock::now() < limit)
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  std::this_thread::sleep_for(delay);
  kill(child, SIGKILL);
  int status = 0;
  waitpid(child, &status, 0);
  // A child that exited before the kill keeps its normal exit status, which gives false.
  return WIFSIGNALED(status);
}
