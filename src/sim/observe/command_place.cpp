/*
 * Names commands for messages from the opcode byte in the program image and the source map's place
 * for it.
 */
#include "sim/observe/command_place.h"

#include "core/interpreter.h"
#include "core/program_area.h"
#include "sim/observe/run_observer.h"

const char* command_word_at(uint32_t offset) {
  // The capacity test comes first, so an offset past the image never indexes it.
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

uint32_t running_command_or(uint32_t pc) {
  const ObserverHub& hub = ObserverHub::instance();
  return hub.running_command() ? hub.current_offset() : pc;
}
