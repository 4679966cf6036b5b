/*
 * Runs one test as a child in a temporary folder that holds its disk copy and the files it writes.
 * start prepares the folder and spawns the child; the owner then calls read_output while output_fd
 * is readable, and finish once the child has ended or its deadline has passed. finish reads the
 * results and keeps what a failed run left, and the destructor removes the folder. When start
 * fails, the outcome is already complete and there is no child to collect.
 */
#include "sim/test_runner/test_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "sim/test_runner/disk_copy.h"

namespace fs = std::filesystem;

namespace {

constexpr size_t kMaxOutput = 64 * 1024;  // of a child's messages kept

// A file that is not there reads as "", so finish can ask for coverage and screens whether or not
// the run wrote them.
std::string read_whole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

constexpr char kFolderPrefix[] = "dcterm-test-";

// TMPDIR, else the memory file system where there is one: a folder made
// and removed there costs a few microseconds, on a disk's a few hundred.
std::string temporary_base() {
  const char* base = std::getenv("TMPDIR");
  if (base != nullptr && *base != 0) return base;
  return access("/dev/shm", W_OK | X_OK) == 0 ? "/dev/shm" : "/tmp";
}

// The runner's PID in the name tells a later runner whose folder it is.
std::string temporary_folder() {
  // mkdtemp replaces the X's in place, so pattern holds the real name afterwards. On failure "" is
  // returned and start reports errno.
  std::string pattern = temporary_base() + "/" + kFolderPrefix + std::to_string(getpid()) + "-XXXXXX";
  return mkdtemp(pattern.data()) != nullptr ? pattern : "";
}

// The child's messages without the program's name in front of each line.
std::string messages(const std::string& output) {
  std::istringstream in(output);
  std::string line, text;
  while (std::getline(in, line)) {
    if (line.rfind("dcterm: ", 0) == 0) line.erase(0, 8);
    // The runner shows the assembler's warnings once per program.
    if (line.rfind("warning: ", 0) == 0 || line.find(": warning: ") != std::string::npos) continue;
    text += (text.empty() ? "" : "\n") + line;
  }
  return text;
}

// Stream formatting drops trailing zeros: 10.0 gives "10" and 2.5 gives "2.5".
std::string seconds_text(double seconds) {
  std::ostringstream text;
  text << seconds;
  return text.str();
}

}  // namespace

std::string flat_test_name(const std::string& path) {
  // Normalising first folds inner steps, so "a/../b.test" becomes "b"; what "../" remains in front
  // is then cut off.
  std::string name = fs::path(path).lexically_normal().string();
  if (name.size() > 5 && name.substr(name.size() - 5) == ".test") name.resize(name.size() - 5);
  while (name.rfind("../", 0) == 0) name.erase(0, 3);
  while (!name.empty() && name[0] == '/') name.erase(0, 1);
  for (char& c : name)
    if (c == '/') c = '_';
  return name;
}

// A child not yet collected is killed and reaped first, so it no longer writes into the folder
// being removed. After finish, done_ prevents the kill: the PID is released by then and may belong
// to another process.
TestProcess::~TestProcess() {
  if (pid_ > 0 && !done_) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  if (output_fd_ >= 0) close(output_fd_);
  if (process_fd_ >= 0) close(process_fd_);
  std::error_code ignored;
  if (!folder_.empty()) fs::remove_all(folder_, ignored);
}

// Ends the test without a child; done_ also tells the destructor there is nothing to kill.
void TestProcess::fail(const std::string& message) {
  outcome_.passed = false;
  outcome_.message = message;
  done_ = true;
}

