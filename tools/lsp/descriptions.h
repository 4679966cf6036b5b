#pragma once
// One-line descriptions of the names of a source, for hover and completion.
#include <string>
#include <string_view>
#include <vector>

#include "language/constant_names.h"

#include "lsp/source_index.h"

namespace lsp {

// "field 1.3 of table 1: NUMERIC, format FORMAT_PAD, width 5 (line 20)"
std::string field_description(const SourceIndex& index, int table, int field);
std::string table_description(const SourceIndex& index, int table);
std::string label_description(const SourceIndex& index, std::string_view name);
// A name defined with EQU.
std::string constant_description(const SourceIndex& index, std::string_view name);
// A name of the language's constants, with its value in each set that has it; empty if none does.
std::string named_value_description(std::string_view name);
// Every set of named constants.
std::vector<language::NameSet> all_name_sets();
// A field reference "t.f" as written, or nothing.
bool split_field_key(std::string_view key, int& table, int& field);

}  // namespace lsp
