#pragma once
// Reads one line of macro source: its labels and its statement.
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "language/byte_codec.h"
#include "language/operand_checks.h"

namespace language {

enum class StatementKind {
  None,         // a blank line, a comment, or labels alone
  Instruction,  // a command
  Field,        // FIELD: one field definition of the DATADEF above it
  Data,         // DB: bytes as they stand
  NoTrailer,    // NOTRAILER: write no trailer bytes behind the program
  Constant,     // name EQU value: a name for a number or a field
};

// A name defined with EQU, known from its line on.
struct Constant {
  bool is_field = false;
  long value = 0;     // a number
  uint8_t table = 0;  // a field
  uint8_t field = 0;
  int line = 0;
};
using Constants = std::map<std::string, Constant>;

struct Label {
  std::string name;
  SourcePosition where;
};

struct Statement {
  std::vector<Label> labels;
  StatementKind kind = StatementKind::None;
  Instruction instruction;  // Instruction
  Operand field;            // Field: a FieldDefinition
  Bytes data;               // Data
  std::string name;         // Constant
  Constant constant;        // Constant
  SourcePosition where;     // the statement's first word
};

struct ParsedLine {
  Statement statement;
  std::vector<Problem> errors;  // at most one per line: parsing stops at the first
  std::vector<std::string> names_used;  // names defined with EQU that the line reads
};

ParsedLine parse_line(std::string_view line, int line_number);
// Names defined earlier with EQU may stand for numbers, jump targets and fields.
ParsedLine parse_line(std::string_view line, int line_number, const Constants& constants);
// Names of commands, keywords and built-in constants, which EQU cannot take.
bool is_reserved_name(std::string_view name);

}  // namespace language
