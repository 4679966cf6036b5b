/*
 * Checks how a simulated display, a status line and a key legend are laid out as cells of a
 * window. The fixture fills one display; each test lays it out for some window size and compares
 * texts, styles or cursor of the resulting canvas. The framed display takes columns 0 to 17 and
 * rows 0 to 9, so display column x, row y is found at cells[y + 1][x + 1]. The status line is row
 * 10, and legend lines without room beside the display start at row 12.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "sim/interactive.h"
#include "sim/interactive_layout.h"

namespace {

constexpr uint8_t kEnterArrow[7] = {0x10, 0x38, 0x54, 0x10, 0x1E, 0x00, 0x00};
constexpr uint8_t kUpArrow[7] = {0x08, 0x1C, 0x2A, 0x08, 0x08, 0x00, 0x00};

class Layout : public ::testing::Test {
 protected:
  Layout() {
    display.define_glyph(0xF0, kEnterArrow);
    display.define_glyph(0xF3, kUpArrow);
    display.set_cursor(0, 0);
    write("Qty:");
    display.set_cursor(2, 3);
    // The literals are split because a hex escape takes in every hex digit that follows: unsplit,
    // the 7 and the 0 would become part of the escape's number.
    write("\x1b" "7r[" "OK" "\x1b" "0r[");
    display.set_cursor(13, 7);
    write("\xF0\xF3");
    // Writing moves the cursor, so its final place is set last: column 5, row 1, which the frame
    // shifts to canvas point {6, 2}.
    display.set_cursor(5, 1);
  }
  // Cells from..from+count-1 of a row, in UTF-8.
  static std::string cells(const Canvas& c, int row, int from, int count) {
    std::string text;
    // Goes by cells, not bytes: a frame character takes three bytes in UTF-8, so a substr of the
    // row's text would cut elsewhere.
    for (int i = from; i < from + count; ++i) text += c.cells[row][i].text;
    return text;
  }
  void write(const char* text) { display.write(text, std::strlen(text)); }
  Canvas canvas(int width, int height, bool ascii = false, StatusLine status = {}) const {
    return lay_out(display, status, key_legend(KeyMap()), width, height, ascii);
  }

  Display display;
};

TEST_F(Layout, FramesTheDisplayWithGlyphsHighlightAndCursor) {
  display.set_cursor_visible(true);
  const Canvas c = canvas(80, 24);
  EXPECT_EQ(cells(c, 0, 0, 18), "┌────────────────┐");
  EXPECT_EQ(cells(c, 1, 0, 18), "│Qty:            │");
  EXPECT_EQ(cells(c, 8, 0, 18), "│             ↵↑ │");
  EXPECT_EQ(cells(c, 9, 0, 18), "└────────────────┘");
  EXPECT_EQ(c.cells[4][3].text, "O");
  EXPECT_EQ(c.cells[4][3].style, CellStyle::Highlight);
  EXPECT_EQ(c.cells[4][4].style, CellStyle::Highlight);
  // The cells on either side of "OK" show that the highlight covers columns 3 and 4 and no more.
  EXPECT_EQ(c.cells[4][2].style, CellStyle::Display);
  EXPECT_EQ(c.cells[4][5].style, CellStyle::Display);
  EXPECT_EQ(c.cells[0][0].style, CellStyle::Frame);
  ASSERT_TRUE(c.cursor);
  EXPECT_EQ(*c.cursor, (CanvasPoint{6, 2}));
  display.set_cursor_visible(false);
  EXPECT_FALSE(canvas(80, 24).cursor);
}

TEST_F(Layout, AsciiWindowGetsStandIns) {
  const Canvas c = canvas(80, 24, true);
  EXPECT_EQ(c.row_text(0).substr(0, 18), "+----------------+");
  EXPECT_EQ(c.row_text(8).substr(0, 18), "|             <^ |");
}

TEST_F(Layout, LegendGoesBesideTheDisplayOrBelowTheStatusLine) {
  const Canvas wide = canvas(80, 24);
  EXPECT_EQ(cells(wide, 0, 18, 2 + 7 + 5), "  ENTER  Enter");
  EXPECT_EQ(wide.cells[0][20].style, CellStyle::LegendLabel);
  EXPECT_EQ(wide.row_text(12).find_first_not_of(' '), std::string::npos);

  // Ten lines fit beside a narrow window's display, the rest go below.
  const Canvas narrow = canvas(40, 24);
  EXPECT_EQ(cells(narrow, 0, 18, 2 + 12), "  ENTER  Enter");
  EXPECT_EQ(cells(narrow, 9, 18, 2 + 4), "  PREV");
  EXPECT_EQ(narrow.row_text(12).substr(0, 13), "DEBUG  F9 C-d");
  EXPECT_EQ(narrow.row_text(13).substr(0, 11), "scan   F5 C");
}

TEST_F(Layout, StatusLineShowsAlertIndicatorsAndPromptCursor) {
  StatusLine status;
  status.text = "Scan: 123";
  status.right = "REC";
  status.cursor_column = 9;
  status.alert = true;
  const Canvas c = canvas(40, 12, false, status);
  // The right text ends in the last column: 9 characters, 28 blanks and 3 characters fill the 40
  // columns.
  EXPECT_EQ(c.row_text(10), "Scan: 123                            REC");
  EXPECT_EQ(c.cells[10][0].style, CellStyle::Alert);
  EXPECT_EQ(c.cells[10][39].style, CellStyle::Alert);
  ASSERT_TRUE(c.cursor);
  EXPECT_EQ(*c.cursor, (CanvasPoint{9, 10}));
}

TEST_F(Layout, TooSmallWindowSaysTheSizeItNeeds) {
  // One column short of 36, then one row short of 11: either alone brings the message.
  for (const auto& [width, height] : {std::pair{35, 30}, std::pair{120, 10}}) {
    const Canvas c = canvas(width, height);
    EXPECT_EQ(c.row_text(0).substr(0, 17), "Window too small:");
    EXPECT_NE(c.row_text(1).find("dcterm needs 36x11"), std::string::npos);
    EXPECT_NE(c.row_text(2).find("this is " + std::to_string(width) + "x" + std::to_string(height)), std::string::npos);
    EXPECT_FALSE(c.cursor);
  }
  const Canvas tiny = canvas(5, 2);
  // The message itself is cut to the window: five columns keep "Windo".
  EXPECT_EQ(tiny.row_text(0), "Windo");
  EXPECT_EQ(canvas(0, 0).height, 0);
}

}  // namespace
