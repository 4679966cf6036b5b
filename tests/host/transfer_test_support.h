#pragma once
// Helpers of the transfer tests: child processes (dcterm, dctool) with their
// stderr captured, and a scratch directory.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/syscall.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace transfer_test {

struct Child {
  pid_t pid = -1;
  int stderr_fd = -1;
  std::string stderr_text;
};

// Starts argv[0] with stdin and stdout on these files and stderr in a pipe.
inline Child start(const std::vector<std::string>& argv, const std::string& input = "/dev/null",
                   const std::string& output = "/dev/null") {
  Child child;
  int pipe_fds[2];
  if (pipe2(pipe_fds, O_CLOEXEC) != 0) return child;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, input.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], 2);
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  if (posix_spawn(&child.pid, args[0], &actions, nullptr, args.data(), environ) != 0) child.pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  close(pipe_fds[1]);
  child.stderr_fd = pipe_fds[0];
  return child;
}

// Reads stderr until a whole line came (returned without its newline), or
// nothing more comes within timeout_ms.
inline std::string read_stderr_line(Child& child, int timeout_ms = 10000) {
  while (child.stderr_text.find('\n') == std::string::npos) {
    pollfd p{child.stderr_fd, POLLIN, 0};
    char block[512];
    if (poll(&p, 1, timeout_ms) <= 0) break;
    const ssize_t n = read(child.stderr_fd, block, sizeof block);
    if (n <= 0) break;
    child.stderr_text.append(block, static_cast<size_t>(n));
  }
  const size_t end = child.stderr_text.find('\n');
  return child.stderr_text.substr(0, end);
}

// Waits for the child's end (killing it after timeout_s) and collects the
// rest of its stderr. The exit status, or -1 when it had to be killed.
inline int finish(Child& child, int timeout_s = 30) {
  if (child.pid <= 0) {
    ADD_FAILURE() << "the child never started";
    if (child.stderr_fd >= 0) close(child.stderr_fd);
    return -1;
  }
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::seconds(timeout_s);
  const int exited = static_cast<int>(syscall(SYS_pidfd_open, child.pid, 0));
  EXPECT_GE(exited, 0) << "pidfd_open";
  int stderr_fd = child.stderr_fd;
  char block[4096];
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    pollfd p[2] = {{exited, POLLIN, 0}, {stderr_fd, POLLIN, 0}};
    if (exited < 0 || left <= 0 || poll(p, 2, static_cast<int>(left)) == 0) {
      kill(child.pid, SIGKILL);
      waitpid(child.pid, nullptr, 0);
      if (exited >= 0) close(exited);
      close(child.stderr_fd);
      return -1;
    }
    if (p[1].revents != 0) {
      const ssize_t n = read(stderr_fd, block, sizeof block);
      if (n > 0) child.stderr_text.append(block, static_cast<size_t>(n));
      else stderr_fd = -1;  // closed: poll skips it from now on
    }
    if ((p[0].revents & POLLIN) != 0) break;
  }
  close(exited);
  int status = 0;
  waitpid(child.pid, &status, 0);
  for (ssize_t n; stderr_fd >= 0 && (n = read(stderr_fd, block, sizeof block)) > 0;)
    child.stderr_text.append(block, static_cast<size_t>(n));
  close(child.stderr_fd);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The path dcterm --serial pty announces on its first stderr line.
inline std::string announced_line(Child& dcterm) {
  const std::string line = read_stderr_line(dcterm);
  const size_t slash = line.find('/');
  return slash == std::string::npos ? "" : line.substr(slash);
}

struct ScratchDirectory {
  std::string path;
  ScratchDirectory() {
    char pattern[] = "/tmp/dcterm-transfer-XXXXXX";
    path = mkdtemp(pattern);
  }
  ~ScratchDirectory() { std::system(("rm -rf '" + path + "'").c_str()); }
  std::string file(const std::string& name) const { return path + "/" + name; }
  void write(const std::string& name, const std::string& bytes) const {
    std::ofstream(file(name), std::ios::binary) << bytes;
  }
  std::string read(const std::string& name) const {
    std::ifstream in(file(name), std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
  }
  bool exists(const std::string& name) const { return access(file(name).c_str(), F_OK) == 0; }
  // Every entry, hidden ones included.
  std::vector<std::string> entries() const {
    std::vector<std::string> names;
    DIR* dir = opendir(path.c_str());
    for (dirent* entry; dir != nullptr && (entry = readdir(dir)) != nullptr;) {
      const std::string name = entry->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    if (dir != nullptr) closedir(dir);
    std::sort(names.begin(), names.end());
    return names;
  }
};

// A file of a directory (made empty when missing), locked as a runtime
// appending to it holds it: a run's STOREDATA into it waits until release.
class HeldFile {
 public:
  HeldFile(const ScratchDirectory& directory, const std::string& name) {
    if (!directory.exists(name)) directory.write(name, "");
    fd_ = open(directory.file(name).c_str(), O_RDWR | O_CLOEXEC);
    EXPECT_EQ(flock(fd_, LOCK_EX), 0) << directory.file(name);
  }
  ~HeldFile() { release(); }
  HeldFile(const HeldFile&) = delete;
  HeldFile& operator=(const HeldFile&) = delete;
  void release() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
  }

 private:
  int fd_ = -1;
};

// Tells when an entry is made in a directory after the watch began.
class EntryWatch {
 public:
  explicit EntryWatch(const std::string& directory) : fd_(inotify_init1(IN_CLOEXEC)) {
    EXPECT_GE(inotify_add_watch(fd_, directory.c_str(), IN_CREATE), 0) << directory;
  }
  ~EntryWatch() { close(fd_); }
  EntryWatch(const EntryWatch&) = delete;
  EntryWatch& operator=(const EntryWatch&) = delete;
  // Whether one was made within timeout_s.
  bool wait(int timeout_s = 60) const {
    pollfd made{fd_, POLLIN, 0};
    return poll(&made, 1, timeout_s * 1000) == 1;
  }

 private:
  int fd_;
};

}  // namespace transfer_test
