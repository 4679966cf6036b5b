#pragma once
// The highlighted (inverse) cells of a display row in the trace's words:
// runs of columns, "0-3 8". The trace writes them; expect-highlight lines
// read them back.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/display.h"

// Bit C set for each highlighted column C of the row.
uint16_t highlighted_columns(const Display& display, int row);
// Calls visit(first, last) for each run of set columns, left to right; the
// snapshot writes them into its fixed buffer this way, without allocating.
template <typename Visit>
void for_each_highlight_run(uint16_t columns, Visit&& visit) {
  for (int col = 0; col < Display::kColumns; ++col) {
    if ((columns >> col & 1u) == 0) continue;
    int last = col;
    while (last + 1 < Display::kColumns && (columns >> (last + 1) & 1u) != 0) ++last;
    visit(col, last);
    col = last;
  }
}
// "0-3 8" for the columns set; "" for none.
std::string highlight_runs(uint16_t columns);
// The columns of runs of 0 to 15 ("3 5-7"), each run forwards and past the
// one before it; nothing for anything else.
std::optional<uint16_t> parse_highlight_runs(std::string_view text);
