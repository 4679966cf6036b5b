/*
 * Converts the highlight flags of a display row to a column mask, and that mask to and from text.
 * Bit C stands for column C in both directions, so the text of a non-empty mask parses back to the
 * same mask. An empty mask becomes "", which the parser refuses.
 */
#include "sim/observe/highlight_runs.h"

#include <algorithm>

namespace {

// A column from 0 to 15, in one or two digits.
std::optional<int> column_number(std::string_view text) {
  // At most two characters keep value at 99 or below before the range test.
  if (text.empty() || text.size() > 2) return std::nullopt;
  int value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  if (value >= Display::kColumns) return std::nullopt;
  return value;
}

}  // namespace

uint16_t highlighted_columns(const Display& display, int row) {
  uint16_t columns = 0;
  for (int col = 0; col < Display::kColumns; ++col)
    if (display.cell(col, row).highlight) columns |= static_cast<uint16_t>(1u << col);
  return columns;
}

std::string highlight_runs(uint16_t columns) {
  std::string runs;
  for_each_highlight_run(columns, [&runs](int first, int last) {
    runs += (runs.empty() ? "" : " ") + std::to_string(first);
    if (last > first) runs += "-" + std::to_string(last);
  });
  return runs;
}

std::optional<uint16_t> parse_highlight_runs(std::string_view text) {
  uint16_t columns = 0;
  int after = 0;  // the first column the next run may begin at
  size_t at = text.find_first_not_of(" \t");
  if (at == std::string_view::npos) return std::nullopt;
  while (at != std::string_view::npos) {
    const size_t end = std::min(text.find_first_of(" \t", at), text.size());
    const std::string_view run = text.substr(at, end - at);
    const size_t dash = run.find('-');
    const std::optional<int> first = column_number(run.substr(0, dash));
    const std::optional<int> last = dash == std::string_view::npos ? first : column_number(run.substr(dash + 1));
    // With "3 5-7", run 3 sets after to 4, then 5-7 passes and the mask ends as 0x00E8. "5 3"
    // fails because 3 is below 6, while touching runs such as "3 4" pass.
    if (!first || !last || *first < after || *last < *first) return std::nullopt;
    for (int col = *first; col <= *last; ++col) columns |= static_cast<uint16_t>(1u << col);
    after = *last + 1;
    at = text.find_first_not_of(" \t", end);
  }
  return columns;
}
