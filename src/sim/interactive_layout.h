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
#include <vector>

#include "platform/display.h"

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

struct Canvas {
  Canvas(int width, int height);
  int width, height;
  std::vector<std::vector<CanvasCell>> cells;
  std::optional<CanvasPoint> cursor;  // nothing: hidden

  // Writes text (UTF-8) from a cell on; what passes the right edge is cut.
  void put(int column, int row, const std::string& text, CellStyle style);
  std::string row_text(int row) const;
  bool operator==(const Canvas&) const = default;
};

struct StatusLine {
  std::string text;
  bool alert = false;                 // a beep: shown in the alert style
  std::vector<std::string> right;     // right-aligned indicators, the first most wanted
  std::optional<int> cursor_column;   // an open prompt's cursor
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
Canvas lay_out(const Display& display, const StatusLine& status, const std::vector<LegendLine>& legend,
               int width, int height, bool ascii);
// Redraws only the display (and the cursor) into a canvas that lay_out laid
// out for the same status line and size: the cells keep their room, so this
// allocates nothing. False, with the canvas unchanged, for a window too
// small for the display.
bool lay_out_display(Canvas& canvas, const Display& display, const StatusLine& status, bool ascii);
// The whole key table over the window, in as many columns as it needs.
Canvas lay_out_key_table(const std::vector<LegendLine>& legend, int width, int height);
// The cell text of a display character, in UTF-8 or its ASCII stand-in.
std::string display_glyph(const Display& display, uint8_t code, bool ascii);
