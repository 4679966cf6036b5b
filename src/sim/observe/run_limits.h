#pragma once
// Ends a run that has gone on long enough: after --max-commands commands, at
// the --timeout wall-clock limit, or when SIGTERM, SIGINT or SIGHUP asked for it.
// Checked before each command and at each pass of a wait (a program that
// waits for a key or for the line is ended too). The run ends through the
// terminal, so every output file is complete, with a line on stderr naming
// the limit and where the program stood:
//   dcterm: --max-commands 1000 reached at 12 GOTO (loop.dcm:3)
#include <cstdint>
#include <string>

#include "sim/observe/run_observer.h"
#include "sim/observe/source_map.h"

class Terminal;

struct RunLimitSettings {
  uint64_t max_commands = 0;  // 0: no limit
  std::string timeout;        // as given, for the message; empty: no limit
};

class RunLimits : public RunObserver {
 public:
  RunLimits(RunLimitSettings settings, const SourceMap& map, Terminal& terminal)
      : settings_(std::move(settings)), map_(map), terminal_(terminal) {}

  void before_command(uint32_t offset) override;
  // Each command while a command limit is set or a stop was asked for; a
  // timeout and the stop signals take the hook when they come.
  bool wants_commands() const override;
  void waiting() override { check(ObserverHub::current_offset()); }

  // Exit statuses of a run ended here.
  static constexpr uint8_t kLimitStatus = 4;
  static uint8_t signal_status(int signal_number) { return static_cast<uint8_t>(128 + signal_number); }

 private:
  // Out of line, so that the test before each command stays a few instructions.
  [[gnu::noinline]] void limit_reached(uint32_t offset);
  [[gnu::noinline]] void check(uint32_t offset);
  [[noreturn]] void end(const std::string& why, uint8_t status, uint32_t offset);

  RunLimitSettings settings_;
  const SourceMap& map_;
  Terminal& terminal_;
  uint64_t commands_ = 0;
};
