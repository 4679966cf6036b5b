/*
 * Checks how the terminal display, the status line and the key legend are laid out on a canvas of
 * a given size. The display with its frame takes 18 columns and 10 rows at the top left, the
 * status line is row 10, and the legend fills the space beside the display and then below. Most
 * tests share one prepared display and vary the window size, since what is shortened or left out
 * depends on the room. Canvas cells are addressed by row and then column, while display positions
 * and CanvasPoint give the column first.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "sim/window/window.h"
#include "sim/window/layout.h"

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
    // The literals are split after \x1b because a hex escape takes in all the hex digits that
    // follow, and the 7 or the 0 would become part of it. The first sequence turns highlighting on
    // and the second turns it off, so OK alone is highlighted.
    write("\x1b" "7r[" "OK" "\x1b" "0r[");
    display.set_cursor(13, 7);
    write("\xF0\xF3");
    // The frame moves everything by one, so this cursor is expected at column 6, row 2 of the
    // canvas.
    display.set_cursor(5, 1);
  }
  // Cells from..from+count-1 of a row, in UTF-8.
  static std::string cells(const Canvas& c, int row, int from, int count) {
    std::string text;
    // Goes cell by cell because frame and arrow characters take several bytes in UTF-8; a substr
    // of row_text counts bytes and would cut in the wrong place.
    for (int i = from; i < from + count; ++i) text += c.cells[row][i].text;
    return text;
  }
  static std::string all_text(const Canvas& c) {
    std::string text;
    for (int row = 0; row < c.height; ++row) text += c.row_text(row) + "\n";
    return text;
  }
  void write(const char* text) { display.write(text, std::strlen(text)); }
  // Uses the default key bindings; a test that needs others calls lay_out itself.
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
  // Written at column 2, row 3 of the display, so O is in canvas row 4, column 3. The cells on
  // both sides must keep the plain style.
  EXPECT_EQ(c.cells[4][3].text, "O");
  EXPECT_EQ(c.cells[4][3].style, CellStyle::Highlight);
  EXPECT_EQ(c.cells[4][4].style, CellStyle::Highlight);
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
  // Two blanks of gap, the label padded to seven columns and the five letters of Enter. The label
  // thus starts in column 20.
  EXPECT_EQ(cells(wide, 0, 18, 2 + 7 + 5), "  ENTER  Enter");
  EXPECT_EQ(wide.cells[0][20].style, CellStyle::LegendLabel);
  // In a wide window the whole legend fits beside the display, and nothing is left to go below.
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
  status.right = {"REC"};
  status.cursor_column = 9;
  status.alert = true;
  const Canvas c = canvas(40, 12, false, status);
  // The text takes 9 columns and REC the last 3 of 40, with 28 blanks between them.
  EXPECT_EQ(c.row_text(10), "Scan: 123                            REC");
  EXPECT_EQ(c.cells[10][0].style, CellStyle::Alert);
  // The alert style covers the row to its last column, not just the text.
  EXPECT_EQ(c.cells[10][39].style, CellStyle::Alert);
  ASSERT_TRUE(c.cursor);
  EXPECT_EQ(*c.cursor, (CanvasPoint{9, 10}));
}

// Where lines have to go, the four that an operator cannot do without stay, and the help line
// counts the missing ones. At 36 columns, 18 for the display and 2 for the gap leave 16, which
// "help   ? +6 more" fills exactly. At 40x11 the count is the same, because rows are short and not
// columns.
TEST_F(Layout, LegendKeepsQuitScanAndF4InEveryWindowAndSumsUpTheRest) {
  struct Case {
    int width, height;
    const char* summary;  // the last line when not all fit, else nothing
  };
  for (const Case& c : {Case{36, 11, "help   ? +6 more"}, Case{40, 11, "help   ? +6 more"},
                        Case{40, 20, nullptr}, Case{60, 15, nullptr}, Case{100, 35, nullptr}}) {
    const std::string text = all_text(canvas(c.width, c.height));
    const std::string size = std::to_string(c.width) + "x" + std::to_string(c.height);
    for (const char* line : {"quit   C-q", "scan   F5", "F4     F4 Esc", "ENTER  Enter"})
      EXPECT_NE(text.find(line), std::string::npos) << size << " lacks " << line << "\n" << text;
    if (c.summary != nullptr) {
      EXPECT_NE(text.find(c.summary), std::string::npos) << size << "\n" << text;
      EXPECT_EQ(text.find("redraw"), std::string::npos) << size;
    } else {
      for (const char* label : {"DEBUG  F9", "clock  F6", "redraw C-l", "help   ?", "PREV   Left"})
        EXPECT_NE(text.find(label), std::string::npos) << size << " lacks " << label << "\n" << text;
    }
  }
}

TEST_F(Layout, LegendCutsHostKeysAtWholeNames) {
  // Of the 16 legend columns the label takes 7, leaving 9 for keys. "F4 Esc" needs 6 and would
  // need 10 with M-4; Backspace fills all 9.
  const std::string text = all_text(canvas(36, 11));
  EXPECT_NE(text.find("F4     F4 Esc   \n"), std::string::npos) << text;  // M-4 does not fit
  EXPECT_NE(text.find("CLR    Backspace\n"), std::string::npos) << text;
  EXPECT_NE(text.find("quit   C-q C-x  \n"), std::string::npos) << text;
}

// With ? unbound there is no key to name, so the summary must not send the operator to one.
TEST_F(Layout, SummaryWithoutAHelpKeyOnlyCounts) {
  KeyMap keys;
  std::string error;
  ASSERT_TRUE(keys.load("? none\n", error)) << error;
  const std::string text = all_text(lay_out(display, {}, key_legend(keys), 36, 11, false));
  EXPECT_NE(text.find("help   +6 more"), std::string::npos) << text;
  EXPECT_NE(text.find("quit   C-q"), std::string::npos) << text;
}

TEST(KeyTable, ShowsEveryKeyInAsManyColumnsAsItNeeds) {
  const std::vector<LegendLine> legend = key_legend(KeyMap());
  const Canvas wide = lay_out_key_table(legend, 100, 35);
  EXPECT_EQ(wide.row_text(0).substr(0, 26), "Keys (any key closes this)");
  EXPECT_EQ(wide.row_text(2).substr(0, 23), "CLR    Backspace Delete");
  // Row 0 is the title, so the legend line with index i stands in row i + 1 and the last one in
  // row size().
  EXPECT_EQ(wide.row_text(static_cast<int>(legend.size())).substr(0, 8), "help   ?");
  // Ten rows are left under the title, fewer than the legend has lines, so the table has to use
  // more than one column.
  const Canvas smallest = lay_out_key_table(legend, 36, 11);
  std::string text;
  for (int row = 0; row < smallest.height; ++row) text += smallest.row_text(row) + "\n";
  for (const LegendLine& line : legend) EXPECT_NE(text.find(line.label + " "), std::string::npos) << line.label << "\n" << text;
}

TEST_F(Layout, StatusIndicatorsDropTheLeastWantedFirst) {
  StatusLine status;
  status.text = "scanned 4006381333931";
  // The order is the rank: the last entry is dropped first.
  status.right = {"clock 2024-03-07 23:59:00", "REC"};
  // The clock takes 25 columns, the gap 2 and REC 3, so the indicators start at column 50 of 80.
  EXPECT_EQ(canvas(80, 24, false, status).row_text(10).substr(50), "clock 2024-03-07 23:59:00  REC");
  // The text takes 21 columns and leaves 29: enough for the clock, but not for the 30 of both
  // indicators.
  EXPECT_EQ(canvas(50, 24, false, status).row_text(10).substr(21), "    clock 2024-03-07 23:59:00");
  // Next to the text 19 columns are left, too few for the clock, so no indicator is shown and the
  // text stays whole.
  EXPECT_EQ(canvas(40, 24, false, status).row_text(10), status.text + std::string(19, ' '));
}

TEST_F(Layout, TooSmallWindowSaysTheSizeItNeeds) {
  // The first size is one column too narrow and the second one row too low; either alone is enough
  // to bring up the message.
  for (const auto& [width, height] : {std::pair{35, 30}, std::pair{120, 10}}) {
    const Canvas c = canvas(width, height);
    EXPECT_EQ(c.row_text(0).substr(0, 17), "Window too small:");
    EXPECT_NE(c.row_text(1).find("dcterm needs 36x11"), std::string::npos);
    EXPECT_NE(c.row_text(2).find("this is " + std::to_string(width) + "x" + std::to_string(height)), std::string::npos);
    EXPECT_EQ(c.row_text(3).substr(0, 16), "C-q switches off");
    EXPECT_FALSE(c.cursor);
  }
  const Canvas tiny = canvas(5, 2);
  // Even the message is clipped to the window, and a window without rows must give an empty
  // canvas.
  EXPECT_EQ(tiny.row_text(0), "Windo");
  EXPECT_EQ(canvas(0, 0).height, 0);
}

}  // namespace
