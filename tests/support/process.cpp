/*
 * Runs the executable as a child process with its output going to files, and turns its end into a
 * ProcessOutcome. start() forks and prepares the child; finish() polls until it has ended and
 * reads both files back. run_dcterm_process does the two in one go, while DctermProcess keeps the
 * pid between them. Each start truncates the output files, so children running at the same time
 * need separate directories.
 */
#include "support/process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

namespace {

pid_t start(const std::string& directory, const std::vector<std::string>& arguments, ProcessSetting setting) {
  std::vector<char*> argv{const_cast<char*>(DCTERM_BINARY)};
  for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const std::string out = directory + "/.out", err = directory + "/.err";
  const pid_t pid = fork();
  if (pid != 0) return pid;
  const int out_fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  const int err_fd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  const int null_fd = open("/dev/null", O_RDONLY);
  // The files are opened before chdir, so a relative directory still resolves. _exit leaves out
  // the exit handlers and the buffered output inherited from the test process.
  if (out_fd < 0 || err_fd < 0 || null_fd < 0 || chdir(directory.c_str()) != 0) _exit(126);
  dup2(null_fd, 0);
  dup2(out_fd, 1);
  dup2(err_fd, 2);
  // A suite started in the background has SIGINT ignored, which dcterm keeps.
  for (const int s : {SIGINT, SIGTERM, SIGHUP}) signal(s, SIG_DFL);
  if (setting.file_limit != 0) {
    // An ignored signal stays ignored across execv, so a write past the limit fails with EFBIG
    // instead of ending the process.
    signal(SIGXFSZ, SIG_IGN);
    rlimit limit{setting.file_limit, setting.file_limit};
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  execv(DCTERM_BINARY, argv.data());
  _exit(127);
}

// Waits for the end; a process still there after a minute is killed, so a
// test fails instead of hanging.
ProcessOutcome finish(const std::string& directory, pid_t pid) {
  int raw = 0;
  ProcessOutcome outcome;
  pid_t ended = 0;
  rusage usage{};
  // A failed fork (pid -1) skips the loop and leaves status at -1.
  for (int waited_ms = 0; pid > 0 && (ended = wait4(pid, &raw, WNOHANG, &usage)) == 0; waited_ms += 5) {
    if (waited_ms == 60000) kill(pid, SIGKILL);
    usleep(5000);
  }
  if (pid > 0 && ended == pid) {
    // A child ended by SIGKILL (9) reports 137.
    outcome.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : WIFSIGNALED(raw) ? 128 + WTERMSIG(raw) : -1;
    outcome.peak_kib = usage.ru_maxrss;
  }
  outcome.out = file_text(directory + "/.out");
  outcome.err = file_text(directory + "/.err");
  return outcome;
}

}  // namespace

std::string file_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

ProcessOutcome run_dcterm_process(const std::string& directory, const std::vector<std::string>& arguments,
                                  ProcessSetting setting) {
  return finish(directory, start(directory, arguments, setting));
}

DctermProcess::DctermProcess(const std::string& directory, const std::vector<std::string>& arguments)
    : directory_(directory), pid_(start(directory, arguments, {})) {}

DctermProcess::~DctermProcess() {
  if (pid_ > 0) stop(SIGKILL);
}

ProcessOutcome DctermProcess::stop(int signal_number) {
  if (pid_ > 0) kill(pid_, signal_number);
  const ProcessOutcome outcome = finish(directory_, pid_);
  // The pid has been reaped and may be reused, so the destructor must not signal it again.
  pid_ = -1;
  return outcome;
}
