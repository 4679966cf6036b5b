// The outline: labels, EQU names, and each DATADEF as its table with its fields.
#include "lsp/descriptions.h"
#include "lsp/requests.h"

namespace lsp {

namespace {

// The protocol's SymbolKind values.
constexpr int kFunction = 12;
constexpr int kConstant = 14;
constexpr int kStruct = 23;
constexpr int kField = 8;

// Here range spans the whole line and selectionRange just the name, as the protocol wants the
// second inside the first. Columns count from 1 with the end exclusive, so a line of 20 bytes ends
// at column 21. place.line is used without a check and must be a line of the index.
Json symbol(const SourceIndex& index, const std::string& name, const std::string& detail, int kind,
            const Place& place) {
  const Place whole{place.line, 1, static_cast<int>(index.lines[place.line - 1].size()) + 1};
  return {{"name", name}, {"detail", detail}, {"kind", kind}, {"range", range_json(index, whole)},
          {"selectionRange", range_json(index, place)}};
}

}  // namespace

// Fields are passed over in this walk and come out as children of their table instead.
Json document_symbols(const Document& document, const Json&) {
  const SourceIndex& index = document.index;
  Json symbols = Json::array();
  for (const Occurrence& occurrence : index.occurrences) {
    if (!occurrence.definition) continue;
    if (occurrence.kind == NameKind::Label) {
      // A label the assembly does not know stays in the outline with an empty detail.
      const language::Symbol* defined = index.symbol(occurrence.key);
      const std::string detail = defined ? "offset " + std::to_string(defined->value) : "";
      symbols.push_back(symbol(index, occurrence.key, detail, kFunction, occurrence.place));
    } else if (occurrence.kind == NameKind::Constant) {
      symbols.push_back(symbol(index, occurrence.key, "EQU", kConstant, occurrence.place));
    } else if (occurrence.kind == NameKind::Table) {
      const TableInfo* table = index.table(std::atoi(occurrence.key.c_str()));
      if (!table) continue;
      Json entry = symbol(index, "table " + occurrence.key, "DATADEF", kStruct, occurrence.place);
      Json children = Json::array();
      for (const FieldInfo& field : table->fields)
        children.push_back(symbol(index, field_key(field.table, field.field),
                                  field_description(index, field.table, field.field), kField, field.place));
      if (!table->fields.empty()) {
        const Place& last = table->fields.back().place;
        entry["range"]["end"] = position_json(index, last.line, static_cast<int>(index.lines[last.line - 1].size()) + 1);
      }
      entry["children"] = std::move(children);
      symbols.push_back(std::move(entry));
    }
  }
  return symbols;
}

}  // namespace lsp
