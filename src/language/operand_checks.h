#pragma once
// The limits a command's operands must keep: table and field numbers, key
// numbers, texts that must fit the runtime's buffers, the shape of DATADEF.
// The assembler refuses what breaks them; the disassembler writes such a
// command as data bytes, since it could not be assembled again.
#include <string>
#include <vector>

#include "core/screen.h"
#include "core/state.h"
#include "dialogue/menu.h"
#include "language/instruction.h"
#include "records/tables.h"

namespace language {

// The runtime's own limits, as the checks name them.
constexpr int kTableCount = ::kTableCount;
constexpr int kFieldsPerTable = kFieldCount;
constexpr int kLastKeyNumber = kKeyNumberCount - 1;
constexpr size_t kScratchTextLimit = kScratchSize - 1;  // characters ScratchText composes
constexpr size_t kFieldValueLimit = kValueSize - 1;     // characters a field value holds
constexpr int kMenuItemLimit = kMenuCapacity;
constexpr int kRecordLengthLimit = kMaxRecordLength;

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
