/*
 * Draws the display row by row and, where the kind of expectation has something to compare, a
 * second framed column with a mark on the rows concerned. The helpers each work out one row of
 * that column; failure_display joins them and adds the cursor line.
 */
#include "sim/headless/failure_display.h"

#include "sim/observe/highlight_runs.h"
#include "sim/script/snapshot.h"

namespace {

using Kind = Expectation::Kind;

struct Beside {
  std::string title;  // empty: the display alone
  std::string row;    // the framed column beside row r
  bool marked = false;
};

// Bit 0 is column 0: the value 5 marks columns 0 and 2.
std::string framed_marks(uint16_t columns, char mark) {
  std::string cells(Display::kColumns, ' ');
  for (int col = 0; col < Display::kColumns; ++col)
    if ((columns >> col & 1u) != 0) cells[static_cast<size_t>(col)] = mark;
  return "|" + cells + "|";
}

Beside highlight_beside(const Display& d, const Expectation& e, int row) {
  const uint16_t shown = highlighted_columns(d, row);
  // A fill expectation names no row. A negative number stands for any row, so those with
  // highlighted cells are marked; otherwise only the given row is.
  const bool named = e.to_fill ? false : e.number < 0 ? shown != 0 : e.number == row;
  return {"highlight", framed_marks(shown, '#'), named};
}

Beside cursor_beside(const Display& d, const Expectation& e, int row) {
  const bool here = d.cursor_visible() && d.cursor_row() == row;
  const uint16_t cell = here ? static_cast<uint16_t>(1u << d.cursor_column()) : 0;
  // When the cursor should be hidden, the row where it shows is marked.
  const bool named = e.to_fill ? false : e.hidden ? here : e.number == row;
  return {"cursor", framed_marks(cell, '_'), named};
}

Beside beside(const Terminal& terminal, const Expectation& e, int row) {
  switch (e.kind) {
    case Kind::Screen: {
      // Without a full block of rows there is nothing to compare, and the display stands alone.
      if (e.rows.size() != Display::kRows) return {};
      const std::string& wanted = e.rows[static_cast<size_t>(row)];
      return {"expected", wanted, wanted != framed_row(terminal, row)};
    }
    case Kind::Highlight: return highlight_beside(terminal.display, e, row);
    case Kind::Cursor: return cursor_beside(terminal.display, e, row);
    default: return {};
  }
}

}  // namespace

std::string failure_display(const Terminal& terminal, const Expectation& expectation) {
  std::string text;
  for (int row = 0; row < Display::kRows; ++row) {
    const Beside b = beside(terminal, expectation, row);
    if (row == 0 && !b.title.empty()) text += "  shown               " + b.title + "\n";
    text += "  " + framed_row(terminal, row);
    if (!b.title.empty()) text += "  " + b.row + (b.marked ? "  <" : "");
    text += "\n";
  }
  const std::string snapshot = display_snapshot(terminal, 0);
  // Searches from the end because a display row may itself contain "cursor". The cut also drops
  // the screen number, so the 0 above is never seen.
  return text + "  " + snapshot.substr(snapshot.rfind("cursor"));
}