std::vector<std::string> TestProcess::child_arguments(const TestFile& test) const {
  std::vector<std::string> args = {"--test", test.path, "--disk", folder_ + "/disk"};
  if (!test.program.empty()) {
    args.insert(args.end(), {"--program", fs::path(test.program).lexically_normal().string()});
    // Coverage is asked for only when the program is a .dcm file.
    const bool source = test.program.size() > 4 && test.program.substr(test.program.size() - 4) == ".dcm";
    if (settings_.coverage && source) args.insert(args.end(), {"--coverage", folder_ + "/coverage.info"});
  }
  if (settings_.update) args.insert(args.end(), {"--update-screens", folder_ + "/screens"});
  if (!settings_.trace_folder.empty()) args.insert(args.end(), {"--trace", folder_ + "/trace"});
  // The run ends itself at its limit and says where it stood; the runner's
  // own deadline, a little later, is for a run that cannot.
  args.insert(args.end(), {"--timeout", seconds_text(timeout_)});
  args.insert(args.end(), test.arguments.begin(), test.arguments.end());
  return args;
}

bool TestProcess::start(const std::string& executable) {
  outcome_.name = name_;
  started_ = std::chrono::steady_clock::now();
  std::string error;
  const std::optional<TestFile> test = read_test_file(name_, error);
  if (!test) return fail(error), false;
  // The test's own timeout header goes before the runner's setting.
  timeout_ = test->timeout.value_or(settings_.timeout);
  // Stored in the member at once, so the destructor clears the folder on each later failure too.
  folder_ = temporary_folder();
  if (folder_.empty()) return fail(std::string("cannot make a temporary folder: ") + std::strerror(errno)), false;
  std::error_code copy_error;
  if (test->disk.empty()) {
    fs::create_directory(folder_ + "/disk", copy_error);
    if (copy_error) return fail("cannot make the disk: " + copy_error.message()), false;
  } else if (!fs::is_directory(test->disk, copy_error)) {
    return fail("the disk folder " + test->disk + " is not there"), false;
  } else if (std::string error; !copy_disk(test->disk, folder_ + "/disk", error)) {
    return fail("cannot copy the disk: " + error), false;
  }

  std::vector<std::string> args = child_arguments(*test);
  args.insert(args.begin(), executable);
  // argv points into the strings of args, so args must not change from here until the spawn.
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  int pipe_fds[2];
  // O_CLOEXEC keeps other children of the runner from inheriting the pipe; a write end held there
  // would delay the end of output. The dup2 copies on 1 and 2 do not carry the flag.
  if (pipe2(pipe_fds, O_CLOEXEC) != 0) return fail(std::string("cannot make a pipe: ") + std::strerror(errno)), false;
  // Spawned, not forked: the child shares the runner's memory until it execs,
  // so starting it costs no copy of the runner's page tables.
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], 1);
  posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], 2);
  const int spawned = posix_spawn(&pid_, executable.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The runner must give up its own write end, or read would never report the end of the output.
  close(pipe_fds[1]);
  output_fd_ = pipe_fds[0];
  // posix_spawn returns the error number itself, so the message uses that and not errno. pid_ goes
  // back to -1 so that nothing is signalled later.
  if (spawned != 0) {
    pid_ = -1;
    return fail(std::string("cannot start the test: ") + std::strerror(spawned)), false;
  }
  // This descriptor becomes readable when the child ends, so its exit can be watched beside its
  // output. It is -1 if the call fails.
  process_fd_ = static_cast<int>(syscall(SYS_pidfd_open, pid_, 0));
  constexpr double kGraceSeconds = 5;
  // Counted from the beginning of start, so copying the disk uses up part of it: a timeout of 10
  // puts the deadline 15 s after started_.
  deadline_ = started_ + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                             std::chrono::duration<double>(timeout_ + kGraceSeconds));
  return true;
}

// Does one read per call, so a caller that waits for readability is not blocked. End of output or
// an error closes the descriptor and sets it to -1, which is what ends the loop in finish.
void TestProcess::read_output() {
  char buffer[4096];
  const ssize_t n = read(output_fd_, buffer, sizeof buffer);
  if (n < 0 && errno == EINTR) return;
  if (n <= 0) {
    close(output_fd_);
    output_fd_ = -1;
    return;
  }
  // Past the cap, output is still read but dropped, so the child does not stall on a full pipe.
  // The last block is added whole, so the text may exceed kMaxOutput by a little less than 4096
  // bytes.
  if (output_.size() < kMaxOutput) output_.append(buffer, static_cast<size_t>(std::min<ssize_t>(n, kMaxOutput)));
}

