/*
 * Paints the terminal's display, its frame, a key legend and a status line into a Canvas, a grid
 * of styled cells for a console to draw. Text goes in through Canvas::put, which clips at the
 * edges, so the helpers can draw without checking them. lay_out resets the canvas and paints all
 * parts, or a short message when the window is too small; lay_out_display later repaints just the
 * display cells and the cursor on such a canvas. The status line sets the cursor after the display
 * does, so a cursor in the status line wins. The key table is a separate layout that fills the
 * whole window.
 */
#include "sim/window/layout.h"

#include <algorithm>
#include <cstdio>

namespace {

// The extra two are the frame's borders on either side.
constexpr int kFrameWidth = Display::kColumns + 2;
constexpr int kFrameHeight = Display::kRows + 2;
// Rows count from 0, so this is the row right below the frame's bottom border.
constexpr int kStatusRow = kFrameHeight;
// The distance from one legend column to the next; a line gets one cell less, which keeps
// neighbours apart.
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

// Compares the text, not the pointers; a piece missing from the table would show as "?".
const char* frame_piece(const char* utf8, bool ascii) {
  if (!ascii) return utf8;
  for (const AsciiStandIn& s : kAsciiStandIns)
    if (std::string_view(utf8) == s.utf8) return s.ascii;
  return "?";
}

// A stray continuation byte counts as one, so put still moves forward through malformed text.
size_t code_point_length(unsigned char lead) {
  if (lead < 0xC0) return 1;
  if (lead < 0xE0) return 2;
  if (lead < 0xF0) return 3;
  return 4;
}

void draw_frame(Canvas& canvas, bool ascii) {
  const char* horizontal = frame_piece("─", ascii);
  canvas.put(0, 0, frame_piece("┌", ascii), CellStyle::Frame);
  canvas.put(kFrameWidth - 1, 0, frame_piece("┐", ascii), CellStyle::Frame);
  canvas.put(0, kFrameHeight - 1, frame_piece("└", ascii), CellStyle::Frame);
  canvas.put(kFrameWidth - 1, kFrameHeight - 1, frame_piece("┘", ascii), CellStyle::Frame);
  for (int column = 1; column <= Display::kColumns; ++column) {
    canvas.put(column, 0, horizontal, CellStyle::Frame);
    canvas.put(column, kFrameHeight - 1, horizontal, CellStyle::Frame);
  }
  for (int row = 1; row <= Display::kRows; ++row) {
    canvas.put(0, row, frame_piece("│", ascii), CellStyle::Frame);
    canvas.put(kFrameWidth - 1, row, frame_piece("│", ascii), CellStyle::Frame);
  }
}

void draw_display(Canvas& canvas, const Display& display, bool ascii) {
  for (int row = 0; row < Display::kRows; ++row) {
    for (int column = 0; column < Display::kColumns; ++column) {
      // Display cell (0, 0) lands at canvas cell (1, 1), inside the border; the cursor below is
      // shifted the same way.
      const Display::Cell& cell = display.cell(column, row);
      canvas.put(column + 1, row + 1, display_glyph(display, cell.code, ascii),
                 cell.highlight ? CellStyle::Highlight : CellStyle::Display);
    }
  }
  if (display.cursor_visible()) canvas.cursor = CanvasPoint{display.cursor_column() + 1, display.cursor_row() + 1};
}

// The indicators that fit right of the text, two blanks apart, dropping the
// least wanted first: how many, and the bytes they take.
struct FittingIndicators {
  size_t count = 0, length = 0;
};
// status.right lists the most wanted indicator first, and the loop stops at the first that does
// not fit, even if a later one is shorter. With width 40, 20 bytes of text and indicators of 2 and
// 4 bytes, the lengths run 2, then 2 + 2 + 4 = 8, and both fit. The >= keeps at least one column
// free between text and indicators.
FittingIndicators fitting_indicators(const StatusLine& status, int width) {
  FittingIndicators fit;
  for (const std::string& indicator : status.right) {
    const size_t longer = fit.length + (fit.count == 0 ? 0 : 2) + indicator.size();
    if (static_cast<int>(status.text.size() + longer) >= width) break;
    fit = {fit.count + 1, longer};
  }
  return fit;
}

void draw_status(Canvas& canvas, const StatusLine& status) {
  const CellStyle style = status.alert ? CellStyle::Alert : CellStyle::Status;
  // The whole row is filled first, so an alert's style runs across the full width.
  for (int column = 0; column < canvas.width; ++column) canvas.put(column, kStatusRow, " ", style);
  canvas.put(0, kStatusRow, status.text, style);
  const FittingIndicators fit = fitting_indicators(status, canvas.width);
  // The length includes the gaps, so the last indicator ends at the right edge.
  int column = canvas.width - static_cast<int>(fit.length);
  for (size_t i = 0; i < fit.count; ++i) {
    if (i > 0) column = canvas.put(column, kStatusRow, "  ", style);
    column = canvas.put(column, kStatusRow, status.right[i], style);
  }
  // Replaces the cursor that draw_display set; a column past the edge is held at the last one.
  if (status.cursor_column) canvas.cursor = CanvasPoint{std::min(*status.cursor_column, canvas.width - 1), kStatusRow};
}

struct LegendSlot {
  CanvasPoint at;
  int room;  // cells the line may take
};

// How many legend columns of kLegendWidth fit from first_column on.
int legend_columns(int first_column, int width) {
  // A column is worth starting if the label and four cells of keys fit. At width 80 from column 0
  // the last start is 69, and 69 / 24 + 1 gives three columns, at 0, 24 and 48.
  const int last_start = width - kLegendLabelWidth - 4;
  // The test comes first because a small negative difference would divide to 0 and count as one
  // column.
  return first_column > last_start ? 0 : (last_start - first_column) / kLegendWidth + 1;
}

// Legend slots fill the columns right of the frame first, then the rows
// below the status line.
class LegendSlots {
 public:
  // Either area may have no slots; a window that ends above the lower rows gives zero of them, not
  // a negative count.
  LegendSlots(int width, int height)
      : width_(width),
        beside_(legend_columns(kBesideColumn, width) * kFrameHeight),
        below_rows_(std::max(0, height - kBelowRow)),
        below_(legend_columns(0, width) * below_rows_) {}
  size_t count() const { return static_cast<size_t>(beside_ + below_); }
  // Slots run down a column before moving right. i must be below count(): that also ensures
  // below_rows_ is not zero when the division by it is reached.
  LegendSlot operator[](size_t i) const {
    const int n = static_cast<int>(i);
    const CanvasPoint at = n < beside_ ? CanvasPoint{kBesideColumn + n / kFrameHeight * kLegendWidth, n % kFrameHeight}
                                       : CanvasPoint{(n - beside_) / below_rows_ * kLegendWidth,
                                                     kBelowRow + (n - beside_) % below_rows_};
    // The last column may start close to the window's edge, so its room can be less than the usual
    // 23 cells.
    return LegendSlot{at, std::min(kLegendWidth - 1, width_ - at.column)};
  }

