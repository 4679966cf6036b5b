/*
 * Builds the JSON text that shows a page the whole terminal: screen_message reads each cell of the
 * display and adds the cursor, the status and the clock from clock_json. Each message is complete,
 * so a page needs no earlier one.
 */
#include "sim/web/screen_message.h"

#include <nlohmann/json.hpp>

#include "sim/web/web_message.h"

namespace {

using Json = nlohmann::json;

Json clock_json(const ClockSetting& clock) {
  if (clock.follows_host()) return Json{{"kind", "host"}};
  Json json{{"kind", clock.fixed ? "still" : "running"}, {"moment", format_clock(clock.moment)}};
  // Only a running clock needs the host time at which it held the moment.
  if (clock.running) json["since"] = static_cast<int64_t>(clock.since);
  return json;
}

}  // namespace

std::string screen_message(const Display& display, const ClockSetting& clock, const PageStatus& status) {
  Json rows = Json::array();
  Json marks = Json::array();
  for (int row = 0; row < Display::kRows; ++row) {
    Json glyphs = Json::array();
    // One character a column: highlights in columns 2 and 3 alone give "0011" and then zeros.
    std::string marked(Display::kColumns, '0');
    for (int column = 0; column < Display::kColumns; ++column) {
      const Display::Cell& cell = display.cell(column, row);
      glyphs.push_back(display.glyph(cell.code));
      if (cell.highlight) marked[column] = '1';
    }
    rows.push_back(std::move(glyphs));
    marks.push_back(std::move(marked));
  }
  // ended is null until there is an exit status, so a status of 0 still reads as ended.
  const Json message{
      {"v", kWebProtocolVersion},
      {"t", "screen"},
      {"rows", std::move(rows)},
      {"marks", std::move(marks)},
      {"cursor", {{"row", display.cursor_row()}, {"column", display.cursor_column()}, {"shown", display.cursor_visible()}}},
      {"status", std::string(status.note)},
      {"indicators", status.indicators},
      {"clock", clock_json(clock)},
      {"ended", status.ended ? Json(*status.ended) : Json(nullptr)},
  };
  // A message quoting bytes that are no UTF-8 (a failure naming a file) still goes.
  return message.dump(-1, ' ', false, Json::error_handler_t::replace);
}
