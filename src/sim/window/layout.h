#pragma once
// What the interactive terminal's window shows, laid out in character cells
// before any drawing: the 16x8 display in a frame, a status line under it and
// a legend of the keys beside or below it. A legend longer than the room for
// it keeps the keys to switch off, scan and go back (F4) and sums up the rest
// in one line with the help key, which shows the whole key table over the
// window. A window too small for the frame and the status line shows the size
// it needs and the key that switches off.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/display.h"
#include "sim/window/kept_room.h"

enum class CellStyle : uint8_t { Plain, Frame, Display, Highlight, Status, Alert, LegendLabel, LegendKeys };

struct CanvasCell {
  std::string text = " ";  // one character in UTF-8
  CellStyle style = CellStyle::Plain;
  bool operator==(const CanvasCell&) const = default;
};

struct CanvasPoint {
  int column = 0, row = 0;
  bool operator==(const CanvasPoint&) const = default;
};

// A canvas keeps its rows and cells when it is laid out again: resetting it
// to a size it has held before, or to a smaller one, allocates nothing; only
// a window wider or taller than it has ever been makes it grow.
struct Canvas {
  Canvas(int width, int height);
  int width = 0, height = 0;
  std::vector<std::vector<CanvasCell>> cells;
  std::optional<CanvasPoint> cursor;  // nothing: hidden

  // Blank cells of the given size, and no cursor.
  void reset(int width, int height);
  // Writes text (UTF-8) from a cell on; what passes the right edge (or
  // end_column) is cut. Gives the column after the text.
  int put(int column, int row, std::string_view text, CellStyle style) { return put(column, row, text, style, width); }
  int put(int column, int row, std::string_view text, CellStyle style, int end_column);
  std::string row_text(int row) const;
  bool operator==(const Canvas& other) const {
    return width == other.width && height == other.height && cells == other.cells && cursor == other.cursor;
  }

 private:
  std::vector<std::vector<CanvasCell>> spare_rows_;  // rows of a taller window before, with their room
  int widest_ = 0;                                   // every row has room for this many cells
};

// The status line is rewritten at every pass into the same strings, so one
// that shows no longer texts than before allocates nothing.
struct StatusLine {
  std::string text;
  bool alert = false;                 // a beep: shown in the alert style
  std::vector<std::string> right;     // right-aligned indicators, the first most wanted
  std::optional<int> cursor_column;   // an open prompt's cursor
  std::vector<std::string> spare_right;  // indicators dropped, with their room

  void resize_right(size_t count) { resize_keeping_room(right, spare_right, count); }
};

// What a legend line is to a window too small for all of them.
enum class LegendRole : uint8_t { Other, Essential, Quit, Help };

struct LegendLine {
  std::string label;  // the terminal key or action ("ENTER", "scan")
  std::string keys;   // the host keys for it, separated by blanks
  LegendRole role = LegendRole::Other;
};

constexpr int kMinimumWidth = 36;
constexpr int kMinimumHeight = 11;

// ascii: the window cannot show UTF-8, so frame and glyphs fall back to ASCII.
// The first form lays out into a canvas laid out before, keeping its room.
void lay_out(Canvas& canvas, const Display& display, const StatusLine& status, const std::vector<LegendLine>& legend,
             int width, int height, bool ascii);
Canvas lay_out(const Display& display, const StatusLine& status, const std::vector<LegendLine>& legend,
               int width, int height, bool ascii);
// Redraws only the display (and the cursor) into a canvas that lay_out laid
// out for the same status line and size: the cells keep their room, so this
// allocates nothing. False, with the canvas unchanged, for a window too
// small for the display.
bool lay_out_display(Canvas& canvas, const Display& display, const StatusLine& status, bool ascii);
// The whole key table over the window, in as many columns as it needs.
void lay_out_key_table(Canvas& canvas, const std::vector<LegendLine>& legend, int width, int height);
Canvas lay_out_key_table(const std::vector<LegendLine>& legend, int width, int height);
// The cell text of a display character, in UTF-8 or its ASCII stand-in.
std::string display_glyph(const Display& display, uint8_t code, bool ascii);