 private:
  static constexpr int kBesideColumn = kFrameWidth + 2;
  static constexpr int kBelowRow = kStatusRow + 2;
  // The constructor computes below_ from below_rows_, so below_rows_ must stay declared before it.
  int width_, beside_, below_rows_, below_;
};

// As many whole host key names as fit in room cells (the first one always).
std::string_view keys_within(std::string_view keys, int room) {
  // With "F5 C-s M-x" and room 6, end moves from the blank at 2 to the one at 6, and the result is
  // "F5 C-s".
  size_t end = keys.find(' ');
  if (static_cast<int>(keys.size()) <= room || end == std::string_view::npos) return keys;
  for (size_t next = keys.find(' ', end + 1); next != std::string_view::npos && static_cast<int>(next) <= room;
       next = keys.find(' ', next + 1))
    end = next;
  return keys.substr(0, end);
}

// The line takes room cells from at (blank where it has nothing to show).
void draw_legend_line(Canvas& canvas, std::string_view label, std::string_view keys, CanvasPoint at, int room) {
  // Label and keys both stop here, so a first key name longer than the room cannot run into the
  // next column.
  const int end = std::min(at.column + room, canvas.width);
  for (int column = at.column; column < end; ++column) canvas.put(column, at.row, " ", CellStyle::Plain);
  canvas.put(at.column, at.row, label, CellStyle::LegendLabel, end);
  canvas.put(at.column + kLegendLabelWidth, at.row, keys_within(keys, room - kLegendLabelWidth), CellStyle::LegendKeys,
             end);
}

bool must_show(const LegendLine& line) { return line.role == LegendRole::Essential || line.role == LegendRole::Quit; }

// The lines shown when not all fit, each handed to show(label, keys): the
// ones that must show, then the others in order while room is left, and a
// last line that sums up the rest.
template <typename Show>
void show_collapsed_legend(const std::vector<LegendLine>& legend, size_t slots, Show show) {
  // One slot is set aside for the summary line, so slots must be at least 1; draw_legend returns
  // early when there are none.
  const size_t room = slots - 1;
  // Reserves room for the lines that must show wherever they stand in the list. With 6 slots and 2
  // such lines, room is 5 and 3 others may show; the min keeps the unsigned subtraction from
  // wrapping when they outnumber the room.
  size_t others = room - std::min<size_t>(room, std::count_if(legend.begin(), legend.end(), must_show));
  size_t shown = 0;
  std::string_view help_keys;
  for (const LegendLine& line : legend) {
    if (line.role == LegendRole::Help) {
      // The Help line gets no slot of its own; its first key leads the summary line instead.
      help_keys = std::string_view(line.keys).substr(0, line.keys.find(' '));
      continue;
    }
    if (must_show(line) ? shown >= room : others == 0) continue;
    if (!must_show(line)) --others;
    ++shown;
    show(line.label, line.keys);
  }
  // The Help line counts as shown if the summary carries its key. Of 10 lines with 5 shown and "?"
  // for help, 4 are hidden: "? +4 more".
  const size_t hidden = legend.size() - shown - (help_keys.empty() ? 0 : 1);
  char summary[64];
  // The key is a view into a longer string with no terminator after it, so its length is passed
  // along.
  std::snprintf(summary, sizeof summary, "%.*s%s+%zu more", static_cast<int>(help_keys.size()), help_keys.data(),
                help_keys.empty() ? "" : " ", hidden);
  show("help", summary);
}

void draw_legend(Canvas& canvas, const std::vector<LegendLine>& legend) {
  const LegendSlots slots(canvas.width, canvas.height);
  if (slots.count() == 0) return;
  size_t next = 0;
  // Takes the next slot at each call; neither branch below calls it more often than there are
  // slots.
  const auto show = [&](std::string_view label, std::string_view keys) {
    const LegendSlot slot = slots[next++];
    draw_legend_line(canvas, label, keys, slot.at, slot.room);
  };
  if (legend.size() <= slots.count()) {
    for (const LegendLine& line : legend) show(line.label, line.keys);
  } else {
    show_collapsed_legend(legend, slots.count(), show);
  }
}

// The view points into the legend's own string and is valid as long as that string is.
std::string_view quit_key(const std::vector<LegendLine>& legend) {
  for (const LegendLine& line : legend)
    if (line.role == LegendRole::Quit && !line.keys.empty()) return std::string_view(line.keys).substr(0, line.keys.find(' '));
  return "";
}

void draw_too_small(Canvas& canvas, const std::vector<LegendLine>& legend) {
  char line[64];
  canvas.put(0, 0, "Window too small:", CellStyle::Alert);
  std::snprintf(line, sizeof line, "dcterm needs %dx%d,", kMinimumWidth, kMinimumHeight);
  canvas.put(0, 1, line, CellStyle::Plain);
  std::snprintf(line, sizeof line, "this is %dx%d", canvas.width, canvas.height);
  canvas.put(0, 2, line, CellStyle::Plain);
  // put returns the column after the key, so the words follow it directly whatever its length.
  if (const std::string_view quit = quit_key(legend); !quit.empty())
    canvas.put(canvas.put(0, 3, quit, CellStyle::Plain), 3, " switches off", CellStyle::Plain);
}

}  // namespace

