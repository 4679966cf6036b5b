/*
 * Checks how a run prepares the terminal, refuses a wrong one, loads the MACRO file and shuts down
 * again. The order of the firmware calls is read from the log the harness keeps, and the number of
 * loaded bytes that really ran from the beeps, since 0x12 is BEEP. Identity values and files must
 * be set before run(); ProgramImage, Settings and EscKeyboard are inspected after it.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "core/program_area.h"
#include "core/startup.h"
#include "core/state.h"
#include "support/harness.h"

namespace {

// Returns the text from the last occurrence of prefix to the end of its line, or an empty string
// when there is none. The match may also begin in the middle of a line.
std::string last_line_of(const std::string& log, const std::string& prefix) {
  std::string found;
  size_t at = 0;
  while ((at = log.find(prefix, at)) != std::string::npos) {
    // On a last line without a newline, find gives npos and the length becomes huge; substr then
    // stops at the end of the log.
    found = log.substr(at, log.find('\n', at) - at);
    ++at;
  }
  return found;
}

TEST(Startup, EmptyProgramShowsEndOfProgramAndShutsDown) {
  Harness h;
  const RunResult r = h.run("ENTER");
  EXPECT_EQ(r.code, 0);
  // One screen is recorded at the wait on the end screen and one after the shutdown.
  ASSERT_EQ(r.screens.size(), 2u);
  EXPECT_EQ(r.rows(1)[1], "End of program  ");
  EXPECT_EQ(r.last_rows()[0], "                ");  // shutdown clears the display
  EXPECT_EQ(last_line_of(r.fw_log, "fw_serial_init"), "fw_serial_init 0x91");
  EXPECT_EQ(std::string(Settings.StatusText), "22220000");
  EXPECT_EQ(Settings.FirmwareSwitch, 0);
}

TEST(Startup, PreparesAndRestoresTheTerminalInOrder) {
  Harness h;
  const RunResult r = h.run("ENTER");
  // Only the beginning and the end of the log are pinned; calls between them may change freely.
  // The glyph codes 0xf3, 0xf2, 0xf5, 0xf4 and 0xf0 are those used by the labels of the up, down,
  // next, previous and enter keys, so they must be defined before such a label is shown.
  const char* expected_start =
      "fw_setting 0x00 0x01\n"
      "fw_terminal_mode 0x01\n"
      "fw_define_glyph 0x01 0xf3 0x08 0x1c 0x2a 0x08 0x08 0x00 0x00\n"
      "fw_define_glyph 0x01 0xf2 0x08 0x08 0x2a 0x1c 0x08 0x00 0x00\n"
      "fw_define_glyph 0x01 0xf5 0x10 0x20 0x7f 0x20 0x10 0x00 0x00\n"
      "fw_define_glyph 0x01 0xf4 0x04 0x02 0x7f 0x02 0x04 0x00 0x00\n"
      "fw_define_glyph 0x01 0xf0 0x10 0x38 0x54 0x10 0x1e 0x00 0x00\n"
      "fw_display_option 0x00\n"
      "fw_cursor_visible 0x00\n"
      "fw_setting 0x07 0x05\n"
      "fw_clear_screen\n"
      "fw_set_cursor 0x00 0x00\n"
      "fw_read_info_block\n";
  EXPECT_EQ(r.fw_log.substr(0, std::strlen(expected_start)), expected_start);
  // The shutdown turns back what the start switched: cursor and display option go from 0 to 1,
  // terminal mode and setting 0x00 from 1 to 0.
  const char* expected_end =
      "fw_clear_screen\n"
      "fw_set_cursor 0x00 0x00\n"
      "fw_cursor_visible 0x01\n"
      "fw_display_option 0x01\n"
      "fw_terminal_mode 0x00\n"
      "fw_setting 0x00 0x00\n"
      "fw_serial_init 0x91\n";
  // Without this check a short log would make the unsigned subtraction below wrap, and substr
  // would throw.
  ASSERT_GE(r.fw_log.size(), std::strlen(expected_end));
  EXPECT_EQ(r.fw_log.substr(r.fw_log.size() - std::strlen(expected_end)), expected_end);
}

TEST(Startup, WrongFirmwareShowsTheFailureScreenAndEndsAtOnce) {
  Harness h;
  // Picks an id that is sure to differ from the expected one, whatever this build expects.
  h.identity.firmware_id = ExpectedFirmwareId == 65535 ? 1 : 65535;
  const RunResult r = h.run("ENTER");
  EXPECT_EQ(r.code, 0);
  const auto rows = r.rows(1);
  // The first row shows the id the terminal reported, not the expected one.
  EXPECT_EQ(rows[0], ExpectedFirmwareId == 65535 ? "1               " : "65535           ");
  EXPECT_EQ(rows[1], "Wrong           ");
  EXPECT_EQ(rows[2], "BIOS Version!!  ");
  EXPECT_EQ(rows[4], "Mail to         ");
  EXPECT_EQ(rows[7].substr(0, 10), "for update");
  EXPECT_EQ(r.fw_log.find("fw_read_info_block"), std::string::npos);  // not read on a wrong id
  EXPECT_EQ(r.fw_log.find("fw_serial_init"), std::string::npos);      // no shutdown
  EXPECT_NE(r.screens.back().find("beeps 2"), std::string::npos);
  EXPECT_NE(r.screens[0].find("highlight none"), std::string::npos) << r.screens[0];
}

TEST(Startup, WrongTerminalTypeFailsAfterReadingTheBlock) {
  Harness h;
  // The cast wraps 255 to 0, which still differs from the expected type. The firmware id stays
  // right, so the start gets past that check and reads the info block.
  h.identity.terminal_type = static_cast<uint8_t>(ExpectedTerminalType + 1);
  const RunResult r = h.run("ENTER");
  EXPECT_NE(r.fw_log.find("fw_read_info_block"), std::string::npos);
  EXPECT_EQ(r.rows(1)[0].substr(0, std::to_string(ExpectedFirmwareId).size()), std::to_string(ExpectedFirmwareId));
  EXPECT_EQ(r.rows(1)[1], "Wrong           ");
}

TEST(Startup, KeyboardVariant84SetsEscKeyboard) {
  Harness h;
  h.identity.keyboard_variant = 0x84;
  h.run("ENTER");
  EXPECT_EQ(EscKeyboard, 1);
}

// The loader writes END ten bytes before the end of what it read.
TEST(LoadMacro, EndByteGoesTenBytesBeforeTheEndOfTheFile) {
  Harness h;
  // GOTO 5, NOP, NOP, BEEP at 5; the END lands at program offset 16 - 10 = 6, right behind BEEP.
  std::string bytes("\x01\x05\x00\x00\x00\x12", 6);
  // The file is now 6 + 10 = 16 bytes long. Its byte 6 is overwritten by END, and the BEEPs behind
  // it are not reached.
  bytes += std::string(10, '\x12');  // would beep ten more times if they ran
  h.write_file("MACRO", bytes);
  const RunResult r = h.run("ENTER");
  EXPECT_NE(r.screens[0].find("beeps 1"), std::string::npos);
  EXPECT_EQ(ProgramImage.program[6], 0xFF);
}

TEST(LoadMacro, ShortFileWritesEndIntoTheBlockHeadAndRunsWhatItRead) {
  Harness h;
  h.write_file("MACRO", std::string("\x12\x12\x12", 3));  // three BEEPs, no END of their own
  const RunResult r = h.run("ENTER");
  // n = 3: END goes to block offset 3 (a signature byte); the program has no END,
  // so it runs its three BEEPs and then NOPs (zero bytes) up to the end of the area.
  EXPECT_NE(r.screens[0].find("beeps 3"), std::string::npos);
  // The program starts at block offset 10, so program offset 3 - 10 = -7 is block offset 3.
  // Viewing the block as bytes reaches it.
  EXPECT_EQ(reinterpret_cast<uint8_t*>(&ProgramImage)[3], 0xFF);
  EXPECT_EQ(ProgramImage.program[3], 0x00);
}

TEST(LoadMacro, OnlyTheFirst4096BytesAreLoaded) {
  Harness h;
  // If all 5000 bytes were loaded, END would land at 4990 and the count would be higher.
  std::string bytes(5000, '\x12');
  h.write_file("MACRO", bytes);
  const RunResult r = h.run("ENTER");
  // END lands at program offset 4086: 4086 BEEPs run.
  EXPECT_NE(r.screens[0].find("beeps 4086"), std::string::npos);
}

TEST(ProgramArea, HoldsTheEmptyProgramAndDefaultsAsStored) {
  // Earlier tests have loaded programs and written END into the block head, so the stored contents
  // must be restored first.
  reset_runtime_state();
  const auto* block = reinterpret_cast<const uint8_t*>(&ProgramImage);
  const uint8_t head[10] = {0x12, 0x34, 0x56, 0x78, 0x87, 0x65, 0x43, 0x21, 0x00, 0x10};
  EXPECT_EQ(std::memcmp(block, head, 10), 0);
  // Block offset 10 is program offset 0: the empty program begins with END.
  EXPECT_EQ(block[10], 0xFF);
  EXPECT_EQ(block[11], 0x00);
  const uint8_t settings[27] = {0x80, 0x25, 0, 0, 0, 0, 1, 0, 1, 0, 0, 0, 0, 0,
                                1,    0,    2, 0, '1', '1', '2', '2', '0', '0', '0', '2', 0};
  // Comparing raw bytes at a fixed offset pins the layout of the settings, so a reordered or
  // resized field fails here.
  EXPECT_EQ(std::memcmp(block + 4108, settings, 27), 0);
}

}  // namespace
