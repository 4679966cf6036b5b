#include "sim/observe/command_place.h"

#include "core/interpreter.h"
#include "core/program_area.h"

const char* command_word_at(uint32_t offset) {
  if (offset >= kProgramCapacity || ProgramImage.program[offset] == OP_END) return "END";
  const auto* op = find_opcode(ProgramImage.program[offset]);
  return op != nullptr ? op->name : "?";
}

std::string describe_command(uint32_t offset, const SourceMap& map) {
  std::string text = std::to_string(offset) + " " + command_word_at(offset);
  const std::string where = map.where(offset);
  if (!where.empty()) text += " (" + where + ")";
  return text;
}
