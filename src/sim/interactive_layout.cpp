/*
 * Builds a grid of styled character cells from the display, the status line and the key legend.
 * lay_out chooses between the full picture and a notice about the size, and text goes in through
 * Canvas::put, which cuts it at the edges. The legend is matched to the free slots around the
 * frame and shortened when it has more lines than slots. lay_out_display later refreshes just the
 * display cells and the cursor in the same canvas. The cursor belongs to whoever sets it last, so
 * an open prompt takes it from the display.
 */
#include "sim/interactive_layout.h"

#include <algorithm>

namespace {

constexpr int kFrameWidth = Display::kColumns + 2;
constexpr int kFrameHeight = Display::kRows + 2;
// The frame takes rows 0 to kFrameHeight - 1, so this is the row right under it: 8 display rows
// make a frame of 10 and put the status line on row 10, the last of the 11 rows kMinimumHeight
// asks for.
constexpr int kStatusRow = kFrameHeight;
// One of these cells is the gap to the next legend column, which leaves 23 for a line.
constexpr int kLegendWidth = 24;
constexpr int kLegendLabelWidth = 7;

struct AsciiStandIn {
  const char* utf8;
  const char* ascii;
};
// The start-up glyphs and the frame where the window cannot show UTF-8.
constexpr AsciiStandIn kAsciiStandIns[] = {
    {"↑", "^"}, {"↓", "v"}, {"→", ">"}, {"←", "<"}, {"↵", "<"},
    {"┌", "+"}, {"┐", "+"}, {"└", "+"}, {"┘", "+"}, {"─", "-"}, {"│", "|"},
};

std::string frame_piece(const char* utf8, bool ascii) {
  if (!ascii) return utf8;
  for (const AsciiStandIn& s : kAsciiStandIns)
    if (std::string(utf8) == s.utf8) return s.ascii;
  // Reached only for a piece without an entry in the table, so a new frame character needs one
  // there.
  return "?";
}

// Bytes in the UTF-8 character that starts with lead. A stray continuation byte (0x80 to 0xBF)
// counts as one, so put still moves on; the lead byte 0xE2 of "│" gives 3.
size_t code_point_length(unsigned char lead) {
  if (lead < 0xC0) return 1;
  if (lead < 0xE0) return 2;
  if (lead < 0xF0) return 3;
  return 4;
}

void draw_frame(Canvas& canvas, bool ascii) {
  const std::string horizontal = frame_piece("─", ascii);
  std::string top = frame_piece("┌", ascii), bottom = frame_piece("└", ascii);
  for (int i = 0; i < Display::kColumns; ++i) {
    top += horizontal;
    bottom += horizontal;
  }
  canvas.put(0, 0, top + frame_piece("┐", ascii), CellStyle::Frame);
  canvas.put(0, kFrameHeight - 1, bottom + frame_piece("┘", ascii), CellStyle::Frame);
  for (int row = 1; row <= Display::kRows; ++row) {
    canvas.put(0, row, frame_piece("│", ascii), CellStyle::Frame);
    canvas.put(kFrameWidth - 1, row, frame_piece("│", ascii), CellStyle::Frame);
  }
}

void draw_display(Canvas& canvas, const Display& display, bool ascii) {
  for (int row = 0; row < Display::kRows; ++row) {
    for (int column = 0; column < Display::kColumns; ++column) {
      const Display::Cell& cell = display.cell(column, row);
      // The border takes column 0 and row 0, so display cell (0, 0) lands on canvas cell (1, 1);
      // the cursor below shifts the same way.
      canvas.put(column + 1, row + 1, display_glyph(display, cell.code, ascii),
                 cell.highlight ? CellStyle::Highlight : CellStyle::Display);
    }
  }
  if (display.cursor_visible()) canvas.cursor = CanvasPoint{display.cursor_column() + 1, display.cursor_row() + 1};
}

// The indicators that fit right of the text, dropping the least wanted first.
std::string status_indicators(const StatusLine& status, int width) {
  std::string shown;
  for (const std::string& indicator : status.right) {
    const std::string longer = shown + (shown.empty() ? "" : "  ") + indicator;
    // Reaching width already counts as too long, which keeps a blank cell between text and
    // indicators: 20 bytes of text in 36 cells leave room for 15. The loop stops at the first that
    // does not fit, even if a later one is shorter.
    if (static_cast<int>(status.text.size() + longer.size()) >= width) break;
    shown = longer;
  }
  return shown;
}

void draw_status(Canvas& canvas, const StatusLine& status) {
  const CellStyle style = status.alert ? CellStyle::Alert : CellStyle::Status;
  // Blanks first, so that the style, an alert above all, covers the whole row and not just the
  // text.
  canvas.put(0, kStatusRow, std::string(canvas.width, ' '), style);
  canvas.put(0, kStatusRow, status.text, style);
  const std::string right = status_indicators(status, canvas.width);
  canvas.put(canvas.width - static_cast<int>(right.size()), kStatusRow, right, style);
  // Replaces the cursor draw_display may have set; a prompt longer than the row keeps its cursor
  // in the last cell.
  if (status.cursor_column) canvas.cursor = CanvasPoint{std::min(*status.cursor_column, canvas.width - 1), kStatusRow};
}

struct LegendSlot {
  CanvasPoint at;
  int room;  // cells the line may take
};

// Legend slots fill the columns right of the frame first, then the rows
// below the status line.
std::vector<LegendSlot> legend_slots(int width, int height) {
  std::vector<LegendSlot> slots;
  const auto add_column = [&](int column, int first_row, int end_row) {
    const int room = std::min(kLegendWidth - 1, width - column);
    for (int row = first_row; row < end_row; ++row) slots.push_back({{column, row}, room});
  };
  // A column opens only where the label and at least 4 cells of keys fit. The first, at 20, needs
  // a width of 31 and the next, at 44, a width of 55, so a window 36 wide has one column here,
  // with 16 cells a line.
  for (int column = kFrameWidth + 2; column + kLegendLabelWidth + 4 <= width; column += kLegendWidth)
    add_column(column, 0, kFrameHeight);
  // Starting two rows down leaves one blank row under the status line; a window 11 or 12 rows high
  // gets no slots here.
  for (int column = 0; column + kLegendLabelWidth + 4 <= width; column += kLegendWidth)
    add_column(column, kStatusRow + 2, height);
  return slots;
}

// As many whole host key names as fit in room cells (the first one always).
std::string keys_within(const std::string& keys, int room) {
  size_t end = keys.find(' ');
  if (static_cast<int>(keys.size()) <= room || end == std::string::npos) return keys;
  // end moves to the last blank that still leaves the names before it within room: "F1 C-a C-b" in
  // 6 cells moves it from 2 to 6 and gives "F1 C-a".
  for (size_t next = keys.find(' ', end + 1); next != std::string::npos && static_cast<int>(next) <= room;
       next = keys.find(' ', next + 1))
    end = next;
  return keys.substr(0, end);
}

void draw_legend_line(Canvas& canvas, const LegendLine& line, CanvasPoint at, int room) {
  // A scratch row of exactly room cells makes put cut the line there, so it cannot run into the
  // next column. Keys go in after the label and overwrite one longer than 7 cells.
  Canvas cells(room, 1);
  cells.put(0, 0, line.label, CellStyle::LegendLabel);
  cells.put(kLegendLabelWidth, 0, keys_within(line.keys, room - kLegendLabelWidth), CellStyle::LegendKeys);
  for (int c = 0; c < room && at.column + c < canvas.width; ++c) canvas.cells[at.row][at.column + c] = cells.cells[0][c];
}

bool must_show(const LegendLine& line) { return line.role == LegendRole::Essential || line.role == LegendRole::Quit; }

// The lines shown when not all fit: the ones that must show, then the others
// in order while room is left, and a last line that sums up the rest.
std::vector<LegendLine> collapsed_legend(const std::vector<LegendLine>& legend, size_t slots) {
  // One slot is kept for the summing-up line, so slots must be at least 1; draw_legend returns
  // before this when there are none.
  const size_t room = slots - 1;
  // Places left once each line that must show has its own. With 10 slots and 3 such lines, 9 - 3 =
  // 6 others may show; the min keeps the unsigned result from wrapping when the must-show lines
  // alone exceed the room.
  size_t others = room - std::min<size_t>(room, std::count_if(legend.begin(), legend.end(), must_show));
  std::vector<LegendLine> shown;
  std::string help_keys;
  for (const LegendLine& line : legend) {
    if (line.role == LegendRole::Help) help_keys = line.keys.substr(0, line.keys.find(' '));
    else if (must_show(line) && shown.size() < room) shown.push_back(line);
    else if (!must_show(line) && others > 0) {
      --others;
      shown.push_back(line);
    }
  }
  // The help line is not counted as hidden when its key appears in the last line: 14 lines with 9
  // shown and a help key give "+4 more". This runs only with more lines than slots, so the
  // subtraction stays above zero.
  const size_t hidden = legend.size() - shown.size() - (help_keys.empty() ? 0 : 1);
  shown.push_back(LegendLine{"help", (help_keys.empty() ? "" : help_keys + " ") + "+" + std::to_string(hidden) + " more",
                             LegendRole::Help});
  return shown;
}

void draw_legend(Canvas& canvas, const std::vector<LegendLine>& legend) {
  const std::vector<LegendSlot> slots = legend_slots(canvas.width, canvas.height);
  if (slots.empty()) return;
  const std::vector<LegendLine> shown = legend.size() <= slots.size() ? legend : collapsed_legend(legend, slots.size());
  for (size_t i = 0; i < shown.size(); ++i) draw_legend_line(canvas, shown[i], slots[i].at, slots[i].room);
}

// The first host key of the first Quit line that has keys, or an empty string, on which
// draw_too_small leaves out its last line.
std::string quit_key(const std::vector<LegendLine>& legend) {
  for (const LegendLine& line : legend)
    if (line.role == LegendRole::Quit && !line.keys.empty()) return line.keys.substr(0, line.keys.find(' '));
  return "";
}

void draw_too_small(Canvas& canvas, const std::vector<LegendLine>& legend) {
  canvas.put(0, 0, "Window too small:", CellStyle::Alert);
  canvas.put(0, 1, "dcterm needs " + std::to_string(kMinimumWidth) + "x" + std::to_string(kMinimumHeight) + ",", CellStyle::Plain);
  canvas.put(0, 2, "this is " + std::to_string(canvas.width) + "x" + std::to_string(canvas.height), CellStyle::Plain);
  if (const std::string quit = quit_key(legend); !quit.empty()) canvas.put(0, 3, quit + " switches off", CellStyle::Plain);
}

}  // namespace