// Call once, after a successful start: waitpid blocks until the child ends and releases its PID. A
// timed-out run counts as failed even if the child managed to exit with 0.
void TestProcess::finish(bool timed_out) {
  if (timed_out) kill(pid_, SIGKILL);
  int status = 0;
  waitpid(pid_, &status, 0);
  while (output_fd_ >= 0) read_output();  // the child is gone: what it wrote ends soon
  done_ = true;
  outcome_.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count();
  outcome_.passed = !timed_out && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  outcome_.coverage = read_whole(folder_ + "/coverage.info");
  outcome_.screen_updates = read_whole(folder_ + "/screens");
  if (outcome_.passed) return;
  // A kill or a signal is named in front of the child's own messages; an ordinary failure shows
  // those alone, and the exit status only when there are none.
  std::string text = messages(output_);
  if (timed_out) text = "killed after " + seconds_text(timeout_) + " s and more" + (text.empty() ? "" : "\n" + text);
  else if (WIFSIGNALED(status)) text = "ended by signal " + std::to_string(WTERMSIG(status)) + (text.empty() ? "" : "\n" + text);
  else if (text.empty()) text = "exit status " + std::to_string(WEXITSTATUS(status));
  outcome_.message = text;
  keep_what_failed();
}

// Must run while the temporary folder still exists. Trouble here does not alter the verdict; it is
// noted in kept, for example as "no trace: ...".
void TestProcess::keep_what_failed() {
  const std::string name = flat_test_name(name_);
  std::error_code e;
  if (!settings_.trace_folder.empty()) {
    const std::string trace = settings_.trace_folder + "/" + name + ".trace";
    fs::create_directories(settings_.trace_folder, e);
    fs::copy_file(folder_ + "/trace", trace, fs::copy_options::overwrite_existing, e);
    outcome_.kept.push_back(e ? "no trace: " + e.message() : "trace " + trace);
  }
  if (!settings_.disk_folder.empty()) {
    const std::string disk = settings_.disk_folder + "/" + name;
    // An earlier run's disk must go first, since copy_disk creates its target with mkdir, which
    // fails on an existing folder.
    fs::remove_all(disk, e);
    fs::create_directories(settings_.disk_folder, e);
    std::string error = e ? e.message() : "";
    if (!e && copy_disk(folder_ + "/disk", disk, error)) error.clear();
    outcome_.kept.push_back(!error.empty() ? "no disk kept: " + error : "disk " + disk);
  }
}

// Signal 0 only asks whether a process exists. Just ESRCH proves the runner gone; a refusal for
// lack of permission means it is still there.
void remove_stale_test_folders() {
  const std::string base = temporary_base();
  std::error_code error;
  for (auto it = fs::directory_iterator(base, error); !error && it != fs::directory_iterator(); it.increment(error)) {
    const std::string name = it->path().filename().string();
    if (name.rfind(kFolderPrefix, 0) != 0) continue;
    char* end = nullptr;
    // sizeof counts the closing zero, hence the - 1: in "dcterm-test-1234-Ab12Cd" parsing starts
    // after 12 characters, gives 1234 and stops at the '-'.
    const long pid = std::strtol(name.c_str() + sizeof kFolderPrefix - 1, &end, 10);
    if (pid <= 0 || *end != '-' || pid == getpid()) continue;
    // A runner that is gone (killed, so it could not clean up) left it.
    if (kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;
    std::error_code ignored;
    // is_directory follows links, so the second check leaves alone a link that merely bears such a
    // name.
    if (std::error_code kind; it->is_directory(kind) && !it->is_symlink(kind)) fs::remove_all(it->path(), ignored);
  }
}
