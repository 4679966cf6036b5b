#include "sim/interactive_layout.h"

#include <algorithm>

namespace {

constexpr int kFrameWidth = Display::kColumns + 2;
constexpr int kFrameHeight = Display::kRows + 2;
constexpr int kStatusRow = kFrameHeight;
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
  return "?";
}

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
      canvas.put(column + 1, row + 1, display_glyph(display, cell.code, ascii),
                 cell.highlight ? CellStyle::Highlight : CellStyle::Display);
    }
  }
  if (display.cursor_visible()) canvas.cursor = CanvasPoint{display.cursor_column() + 1, display.cursor_row() + 1};
}

void draw_status(Canvas& canvas, const StatusLine& status) {
  const CellStyle style = status.alert ? CellStyle::Alert : CellStyle::Status;
  canvas.put(0, kStatusRow, std::string(canvas.width, ' '), style);
  canvas.put(0, kStatusRow, status.text, style);
  const int right = canvas.width - static_cast<int>(status.right.size());
  if (right > static_cast<int>(status.text.size())) canvas.put(right, kStatusRow, status.right, style);
  if (status.cursor_column) canvas.cursor = CanvasPoint{std::min(*status.cursor_column, canvas.width - 1), kStatusRow};
}

// Legend slots fill the columns right of the frame first, then the rows
// below the status line.
std::vector<CanvasPoint> legend_slots(int width, int height) {
  std::vector<CanvasPoint> slots;
  for (int column = kFrameWidth + 2; column + kLegendLabelWidth + 4 <= width; column += kLegendWidth)
    for (int row = 0; row < kFrameHeight; ++row) slots.push_back({column, row});
  for (int column = 0; column + kLegendLabelWidth + 4 <= width; column += kLegendWidth)
    for (int row = kStatusRow + 2; row < height; ++row) slots.push_back({column, row});
  return slots;
}

void draw_legend(Canvas& canvas, const std::vector<LegendLine>& legend) {
  const std::vector<CanvasPoint> slots = legend_slots(canvas.width, canvas.height);
  for (size_t i = 0; i < legend.size() && i < slots.size(); ++i) {
    const CanvasPoint at = slots[i];
    const int room = std::min(kLegendWidth - 1, canvas.width - at.column);
    Canvas line(room, 1);
    line.put(0, 0, legend[i].label, CellStyle::LegendLabel);
    line.put(kLegendLabelWidth, 0, legend[i].keys, CellStyle::LegendKeys);
    for (int c = 0; c < room; ++c) canvas.cells[at.row][at.column + c] = line.cells[0][c];
  }
}

void draw_too_small(Canvas& canvas) {
  canvas.put(0, 0, "Window too small:", CellStyle::Alert);
  canvas.put(0, 1, "dcterm needs " + std::to_string(kMinimumWidth) + "x" + std::to_string(kMinimumHeight) + ",", CellStyle::Plain);
  canvas.put(0, 2, "this is " + std::to_string(canvas.width) + "x" + std::to_string(canvas.height), CellStyle::Plain);
}

}  // namespace

Canvas::Canvas(int w, int h)
    : width(std::max(w, 0)), height(std::max(h, 0)), cells(height, std::vector<CanvasCell>(width)) {}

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

std::string display_glyph(const Display& display, uint8_t code, bool ascii) {
  const std::string text = display.glyph_text(code);
  if (!ascii || (text.size() == 1 && static_cast<unsigned char>(text[0]) < 0x80)) return text;
  for (const AsciiStandIn& s : kAsciiStandIns)
    if (text == s.utf8) return s.ascii;
  return "?";
}

Canvas lay_out(const Display& display, const StatusLine& status, const std::vector<LegendLine>& legend,
               int width, int height, bool ascii) {
  Canvas canvas(width, height);
  if (width < kMinimumWidth || height < kMinimumHeight) {
    draw_too_small(canvas);
    return canvas;
  }
  draw_frame(canvas, ascii);
  draw_display(canvas, display, ascii);
  draw_legend(canvas, legend);
  draw_status(canvas, status);
  return canvas;
}
