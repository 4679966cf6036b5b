#pragma once
// Assembles macro source into the bytes of a MACRO file.
//
// The file is the program followed by ten trailer bytes 0xFF. The runtime's
// loader writes its END byte ten bytes before the end of what it read, so the
// trailer is what it overwrites; it also ends a program that runs off its
// last command. NOTRAILER in the source leaves the trailer out.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "core/program_area.h"
#include "language/byte_codec.h"
#include "language/operand_checks.h"

namespace language {

constexpr size_t kTrailerSize = 10;
constexpr uint8_t kTrailerByte = 0xFF;

// The bytes that one source line produced, for the listing.
struct ListedLine {
  int line = 0;
  size_t offset = 0;
  Bytes bytes;
};

enum class SymbolKind { Label, Number, Field };

// A label or a name defined with EQU.
struct Symbol {
  std::string name;
  SymbolKind kind = SymbolKind::Label;
  long value = 0;      // Label: program offset; Number: the value; Field: the table
  int field = 0;       // Field: the field number
  int line = 0;        // where it is defined
};

// A table as its DATADEF defines it, the n-th DATADEF of the source defining table n.
struct TableDefinition {
  int table = 0;
  int line = 0;                   // of the DATADEF
  std::vector<Operand> fields;    // FieldDefinition operands
};

// Where a command begins, for run-time messages, coverage and breakpoints.
struct CommandPlace {
  int line = 0;
  size_t offset = 0;
  size_t size = 0;
};

struct LabelPlace {
  std::string name;
  size_t offset = 0;
  int line = 0;
};

struct Assembly {
  Bytes file;                       // program and trailer; empty when there are errors
  std::vector<Problem> errors;      // in source order
  std::vector<ListedLine> listing;  // lines that produced bytes, in source order
  std::vector<CommandPlace> commands;  // every command (not DB data), in program order
  size_t trailer_offset = 0;
  bool trailer = true;
  std::vector<Problem> warnings;    // in source order; found only when there are no errors
  std::vector<Symbol> symbols;      // labels and constants, in source order
  std::vector<TableDefinition> tables;
};

Assembly assemble(std::string_view source);
// The lines of a source text without their line feeds.
std::vector<std::string_view> split_lines(std::string_view source);

// file:line:column: error: message
std::string format_error(std::string_view file_name, const Problem& problem);
// file:line:column: warning: message
std::string format_warning(std::string_view file_name, const Problem& problem);
std::string format_listing(const Assembly& assembly, std::string_view source);

}  // namespace language