Canvas::Canvas(int w, int h) { reset(w, h); }

// Sets the size and blanks the canvas while keeping the rows' memory. Rows reserve the widest
// width seen so far, so going back to an earlier size need not enlarge them; a negative size
// counts as 0.
void Canvas::reset(int w, int h) {
  width = std::max(w, 0);
  height = std::max(h, 0);
  widest_ = std::max(widest_, width);
  resize_keeping_room(cells, spare_rows_, static_cast<size_t>(height));
  for (std::vector<CanvasCell>& row : cells) {
    row.reserve(static_cast<size_t>(widest_));
    row.assign(static_cast<size_t>(width), CanvasCell{});
  }
  cursor.reset();
}

// Writes one code point to a cell and returns the column after the last one, so calls can be
// chained: "↑ok" at column 3 fills 3 to 5 and returns 6. Text starting left of column 0 loses its
// hidden part, and a row outside the canvas returns the column unchanged.
int Canvas::put(int column, int row, std::string_view text, CellStyle style, int end_column) {
  if (row < 0 || row >= height) return column;
  end_column = std::min(end_column, width);
  for (size_t i = 0; i < text.size() && column < end_column;) {
    // Limits a sequence cut off at the end of the text to the bytes that are there.
    const size_t n = std::min(code_point_length(static_cast<unsigned char>(text[i])), text.size() - i);
    if (column >= 0) {
      CanvasCell& cell = cells[row][column];
      cell.text.assign(text.substr(i, n));
      cell.style = style;
    }
    i += n;
    ++column;
  }
  return column;
}

