#pragma once
// One test as a child process: the test file run headless by this same
// executable on a fresh copy of its disk fixture, with a deadline.
#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "sim/test_runner/test_file.h"

struct RunnerSettings {
  bool update = false;
  bool coverage = false;
  double timeout = 10;  // seconds a test may run, unless it says otherwise
  std::string trace_folder;  // a failed test's trace goes here as NAME.trace ("" for none)
  std::string disk_folder;   // a failed test's disk is kept here as NAME/ ("" for none)
};

// A test file's path as one file name: "examples/stock/capture.test" ->
// "examples_stock_capture".
std::string flat_test_name(const std::string& path);

struct TestOutcome {
  std::string name;
  bool passed = false;
  std::string message;         // why it failed (lines), empty when it passed
  double seconds = 0;
  std::string coverage;        // the run's lcov tracefile, when asked for
  std::string screen_updates;  // the displays at its expect-screen blocks (--update)
  std::vector<std::string> kept;  // what of a failed run was kept (trace, disk), for the report
};

// Removes the temporary folders that runners which are gone (killed before
// they could clean up) left in TMPDIR.
void remove_stale_test_folders();

class TestProcess {
 public:
  TestProcess(std::string name, const RunnerSettings& settings) : name_(std::move(name)), settings_(settings) {}
  ~TestProcess();
  TestProcess(const TestProcess&) = delete;
  TestProcess& operator=(const TestProcess&) = delete;

  // Starts the child; false (with the outcome set) when the test cannot run.
  bool start(const std::string& executable);
  // The descriptors to watch: the child's output, and the child itself.
  int output_fd() const { return output_fd_; }
  int process_fd() const { return process_fd_; }
  std::chrono::steady_clock::time_point deadline() const { return deadline_; }
  // Takes what the child wrote; call when output_fd is readable.
  void read_output();
  // Collects the child once process_fd is readable or the deadline passed.
  void finish(bool timed_out);
  bool done() const { return done_; }
  const TestOutcome& outcome() const { return outcome_; }

 private:
  std::vector<std::string> child_arguments(const TestFile& test) const;
  void fail(const std::string& message);
  void keep_what_failed();

  std::string name_;
  RunnerSettings settings_;
  std::string folder_;  // temporary: the disk copy and the child's files
  pid_t pid_ = -1;
  int output_fd_ = -1;
  int process_fd_ = -1;
  double timeout_ = 10;
  std::chrono::steady_clock::time_point started_, deadline_;
  std::string output_;
  bool done_ = false;
  TestOutcome outcome_;
};
