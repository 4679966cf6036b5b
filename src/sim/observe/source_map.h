#pragma once
// Program offsets to source lines, from assembling the source in memory.
// Messages, the trace, expectations, coverage and breakpoints all ask it.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "language/assembler.h"

class SourceMap {
 public:
  SourceMap() = default;
  SourceMap(std::string path, const language::Assembly& assembly);

  bool empty() const { return path_.empty(); }
  const std::string& path() const { return path_; }
  // The line of the command that begins at or holds offset; 0 when none does.
  int line_of(uint32_t offset) const;
  // "stock.dcm:42", or "" when the offset has no line.
  std::string where(uint32_t offset) const;
  const std::vector<language::CommandPlace>& commands() const { return commands_; }
  const std::vector<language::LabelPlace>& labels() const { return labels_; }
  // Labels and the names EQU defined (for conditions and names of fields).
  const std::vector<language::Symbol>& symbols() const { return symbols_; }
  // The first command on line or after it (for breakpoints); nullptr when none.
  const language::CommandPlace* command_at_or_after(int line) const;

 private:
  std::string path_;
  std::vector<language::CommandPlace> commands_;  // by offset
  std::vector<language::LabelPlace> labels_;
  std::vector<language::Symbol> symbols_;
};
