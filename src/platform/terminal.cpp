/*
 * Carries the state of one simulated terminal through a run: waits and beeps pass to the front end
 * and observers when there are any, and the run ends through a single exit path. Output failures
 * gather in one flag that nothing here clears, and that path turns the flag into the exit status.
 * Other code reaches the terminal through one global pointer, which has to be installed before
 * use.
 */
#include "platform/terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/coverage.h"

Terminal* installed_terminal = nullptr;

void no_terminal_installed() {
  static const char message[] = "dcterm: no terminal installed\n";
  (void)!write(2, message, sizeof message - 1);
  write_coverage_counts();
  _exit(70);
}

void install_terminal(Terminal* t) { installed_terminal = t; }

Terminal::Terminal(TerminalIdentity id, Disk d)
    : identity(id), disk(std::move(d)), serial_(std::make_unique<RecordedSerialLine>()) {
  // What killed runs were receiving would otherwise fill the disk until a
  // later reception of the same name.
  disk.remove_stale_new_files();
}

Terminal::~Terminal() {
  // A terminal installed later keeps its place when an older one is destroyed.
  if (installed_terminal == this) installed_terminal = nullptr;
}

bool Terminal::set_program(const std::string& bytes) {
  const int fd = memfd_create("program", MFD_CLOEXEC);
  if (fd < 0) return false;
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) {
      close(fd);
      return false;
    }
    done += static_cast<size_t>(n);
  }
  // The old program is let go only once the new one is completely written, so a failed call leaves
  // the earlier program in use.
  if (program_fd_ >= 0) close(program_fd_);
  program_fd_ = fd;
  return true;
}

int Terminal::open_program() const {
  // The duplicate shares its file offset with the kept descriptor, and writing left that offset at
  // the end of the program.
  return program_fd_ < 0 ? -1 : fcntl(program_fd_, F_DUPFD_CLOEXEC, 0);
}

// Needs log_ set; log() checks that before calling. Arguments 5 and 255 are written as " 0x05
// 0xff".
void Terminal::write_log(const char* operation, std::initializer_list<uint8_t> arguments) {
  std::fputs(operation, log_);
  for (uint8_t a : arguments) std::fprintf(log_, " 0x%02x", a);
  std::fputc('\n', log_);
}

void Terminal::wait_pass() {
  if (events != nullptr) events->waiting();
  if (front_end_ != nullptr) front_end_->wait_pass(*this);
}

// Without a front end a reception still waits on its line, a little at a
// time, rather than spinning: reading the line never waits by itself.
void Terminal::serial_wait_pass() {
  if (events != nullptr) events->waiting();
  if (front_end_ != nullptr) return front_end_->serial_wait_pass(*this);
  constexpr int kNapMs = 5;
  pollfd waiting{serial_->wait_descriptor(), POLLIN, 0};
  // With no descriptor the count is 0 and poll merely sleeps 5 ms; otherwise an arriving byte ends
  // the nap early.
  poll(&waiting, waiting.fd >= 0 ? 1 : 0, kNapMs);
}

void Terminal::beep() {
  ++beeps;
  if (front_end_ != nullptr) front_end_->beeped(*this);
}

void Terminal::watch_output(FILE* file, const std::string& name) {
  // Files past the fourth are ignored, as is a null one.
  if (file != nullptr && output_count_ < kOutputs) outputs_[output_count_++] = Output{file, name};
}

void Terminal::output_failed(const std::string& message) {
  output_failed_ = true;
  const std::string line = "dcterm: cannot write " + message + "\n";
  (void)!write(2, line.data(), line.size());
}

bool Terminal::outputs_written() {
  for (size_t i = 0; i < output_count_; ++i) {
    FILE* file = outputs_[i].file;
    errno = 0;
    if (std::fflush(file) != 0 || std::ferror(file)) {
      // A write that failed earlier leaves only its mark, not its reason.
      output_failed(outputs_[i].name + ": " + (errno != 0 ? std::strerror(errno) : "a write failed"));
      std::clearerr(file);
    }
  }
  return !output_failed_;
}

void Terminal::terminate(uint8_t code, const std::string& farewell) {
  serial_->finish();
  // Observers come before the outputs are checked, so a failure they tell through output_failed
  // still turns status 0 into 2; a nonzero code stays as it is.
  if (events != nullptr) events->run_ending(code);
  if (!outputs_written() && code == 0) code = 2;
  if (front_end_ != nullptr) front_end_->terminating(*this, code);
  if (!farewell.empty()) (void)!write(2, farewell.data(), farewell.size());
  if (log_ != nullptr) std::fflush(log_);
  // _exit flushes no stdio buffers and runs no destructors, so whatever must survive is written
  // before it.
  std::fflush(stdout);
  std::fflush(stderr);
  write_coverage_counts();
  _exit(code);
}

void report_line_failure(const char* what, int error) {
  if (installed_terminal != nullptr && installed_terminal->events != nullptr)
    installed_terminal->events->line_failed(what, error);
}
