/*
 * Feeds byte strings to a fresh Display and reads the result back as row text, cell attributes and
 * cursor position. The calls share one cursor, so what a write shows depends on where set_cursor
 * or the previous write left it. Glyphs are read back as UTF-8 text, which lets box and arrow
 * codes be compared directly.
 */
#include <gtest/gtest.h>

#include "platform/display.h"

namespace {

void write(Display& d, const std::string& bytes) { d.write(bytes.data(), bytes.size()); }

TEST(Display, InterpretsHighlightSequencesAndControlCodes) {
  Display d;
  // \r returns to column 0 for X, \b steps back so that Y replaces it, and \n moves down but keeps
  // column 1, where Z lands.
  write(d, "ab\x1B" "7r[cd\x1B" "0r[e\rX\bY\nZ");
  EXPECT_EQ(d.row_text(0), "Ybcde           ");
  EXPECT_TRUE(d.cell(2, 0).highlight);
  EXPECT_TRUE(d.cell(3, 0).highlight);
  EXPECT_FALSE(d.cell(4, 0).highlight);
  EXPECT_EQ(d.row_text(1), " Z              ");
  EXPECT_EQ(d.write("\a\a", 2), 2);
}

TEST(Display, WrapsPastColumnFifteenAndScrollsPastTheLastRow) {
  Display d;
  d.set_cursor(14, 6);
  write(d, "abc");
  EXPECT_EQ(d.row_text(6).substr(14), "ab");
  EXPECT_EQ(d.row_text(7).substr(0, 1), "c");
  d.set_cursor(15, 7);
  write(d, "z");  // the last cell: the display scrolls
  EXPECT_EQ(d.row_text(6), "c              z");
  EXPECT_EQ(d.row_text(7), "                ");
  EXPECT_EQ(d.cursor_row(), 7);
  EXPECT_EQ(d.cursor_column(), 0);
}

TEST(Display, ShowsDefinedArrowsAndCodePage437) {
  Display d;
  const uint8_t up[7] = {0x08, 0x1C, 0x2A, 0x08, 0x08, 0x00, 0x00};
  EXPECT_EQ(d.glyph_text(0xF3), "≤");
  d.define_glyph(0xF3, up);
  EXPECT_EQ(d.glyph_text(0xF3), "↑");
  EXPECT_EQ(d.glyph_text(0x84), "ä");
  EXPECT_EQ(d.glyph_text(0xDB), "█");
}

TEST(Display, AnUnfinishedEscapeIsShownAsText) {
  Display d;
  write(d, "\x1B" "7x");
  EXPECT_EQ(d.row_text(0).substr(0, 5), "←7x");
}

TEST(Display, CursorPositionsBeyondTheDisplayAreHeldAtItsEdge) {
  Display d;
  d.set_cursor(40, 22);
  EXPECT_EQ(d.cursor_column(), 15);
  EXPECT_EQ(d.cursor_row(), 7);
}

}  // namespace
