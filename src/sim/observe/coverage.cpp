/*
 * Counts how often each command in the source map runs and which way each IF goes, then writes the
 * totals as lcov text when the run ends. An IF's outcome shows only in the offset of the command
 * that follows it, so before_command settles the previous IF before counting the current command.
 */
#include "sim/observe/coverage.h"

#include <cstdio>
#include <cstring>
#include <filesystem>

#include "platform/terminal.h"
#include "sim/observe/command_place.h"
#include "sim/output_file.h"

namespace {
bool is_if(uint32_t offset) { return std::strcmp(command_word_at(offset), "IF") == 0; }
}  // namespace

ProgramCoverage::ProgramCoverage(const SourceMap& map, std::string output)
    : map_(map), output_(std::move(output)) {
  const auto& commands = map_.commands();
  runs_.assign(commands.size(), 0);
  taken_.assign(commands.size(), 0);
  not_taken_.assign(commands.size(), 0);
  // Maps an offset to its command's index; -1 marks offsets where no command starts.
  for (size_t i = 0; i < commands.size(); ++i) {
    if (commands[i].offset >= command_at_.size()) command_at_.resize(commands[i].offset + 1, -1);
    command_at_[commands[i].offset] = static_cast<int>(i);
  }
}

void ProgramCoverage::before_command(uint32_t offset) {
  if (pending_if_ >= 0) {
    // An IF at offset 10 with size 5 counts as not taken when 15 comes next, and as taken when 40
    // does.
    const language::CommandPlace& c = map_.commands()[static_cast<size_t>(pending_if_)];
    // Falling through to the next command is the way not taken.
    ++(offset == c.offset + c.size ? not_taken_ : taken_)[static_cast<size_t>(pending_if_)];
    pending_if_ = -1;
  }
  if (offset >= command_at_.size() || command_at_[offset] < 0) return;
  const int command = command_at_[offset];
  ++runs_[static_cast<size_t>(command)];
  if (is_if(offset)) pending_if_ = command;
}

Coverage ProgramCoverage::coverage() const {
  FileCoverage file;
  const auto& commands = map_.commands();
  for (size_t i = 0; i < commands.size(); ++i) {
    // A line with several commands counts as often as the busiest of them.
    uint64_t& count = file.lines[commands[i].line];
    count = std::max(count, runs_[i]);
    if (!is_if(static_cast<uint32_t>(commands[i].offset))) continue;
    const bool ran = runs_[i] > 0;
    // -1 marks an IF that never ran, as distinct from 0 for one that ran but never went this way.
    file.branches[{commands[i].line, 0, 0}] = ran ? static_cast<int64_t>(taken_[i]) : -1;
    file.branches[{commands[i].line, 0, 1}] = ran ? static_cast<int64_t>(not_taken_[i]) : -1;
  }
  const std::string source = std::filesystem::absolute(map_.path()).lexically_normal().string();
  return Coverage{{source, file}};
}

void ProgramCoverage::run_ending(uint8_t) {
  std::string error;
  if (!write_whole_file(output_, lcov_text(coverage()), error)) terminal().output_failed("coverage " + error);
}
