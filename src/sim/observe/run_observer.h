#pragma once
// Observers of a run, outside the runtime: the trace log, failure messages,
// run limits, coverage, the test runner's expectations and the debugger. One
// hub takes the terminal's events and hands them to every observer installed,
// in the order they were added; it takes the runtime's command hook only
// while some observer wants each command, so a run nobody observes runs as
// fast as the bare runtime.
#include <cstdint>
#include <vector>

#include "core/interpreter.h"
#include "platform/run_events.h"

class Terminal;

class RunObserver : public RunEvents {
 public:
  // The command at offset is about to run (END included); told while the
  // observer wants commands.
  virtual void before_command(uint32_t /*offset*/) {}
  // Whether this observer wants before_command for every command now. One
  // whose answer changes tells the hub (ObserverHub::refresh).
  virtual bool wants_commands() const { return false; }
};

class ObserverHub final : public RunEvents {
 public:
  // The one hub of the process; installs itself on first use.
  static ObserverHub& instance();

  void attach(Terminal& terminal);
  void add(RunObserver* observer);
  void remove(RunObserver* observer);
  void clear();
  // Takes the command hook when some observer wants commands, gives it up
  // when none does.
  void refresh();
  // From a signal handler: the hook is taken, so that the next command
  // notices the request that the handler noted. Async-signal-safe.
  static void take_hook_for_signal();

  // Where the run stands: the command now running.
  static uint32_t current_offset() { return CommandOffset; }
  static bool running_command() { return CommandOffset != kNoCommand; }

  void before_command(uint32_t offset);
  void file(const FileEvent& event) override;
  void key_taken(uint8_t key) override;
  void scan_taken(const char* code, uint8_t symbology) override;
  void line_failed(const char* what, int error) override;
  void waiting() override;
  void run_ending(uint8_t code) override;

 private:
  std::vector<RunObserver*> observers_;
  std::vector<RunObserver*> commanded_;  // those of observers_ that want commands now, told before each
  bool telling_ = false;                 // in before_command: a refresh waits until all are told
  bool stale_ = false;                   // a refresh waits
};
