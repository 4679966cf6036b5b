#pragma once
// The terminal's 16x8 character display as the console draws it: each cell a
// character code with a highlight bit, a cursor with visibility. Output bytes
// are interpreted as the terminal's console does: the two highlight sequences,
// CR, LF, BS and BEL; a character past column 15 continues on the next row and
// writing past the last row scrolls the display up.
#include <array>
#include <cstdint>
#include <string>

#include "platform/change_marks.h"

class Display {
 public:
  static constexpr int kColumns = 16;
  static constexpr int kRows = 8;

  struct Cell {
    uint8_t code = ' ';
    bool highlight = false;
  };

  void clear();
  // Positions beyond the display are held at its last column and row.
  void set_cursor(int column, int row);
  void set_cursor_visible(bool visible) {
    mark_cells();
    cursor_visible_ = visible;
  }
  // Returns the number of BEL bytes met.
  int write(const char* bytes, size_t count);
  void define_glyph(uint8_t code, const uint8_t bitmap[7]);

  const Cell& cell(int column, int row) const { return cells_[row][column]; }
  int cursor_column() const { return column_; }
  int cursor_row() const { return row_; }
  bool cursor_visible() const { return cursor_visible_; }
  bool highlighting() const { return highlight_; }
  // UTF-8 form of a character code as this display shows it.
  const char* glyph(uint8_t code) const { return defined_glyphs_[code] != nullptr ? defined_glyphs_[code] : code_page_text(code); }
  std::string glyph_text(uint8_t code) const { return glyph(code); }
  // One row of 16 cells in UTF-8.
  std::string row_text(int row) const;
  // UTF-8 form of a code of code page 437 (graphics below 32, as displayed).
  static const char* code_page_text(uint8_t code);

 private:
  // Marks what every change but a glyph's may touch: the cells, the cursor and the escape.
  void mark_cells() const {
    mark_change(this, reinterpret_cast<const char*>(&defined_glyphs_) - reinterpret_cast<const char*>(this));
  }
  void put(uint8_t code);
  void line_feed();
  void flush_escape();

  // Everything before defined_glyphs_ is what mark_cells marks.
  std::array<std::array<Cell, kColumns>, kRows> cells_{};
  int column_ = 0;
  int row_ = 0;
  bool cursor_visible_ = true;
  bool highlight_ = false;
  char escape_[4] = {};
  int escape_length_ = 0;
  std::array<const char*, 256> defined_glyphs_{};
};