// The cells are sized from the members, not the parameters, so width and height must stay declared
// before cells. Negative sizes become an empty canvas.
Canvas::Canvas(int w, int h)
    : width(std::max(w, 0)), height(std::max(h, 0)), cells(height, std::vector<CanvasCell>(width)) {}

// Each code point takes one cell, whatever its width on screen. Characters left of column 0 are
// skipped but still counted, so the rest keeps its place, and a sequence broken off at the end of
// text is cut to the bytes there are.
void Canvas::put(int column, int row, const std::string& text, CellStyle style) {
  if (row < 0 || row >= height) return;
  for (size_t i = 0; i < text.size() && column < width;) {
    const size_t n = std::min(code_point_length(static_cast<unsigned char>(text[i])), text.size() - i);
    if (column >= 0) cells[row][column] = CanvasCell{text.substr(i, n), style};
    i += n;
    ++column;
  }
}

std::string Canvas::row_text(int row) const {
  std::string text;
  for (const CanvasCell& cell : cells[row]) text += cell.text;
  return text;
}

bool lay_out_display(Canvas& canvas, const Display& display, const StatusLine& status, bool ascii) {
  if (canvas.width < kMinimumWidth || canvas.height < kMinimumHeight) return false;
  // draw_display sets a cursor only when it is visible, so the old one would otherwise stay after
  // the display hides it.
  canvas.cursor.reset();
  draw_display(canvas, display, ascii);
  if (status.cursor_column) canvas.cursor = CanvasPoint{std::min(*status.cursor_column, canvas.width - 1), kStatusRow};
  return true;
}

