// The listing of an assembly: each source line with its program offset in
// decimal (as the trace screens show it) and hex and its bytes; then the
// symbols, and the record layout of each table.
#include <algorithm>
#include <cstdio>

#include "language/assembler.h"
#include "language/constant_names.h"

namespace language {

namespace {

constexpr size_t kBytesPerRow = 8;
// Eight bytes of three characters take 24; two blanks part them from the line number.
constexpr size_t kBytesColumn = 26;

// Stops at the end of the bytes, so the last row may come out short; list_source pads it. The
// buffer holds two digits, a blank and the NUL.
std::string hex_bytes(const Bytes& bytes, size_t from, size_t count) {
  std::string text;
  char buffer[4];
  for (size_t i = from; i < from + count && i < bytes.size(); ++i) {
    std::snprintf(buffer, sizeof buffer, "%02X ", bytes[i]);
    text += buffer;
  }
  return text;
}

// Offset 26 gives "  26 001A  ". Up to offset 9999 this is 11 characters, the width list_source
// leaves blank for lines without an entry.
std::string offset_columns(size_t offset) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%4zu %04zX  ", offset, offset);
  return buffer;
}

void trim_right(std::string& text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
}

void list_source(std::string& text, const Assembly& assembly, std::string_view source) {
  std::vector<std::string_view> lines = split_lines(source);
  text += " dec  hex  bytes                     line  source\n";
  size_t next = 0;
  for (size_t i = 0; i < lines.size(); ++i) {
    int line = static_cast<int>(i) + 1;
    // Source and listing are walked in step, so the entries must be in ascending line order with
    // at most one for a line. An entry whose line has already passed would hold back all that
    // follow it.
    const ListedLine* listed = next < assembly.listing.size() && assembly.listing[next].line == line
                                   ? &assembly.listing[next++] : nullptr;
    size_t count = listed ? listed->bytes.size() : 0;
    // The first row is written even without bytes, so every source line appears. 20 bytes take
    // three rows, at offsets 0, 8 and 16 from the start of the line.
    for (size_t row = 0; row == 0 || row * kBytesPerRow < count; ++row) {
      std::string entry = listed ? offset_columns(listed->offset + row * kBytesPerRow) : std::string(11, ' ');
      std::string bytes = listed ? hex_bytes(listed->bytes, row * kBytesPerRow, kBytesPerRow) : "";
      bytes.resize(kBytesColumn, ' ');
      entry += bytes;
      // Continuation rows end after their bytes, without line number or source.
      if (row == 0) {
        char number[16];
        std::snprintf(number, sizeof number, "%4d  ", line);
        entry += number;
        entry += lines[i];
      }
      trim_right(entry);
      text += entry + "\n";
    }
  }
  // The ten bytes are fixed text here, split after eight like the rows above; the assembly
  // supplies just the offset.
  if (assembly.trailer) {
    text += offset_columns(assembly.trailer_offset) + "FF FF FF FF FF FF FF FF        trailer\n";
    text += offset_columns(assembly.trailer_offset + 8) + "FF FF\n";
  }
}

// A field gives table and field number, as in "3.5"; the value 26 gives "26 (0x001A)". Negative
// values are shown in decimal alone, because the cast to unsigned would turn them into huge hex
// numbers.
std::string symbol_value(const Symbol& symbol) {
  char buffer[48];
  if (symbol.kind == SymbolKind::Field)
    std::snprintf(buffer, sizeof buffer, "%ld.%d", symbol.value, symbol.field);
  else if (symbol.value >= 0)
    std::snprintf(buffer, sizeof buffer, "%ld (0x%04lX)", symbol.value, static_cast<unsigned long>(symbol.value));
  else
    std::snprintf(buffer, sizeof buffer, "%ld", symbol.value);
  return buffer;
}

const char* symbol_kind(SymbolKind kind) {
  switch (kind) {
    case SymbolKind::Label: return "label";
    case SymbolKind::Number: return "number";
    case SymbolKind::Field: return "field";
  }
  return "";
}

void list_symbols(std::string& text, const Assembly& assembly) {
  if (assembly.symbols.empty()) return;
  // Sorted in a copy, as the assembly is const; symbols of the same line keep their order.
  std::vector<Symbol> symbols = assembly.symbols;
  std::stable_sort(symbols.begin(), symbols.end(), [](const Symbol& a, const Symbol& b) { return a.line < b.line; });
  // Starts at the length of the heading "name". As no symbol name is longer than width, the resize
  // below pads and does not cut.
  size_t width = 4;
  for (const Symbol& symbol : symbols) width = std::max(width, symbol.name.size());
  text += "\nsymbols\n";
  std::string header = "name";
  header.resize(width + 2, ' ');
  text += header + "kind    value          line\n";
  for (const Symbol& symbol : symbols) {
    std::string row = symbol.name;
    row.resize(width + 2, ' ');
    std::string kind = symbol_kind(symbol.kind);
    kind.resize(8, ' ');
    std::string value = symbol_value(symbol);
    value.resize(15, ' ');
    text += row + kind + value + std::to_string(symbol.line) + "\n";
  }
}

// A part the definition does not have counts as 0.
int part_number(const Operand& definition, size_t index) {
  return index < definition.parts.size() ? definition.parts[index].number : 0;
}

// The initial value is looked for as the last part; without one, or when it is not present, the
// text is empty.
std::string initial_value(const Operand& definition) {
  const Operand* last = definition.parts.empty() ? nullptr : &definition.parts.back();
  if (!last || last->kind != OperandKind::InitialValue || !last->present) return "";
  return "initial \"" + last->text + "\"";
}

// Digits and decimals of a numeric field, the text of a constant, an initial value.
std::string field_details(const Operand& definition) {
  std::string details;
  if (definition.number == 'N') {
    int digits = part_number(definition, 1);
    int decimals = part_number(definition, 2);
    // A negative digit count marks a signed field: -5 with 2 decimals gives "signed, 5 digits, 2
    // decimals".
    details = std::string(digits < 0 ? "signed, " : "") + std::to_string(digits < 0 ? -digits : digits) +
              " digits, " + std::to_string(decimals) + " decimals";
  }
  if (definition.number == 'C' && definition.parts.size() > 1) details = "\"" + definition.parts[1].text + "\"";
  std::string initial = initial_value(definition);
  if (!initial.empty()) details += (details.empty() ? "" : ", ") + initial;
  return details;
}

// Width 3 from column 5 gives "5-7"; a field without width occupies no column and gets "-".
std::string field_columns(int first, int width) {
  if (width <= 0) return "-";
  if (width == 1) return std::to_string(first);
  return std::to_string(first) + "-" + std::to_string(first + width - 1);
}

std::string padded(std::string text, size_t width) {
  // At least one blank follows the text, so a value too long for its column shifts the rest of the
  // row instead of running into it.
  text.resize(std::max(width, text.size() + 1), ' ');
  return text;
}

void list_table(std::string& text, const TableDefinition& table) {
  // Starts with the 2 bytes of CR LF, which the last row of the table shows: widths 6 and 10 make
  // a record of 18.
  int record_length = 2;
  for (const Operand& field : table.fields) record_length += field_width(field);
  text += "\ntable " + std::to_string(table.table) + " (DATADEF on line " + std::to_string(table.line) +
          "): record length " + std::to_string(record_length) + ", columns counted from 1\n";
  text += "field  type     format                       width  columns  line  details\n";
  // Runs on from field to field: widths 6 and 10 take columns 1-6 and 7-16, which leaves 17-18 for
  // CR LF.
  int column = 1;
  for (size_t i = 0; i < table.fields.size(); ++i) {
    const Operand& field = table.fields[i];
    int width = field_width(field);
    std::string row = padded(std::to_string(table.table) + "." + std::to_string(i + 1), 7);
    row += padded(value_source(NameSet::FieldTypes, field.number), 9);
    // The names of a format depend on the field type, so the type selects the set in which the
    // number is looked up.
    row += padded(value_source(format_names(field.number), part_number(field, 0)), 29);
    row += padded(std::to_string(width), 7);
    row += padded(field_columns(column, width), 9);
    row += padded(std::to_string(field.where.line), 6);
    row += field_details(field);
    trim_right(row);
    text += row + "\n";
    column += width;
  }
  // 38 spans the type and format columns (9 + 29), so the 2 stands under width.
  text += padded("", 7) + padded("CR LF", 38) + padded("2", 7) + field_columns(column, 2) + "\n";
}

}  // namespace

std::string format_listing(const Assembly& assembly, std::string_view source) {
  std::string text;
  list_source(text, assembly, source);
  list_symbols(text, assembly);
  for (const TableDefinition& table : assembly.tables) list_table(text, table);
  return text;
}

}  // namespace language
