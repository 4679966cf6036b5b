#pragma once
// Observers of a run, outside the runtime: the trace log, failure messages,
// run limits, coverage, the test runner's expectations and the debugger. One
// hub takes the runtime's command hook and the terminal's events and hands
// them to every observer installed, in the order they were added.
#include <cstdint>
#include <vector>

#include "platform/run_events.h"

class Terminal;

class RunObserver : public RunEvents {
 public:
  // The command at offset is about to run (END included).
  virtual void before_command(uint32_t /*offset*/) {}
};

class ObserverHub final : public RunEvents {
 public:
  // The one hub of the process; installs itself on first use.
  static ObserverHub& instance();

  void attach(Terminal& terminal);
  void add(RunObserver* observer) { observers_.push_back(observer); }
  void remove(RunObserver* observer);
  void clear() { observers_.clear(); }

  // Where the run stands: the command now running, and how many have run.
  uint32_t current_offset() const { return current_; }
  bool running_command() const { return started_; }
  uint64_t commands_run() const { return count_; }

  void before_command(uint32_t offset);
  void file(const FileEvent& event) override;
  void key_taken(uint8_t key) override;
  void scan_taken(const char* code, uint8_t symbology) override;
  void line_failed(const char* what, int error) override;
  void waiting() override;
  void run_ending(uint8_t code) override;

 private:
  std::vector<RunObserver*> observers_;
  uint32_t current_ = 0;
  bool started_ = false;
  uint64_t count_ = 0;
};
