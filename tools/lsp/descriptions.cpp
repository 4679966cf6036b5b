/*
 * Turns what the source index knows about a field, table, label or constant into one line of text
 * for the editor. Each description looks its name up first and returns a sentence saying so when
 * it is not defined, so callers need no check of their own. The descriptions build on one another:
 * a constant that stands for a field ends with that field's description, and a named value is
 * searched for in every set.
 */
#include "lsp/descriptions.h"

#include <cstdio>

#include "language/constant_names.h"
#include "language/operand_checks.h"

namespace lsp {

namespace {

using language::NameSet;

std::string hex(long value, int digits) {
  // Room for "0x", the 16 digits of a 64-bit value and the closing NUL.
  char text[24];
  std::snprintf(text, sizeof text, "0x%0*lX", digits, value);
  return text;
}

// 10 becomes "10 (0x0A)"; a negative number gets no hexadecimal form, which would show its sign as
// a row of leading F digits.
std::string number_text(long value) {
  return value < 0 ? std::to_string(value) : std::to_string(value) + " (" + hex(value, 2) + ")";
}

int record_length(const TableInfo& table) {
  int length = 0;
  for (const FieldInfo& field : table.fields) length += language::field_width(field.definition);
  return length;
}

}  // namespace

std::vector<NameSet> all_name_sets() {
  std::vector<NameSet> sets;
  // Relies on Keys being the first enumerator, TimeFormats the last and the values between them
  // having no gaps. A set added outside this range would be missing from completion and from
  // named_value_description.
  for (int set = static_cast<int>(NameSet::Keys); set <= static_cast<int>(NameSet::TimeFormats); ++set)
    sets.push_back(static_cast<NameSet>(set));
  return sets;
}

// "1.3" gives table 1 and field 3. Without a dot both outputs keep their old values; a part that
// is not a number becomes 0. The parts are copied because atoi needs a closing NUL, which a
// string_view does not promise.
bool split_field_key(std::string_view key, int& table, int& field) {
  const size_t dot = key.find('.');
  if (dot == std::string_view::npos) return false;
  table = std::atoi(std::string(key.substr(0, dot)).c_str());
  field = std::atoi(std::string(key.substr(dot + 1)).c_str());
  return true;
}

std::string field_description(const SourceIndex& index, int table, int field) {
  const std::string name = "field " + field_key(table, field);
  const FieldInfo* found = index.field(table, field);
  // Two cases are told apart: the table itself is unknown, or it exists but has no such field, and
  // then its line and field count are given.
  if (!found) {
    const TableInfo* defined = index.table(table);
    if (!defined) return name + ": no DATADEF defines table " + std::to_string(table);
    return name + ": the DATADEF of table " + std::to_string(table) + " on line " +
           std::to_string(defined->place.line) + " defines " + std::to_string(defined->fields.size()) + " fields";
  }
  const language::Operand& definition = found->definition;
  std::string text = name + " of table " + std::to_string(table) + ": " +
                     language::value_source(NameSet::FieldTypes, definition.number);
  // Which names a format number can have depends on the field's type, so the type selects the set
  // to search.
  if (!definition.parts.empty())
    text += ", format " + language::value_source(language::format_names(definition.number), definition.parts[0].number);
  text += ", width " + std::to_string(language::field_width(definition));
  // The initial value is one of the parts, so it is searched for by kind and shown only when the
  // source gave one.
  for (const language::Operand& part : definition.parts)
    if (part.kind == language::OperandKind::InitialValue && part.present) text += ", initially \"" + part.text + "\"";
  return text + " (line " + std::to_string(found->place.line) + ")";
}

std::string table_description(const SourceIndex& index, int table) {
  const TableInfo* found = index.table(table);
  if (!found) return "table " + std::to_string(table) + ": no DATADEF defines it";
  return "table " + std::to_string(table) + ": the DATADEF on line " + std::to_string(found->place.line) + ", " +
         std::to_string(found->fields.size()) + (found->fields.size() == 1 ? " field" : " fields") +
         ", record length " + std::to_string(record_length(*found));
}

std::string label_description(const SourceIndex& index, std::string_view name) {
  const language::Symbol* symbol = index.symbol(name);
  // The symbol table holds other kinds too; a name of another kind is reported as no label.
  if (!symbol || symbol->kind != language::SymbolKind::Label) return "label " + std::string(name) + ": never defined";
  std::string text = "label " + std::string(name) + ": offset " + std::to_string(symbol->value) + " (" +
                     hex(symbol->value, 4) + "), line " + std::to_string(symbol->line);
  if (!index.assembly.errors.empty()) text += "; the source has errors, so offsets may move";
  return text;
}

std::string constant_description(const SourceIndex& index, std::string_view name) {
  auto it = index.constants.find(std::string(name));
  if (it == index.constants.end()) return std::string(name) + ": never defined";
  const language::Constant& constant = it->second;
  std::string text = std::string(name) + " EQU ";
  if (!constant.is_field) return text + number_text(constant.value) + " (line " + std::to_string(constant.line) + ")";
  return text + field_key(constant.table, constant.field) + " (line " + std::to_string(constant.line) + "): " +
         field_description(index, constant.table, constant.field);
}

std::string named_value_description(std::string_view name) {
  std::string text;
  for (NameSet set : all_name_sets()) {
    std::optional<int> value = language::find_named_value(set, name);
    if (!value) continue;
    // The name is written only before the first value; values from further sets follow after "; ".
    // If no set has the name, the text stays empty.
    text += text.empty() ? std::string(name) + " = " : "; ";
    text += number_text(*value) + ", " + language::set_description(set);
  }
  return text;
}

}  // namespace lsp
