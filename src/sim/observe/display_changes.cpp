/*
 * Tells the trace which display rows differ from a kept copy, then makes the current cells the new
 * copy. Rows are compared as raw cell bytes, and text is built only once a difference is found.
 * The copy starts as all-zero cells, so keep has to run first for the comparison to be against a
 * real display.
 */
#include "sim/observe/display_changes.h"

#include <cstring>

#include "language/source_writer.h"
#include "sim/observe/highlight_runs.h"

namespace {

// A highlighted space shows as an inverse cell, so it does not count as blank.
bool blank(const Display::Cell& cell) { return cell.code == ' ' && !cell.highlight; }

bool all_blank(const Display& display) {
  for (int row = 0; row < Display::kRows; ++row)
    for (int col = 0; col < Display::kColumns; ++col)
      if (!blank(display.cell(col, row))) return false;
  return true;
}

// " highlight 0-3 8" for the highlighted runs of the row; "" when none.
std::string highlight_item(const Display& display, int row) {
  const std::string runs = highlight_runs(highlighted_columns(display, row));
  return runs.empty() ? runs : " highlight " + runs;
}

// The row's character codes, trailing blanks left off, quoted as the
// assembler reads texts.
std::string row_item(const Display& display, int row) {
  // Only the character code decides what is trailing: a highlighted space at the end drops out of
  // the text but still appears in the highlight runs.
  int length = Display::kColumns;
  while (length > 0 && display.cell(length - 1, row).code == ' ') --length;
  std::string codes(static_cast<size_t>(length), ' ');
  for (int col = 0; col < length; ++col) codes[static_cast<size_t>(col)] = static_cast<char>(display.cell(col, row).code);
  return "row " + std::to_string(row) + " " + language::string_literal(codes) + highlight_item(display, row);
}

}  // namespace

void DisplayChanges::keep(const Display& display) {
  for (int row = 0; row < Display::kRows; ++row) std::memcpy(rows_[row], &display.cell(0, row), sizeof(Row));
}

void DisplayChanges::tell_and_keep(const Display& display, std::vector<std::string>& out) {
  int first_changed = 0;
  while (first_changed < Display::kRows && std::memcmp(rows_[first_changed], &display.cell(0, first_changed), sizeof(Row)) == 0)
    ++first_changed;
  if (first_changed == Display::kRows) return;
  // A display now wholly blank gives one item instead of an empty row text for each changed row.
  if (all_blank(display)) {
    out.push_back("display cleared");
  } else {
    for (int row = first_changed; row < Display::kRows; ++row)
      if (std::memcmp(rows_[row], &display.cell(0, row), sizeof(Row)) != 0) out.push_back(row_item(display, row));
  }
  keep(display);
}
