/*
 * Calls the text, wait and key table functions directly, with keys and scans queued by hand on a
 * terminal that the fixture owns. Results are read from the display cells, the returned key codes
 * and globals such as BarcodeType and ScratchText. Those globals outlive a test, so the fixture
 * resets them before it installs its terminal. The two table tests at the end need no terminal.
 */
#include <gtest/gtest.h>

#include "core/screen.h"
#include "core/state.h"
#include "platform/terminal.h"

namespace {

// The primitives on a bare terminal, without a program.
class ScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_runtime_state();
    install_terminal(&terminal);
  }
  // The terminal is a member of the fixture and is destroyed after this, so the installed pointer
  // must be dropped first.
  void TearDown() override { install_terminal(nullptr); }
  std::string row(int r) const { return terminal.display.row_text(r); }
  Terminal terminal{TerminalIdentity{1, 1, 0}, Disk(".")};
};

TEST_F(ScreenTest, ColumnsPastFifteenContinueOnTheFollowingRows) {
  // Column 20 is 16 + 4: one row down from row 2, at column 4.
  show_text(20, 2, 0, "ab");
  EXPECT_EQ(row(3), "    ab          ");
  show_text(3, 9, 0, "x");  // row 9 is row 1
  EXPECT_EQ(row(1), "   x            ");
}

TEST_F(ScreenTest, OnlyHighlightOneHighlights) {
  show_text(0, 0, 1, "on");
  show_text(0, 1, 2, "no");
  EXPECT_TRUE(terminal.display.cell(1, 0).highlight);
  // The text covers columns 0 and 1, so column 2 shows that the highlight stops where the text
  // does.
  EXPECT_FALSE(terminal.display.cell(2, 0).highlight);
  EXPECT_FALSE(terminal.display.cell(0, 1).highlight);
}

TEST_F(ScreenTest, EscKeyboardShowsTheF4LabelAsEsc) {
  EscKeyboard = 1;
  show_text(0, 0, 0, " F4");
  // The label is replaced only when it is the whole text; one more character keeps it as it is.
  show_text(0, 1, 0, " F4x");
  EXPECT_EQ(row(0).substr(0, 3), "ESC");
  EXPECT_EQ(row(1).substr(0, 4), " F4x");
}

TEST_F(ScreenTest, WaitsTurnTheRawF4IntoF4) {
  terminal.keys.push_back(KEY_F4_RAW);
  EXPECT_EQ(wait_key(), KEY_F4);
  terminal.keys.push_back(KEY_F4_RAW);
  EXPECT_EQ(wait_key_or_scan(WAIT_KEY, ScratchText), KEY_F4);
}

TEST_F(ScreenTest, KeyOnlyWaitLeavesScannerAndBarcodeTypeAlone) {
  // A value set beforehand shows that a wait without WAIT_SCAN does not clear the type, unlike the
  // combined wait in the next test.
  BarcodeType = 0x85;
  terminal.keys.push_back('5');
  EXPECT_EQ(wait_key_or_scan(WAIT_KEY, ScratchText), '5');
  EXPECT_EQ(BarcodeType, 0x85);
  EXPECT_FALSE(terminal.display.cursor_visible());
}

TEST_F(ScreenTest, ScanGivesItsBarcodeTypeAndAKeyClearsIt) {
  terminal.scans.push_back(Scan{"4006381333931", 18});
  // A scan is reported as 0, with its text in the buffer. It has to come before the key, so that
  // there is a type for the key to clear.
  EXPECT_EQ(wait_key_or_scan(WAIT_KEY | WAIT_SCAN, ScratchText), 0);
  EXPECT_STREQ(ScratchText, "4006381333931");
  EXPECT_EQ(BarcodeType, 0x89);
  EXPECT_FALSE(terminal.scanner_on);
  terminal.keys.push_back(KEY_ENTER);
  EXPECT_EQ(wait_key_or_scan(WAIT_KEY | WAIT_SCAN, ScratchText), KEY_ENTER);
  EXPECT_EQ(BarcodeType, 0);
}

TEST_F(ScreenTest, ALongScanIsCutAtTheBuffer) {
  terminal.scans.push_back(Scan{std::string(100, '7'), 4});
  EXPECT_EQ(wait_key_or_scan(WAIT_SCAN, ScratchText), 0);
  // Of the 100 digits 39 remain, followed by the terminating zero.
  EXPECT_EQ(std::string(ScratchText), std::string(39, '7'));
  EXPECT_EQ(BarcodeType, 0x80);
}

TEST(KeyTables, NumbersCodesAndLabels) {
  struct Case {
    uint8_t number, code;
    const char* label;
  };
  // Numbers 1 and 7 both stand for F4. Numbers outside the table, such as 12 and 255, give code 0
  // and an empty label.
  const Case cases[] = {{0, 0x00, ""},      {1, KEY_F4, " F4"},     {2, KEY_ENTER, "\xF0"},
                        {3, KEY_CLR, "CLR"}, {4, KEY_F1, " F1"},     {5, KEY_F2, " F2"},
                        {6, KEY_F3, " F3"},  {7, KEY_F4, " F4"},     {8, KEY_PREV, "\xF4"},
                        {9, KEY_NEXT, "\xF5"}, {10, KEY_UP, "\xF3"}, {11, KEY_DOWN, "\xF2"},
                        {12, 0x00, ""},      {255, 0x00, ""}};
  for (const Case& c : cases) {
    // The cast makes a failure print the number; a uint8_t would be streamed as a character.
    EXPECT_EQ(key_code_of(c.number), c.code) << int(c.number);
    EXPECT_STREQ(key_name_of(c.number), c.label) << int(c.number);
  }
}

TEST(SymbologyMap, MapsScannerCodesToBarcodeTypes) {
  // Codes without a type of their own, and those past the end of the map, share 0x80 with code 0.
  const std::pair<uint8_t, uint8_t> cases[] = {{0, 0x80}, {3, 0x83}, {4, 0x80},  {5, 0x85},
                                               {7, 0x87}, {8, 0x80}, {17, 0x88}, {18, 0x89},
                                               {20, 0x8B}, {21, 0x80}, {32, 0x80}, {33, 0x80},  // one past the map
                                               {200, 0x80}, {255, 0x80}};
  for (auto [code, type] : cases) EXPECT_EQ(barcode_type_of(code), type) << int(code);
}

}  // namespace