std::string display_glyph(const Display& display, uint8_t code, bool ascii) {
  const std::string text = display.glyph_text(code);
  // Plain ASCII passes as it is; other glyphs need a table entry or show as "?".
  if (!ascii || (text.size() == 1 && static_cast<unsigned char>(text[0]) < 0x80)) return text;
  for (const AsciiStandIn& s : kAsciiStandIns)
    if (text == s.utf8) return s.ascii;
  return "?";
}

Canvas lay_out(const Display& display, const StatusLine& status, const std::vector<LegendLine>& legend,
               int width, int height, bool ascii) {
  Canvas canvas(width, height);
  if (width < kMinimumWidth || height < kMinimumHeight) {
    draw_too_small(canvas, legend);
    return canvas;
  }
  draw_frame(canvas, ascii);
  draw_display(canvas, display, ascii);
  draw_legend(canvas, legend);
  // Comes after draw_display so that a prompt's cursor wins over the display's.
  draw_status(canvas, status);
  return canvas;
}

Canvas lay_out_key_table(const std::vector<LegendLine>& legend, int width, int height) {
  Canvas canvas(width, height);
  canvas.put(0, 0, "Keys (any key closes this)", CellStyle::Alert);
  const int rows = height - 1;
  if (rows <= 0 || legend.empty()) return canvas;
  // Rounded up: 10 rows hold 30 lines in 3 columns, but 31 need 4. The check above keeps rows and
  // columns from being zero as divisors.
  const int columns = static_cast<int>((legend.size() + rows - 1) / rows);
  const int column_width = width / columns;
  for (size_t i = 0; i < legend.size(); ++i) {
    const CanvasPoint at{static_cast<int>(i / rows) * column_width, 1 + static_cast<int>(i % rows)};
    draw_legend_line(canvas, legend[i], at, std::min(column_width - 1, width - at.column));
  }
  return canvas;
}
