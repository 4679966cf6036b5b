#pragma once
// What the server knows of one source text: its assembly (errors, warnings,
// symbols), where each label, EQU name, table and field is defined and used,
// and the tables as their DATADEFs define them, found also while other lines
// are in error.
#include <string>
#include <string_view>
#include <vector>

#include "language/assembler.h"
#include "language/source_parser.h"

namespace lsp {

enum class NameKind { Command, Keyword, Label, Constant, Table, Field };

// A stretch of one line: line and byte columns from 1, end exclusive.
struct Place {
  int line = 0;
  int begin = 0;
  int end = 0;
};

struct Occurrence {
  NameKind kind = NameKind::Keyword;
  std::string key;  // the name as written; Command: upper case; Table "t"; Field "t.f"
  Place place;
  bool definition = false;
};

struct FieldInfo {
  int table = 0;
  int field = 0;
  language::Operand definition;  // the FIELD line's FieldDefinition
  Place place;                   // its FIELD word
};

struct TableInfo {
  int table = 0;
  Place place;  // its DATADEF word
  std::vector<FieldInfo> fields;
};

struct SourceIndex {
  std::vector<std::string> lines;
  language::Assembly assembly;
  language::Constants constants;        // every EQU name, as first defined
  std::vector<Occurrence> occurrences;  // in source order
  std::vector<TableInfo> tables;        // the n-th DATADEF defines table n

  // The name under a position, a definition or use before a command word.
  const Occurrence* at(int line, int column) const;
  const Occurrence* definition_of(NameKind kind, std::string_view key) const;
  // Every occurrence of the name, its definition too; a table's fields are
  // uses of the table.
  std::vector<const Occurrence*> uses_of(NameKind kind, std::string_view key) const;
  const TableInfo* table(int number) const;
  const FieldInfo* field(int table, int field) const;
  const language::Symbol* symbol(std::string_view name) const;
};

SourceIndex index_source(std::string_view text);

std::string field_key(int table, int field);
bool is_name(std::string_view text);
// A command word as the language reads it: in any case, written in upper case.
std::string upper_case(std::string_view word);

}  // namespace lsp
