#pragma once
// Reads one line of macro source: its labels and its statement.
#include <string>
#include <string_view>
#include <vector>

#include "byte_codec.h"
#include "operand_checks.h"

namespace dctool {

enum class StatementKind {
  None,         // a blank line, a comment, or labels alone
  Instruction,  // a command
  Field,        // FIELD: one field definition of the DATADEF above it
  Data,         // DB: bytes as they stand
  NoTrailer,    // NOTRAILER: write no trailer bytes behind the program
};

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
  SourcePosition where;     // the statement's first word
};

struct ParsedLine {
  Statement statement;
  std::vector<Problem> errors;  // at most one per line: parsing stops at the first
};

ParsedLine parse_line(std::string_view line, int line_number);

}  // namespace dctool