// Does not check row, which must lie within 0 to height - 1.
std::string Canvas::row_text(int row) const {
  std::string text;
  for (const CanvasCell& cell : cells[row]) text += cell.text;
  return text;
}

// Leaves frame, legend and status text as they are, so the canvas must come from lay_out at the
// same size. False means the window is too small and nothing was changed.
bool lay_out_display(Canvas& canvas, const Display& display, const StatusLine& status, bool ascii) {
  if (canvas.width < kMinimumWidth || canvas.height < kMinimumHeight) return false;
  canvas.cursor.reset();
  draw_display(canvas, display, ascii);
  if (status.cursor_column) canvas.cursor = CanvasPoint{std::min(*status.cursor_column, canvas.width - 1), kStatusRow};
  return true;
}

std::string display_glyph(const Display& display, uint8_t code, bool ascii) {
  const std::string text = display.glyph_text(code);
  if (!ascii || (text.size() == 1 && static_cast<unsigned char>(text[0]) < 0x80)) return text;
  for (const AsciiStandIn& s : kAsciiStandIns)
    if (text == s.utf8) return s.ascii;
  return "?";
}

void lay_out(Canvas& canvas, const Display& display, const StatusLine& status, const std::vector<LegendLine>& legend,
             int width, int height, bool ascii) {
  canvas.reset(width, height);
  if (width < kMinimumWidth || height < kMinimumHeight) return draw_too_small(canvas, legend);
  draw_frame(canvas, ascii);
  draw_display(canvas, display, ascii);
  draw_legend(canvas, legend);
  // Has to follow draw_display, or the display's cursor would replace the one of an open prompt.
  draw_status(canvas, status);
}

Canvas lay_out(const Display& display, const StatusLine& status, const std::vector<LegendLine>& legend,
               int width, int height, bool ascii) {
  Canvas canvas(width, height);
  lay_out(canvas, display, status, legend, width, height, ascii);
  return canvas;
}

void lay_out_key_table(Canvas& canvas, const std::vector<LegendLine>& legend, int width, int height) {
  canvas.reset(width, height);
  canvas.put(0, 0, "Keys (any key closes this)", CellStyle::Alert);
  const int rows = height - 1;
  // Both conditions guard the divisions below: no rows, or an empty legend that would give zero
  // columns.
  if (rows <= 0 || legend.empty()) return;
  const int columns = static_cast<int>((legend.size() + rows - 1) / rows);
  const int column_width = width / columns;
  for (size_t i = 0; i < legend.size(); ++i) {
    const CanvasPoint at{static_cast<int>(i / rows) * column_width, 1 + static_cast<int>(i % rows)};
    draw_legend_line(canvas, legend[i].label, legend[i].keys, at, std::min(column_width - 1, width - at.column));
  }
}

Canvas lay_out_key_table(const std::vector<LegendLine>& legend, int width, int height) {
  Canvas canvas(width, height);
  lay_out_key_table(canvas, legend, width, height);
  return canvas;
}
