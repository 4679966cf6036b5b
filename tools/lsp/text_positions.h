#pragma once
// Positions as the protocol counts them (lines from 0, characters in UTF-16
// code units) and as the language counts them (lines and byte columns from
// 1). Bytes that are not UTF-8 count as one unit each.
#include <string_view>

namespace lsp {

// The UTF-16 offset of the byte column (from 1) on the line.
int character_of(std::string_view line, int column);
// The byte column (from 1) of a UTF-16 offset on the line; past its end, the
// column after its last byte.
int column_of(std::string_view line, int character);

}  // namespace lsp
