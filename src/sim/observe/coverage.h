#pragma once
// Program coverage of a run from source: how often each command ran and
// which way each IF went, written as an lcov tracefile when the run ends.
#include <cstdint>
#include <string>
#include <vector>

#include "sim/observe/lcov.h"
#include "sim/observe/run_observer.h"
#include "sim/observe/source_map.h"

class ProgramCoverage : public RunObserver {
 public:
  ProgramCoverage(const SourceMap& map, std::string output);

  void before_command(uint32_t offset) override;
  bool wants_commands() const override { return true; }
  void run_ending(uint8_t code) override;

  // The counts so far, under the source file's absolute path.
  Coverage coverage() const;

 private:
  const SourceMap& map_;
  std::string output_;
  std::vector<int> command_at_;  // program offset -> index of the command beginning there, or -1
  std::vector<uint64_t> runs_;   // per command
  std::vector<uint64_t> taken_, not_taken_;  // per command, for IFs
  int pending_if_ = -1;          // the IF that ran last, its way known at the next command
};
