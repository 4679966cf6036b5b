#pragma once
// The limits a command's operands must keep: table and field numbers, key
// numbers, texts that must fit the runtime's buffers, the shape of DATADEF.
// The assembler refuses what breaks them; the disassembler writes such a
// command as data bytes, since it could not be assembled again.
#include <string>
#include <vector>

#include "language/instruction.h"

namespace language {

constexpr int kTableCount = 10;
constexpr int kFieldsPerTable = 20;
constexpr int kLastKeyNumber = 11;
constexpr size_t kScratchTextLimit = 39;   // characters ScratchText composes
constexpr size_t kFieldValueLimit = 40;    // characters a field value holds
constexpr int kMenuItemLimit = 8;
constexpr int kRecordLengthLimit = 255;

struct Problem {
  SourcePosition where;
  std::string message;
  std::string warning = {};  // a warning's name ("unused-label"); empty for an error
};

std::vector<Problem> check_instruction(const Instruction& instruction);

// Width of a field in the record line, as DATADEF derives it.
int field_width(const Operand& definition);
int date_text_length(int format);
int time_text_length(int format);

}  // namespace language
