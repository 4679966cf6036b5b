/*
 * Takes the terminal from setup to exit: prepares display and firmware, checks the hardware, loads
 * an optional macro, runs it and restores the terminal. The order in runtime_main matters: the
 * display is set up before the check, whose failure screen draws on it, and the program area is
 * filled before run_program reads it. Both ways out end in dos_terminate, so control does not come
 * back to runtime_main.
 */
#include "core/startup.h"

#include "core/interpreter.h"
#include "core/program_area.h"
#include "core/screen.h"
#include "core/state.h"
#include "decimal/integer_text.h"
#include "platform/dos.h"
#include "platform/firmware.h"
#include "serial/line_config.h"

const uint16_t ExpectedFirmwareId = DCTERM_EXPECTED_FIRMWARE_ID;
const uint8_t ExpectedTerminalType = DCTERM_EXPECTED_TERMINAL_TYPE;
const char* const SupportContact[2] = {DCTERM_SUPPORT_CONTACT_1, DCTERM_SUPPORT_CONTACT_2};

namespace {

// code, then the 7 bitmap rows from the top
struct Glyph {
  uint8_t code;
  uint8_t bitmap[7];
};
// Rows use bits 0 to 6 only: 0x08 sets the middle one, 0x7F the full row.
constexpr Glyph GlyphTable[] = {
    {0xF3, {0x08, 0x1C, 0x2A, 0x08, 0x08, 0x00, 0x00}},  // arrow up: KEY_UP
    {0xF2, {0x08, 0x08, 0x2A, 0x1C, 0x08, 0x00, 0x00}},  // arrow down: KEY_DOWN
    {0xF5, {0x10, 0x20, 0x7F, 0x20, 0x10, 0x00, 0x00}},  // horizontal arrow: KEY_NEXT
    {0xF4, {0x04, 0x02, 0x7F, 0x02, 0x04, 0x00, 0x00}},  // its mirror image: KEY_PREV
    {0xF0, {0x10, 0x38, 0x54, 0x10, 0x1E, 0x00, 0x00}},  // arrow with a turned foot: KEY_ENTER
};
constexpr uint8_t kGlyphSelector = 1;
constexpr int kInfoTerminalType = 4;
constexpr int kInfoKeyboardVariant = 27;
constexpr int32_t kIdleBaudRate = 38400;

void prepare_terminal() {
  set_firmware_switch(1);
  fw_terminal_mode(1);
  for (const Glyph& glyph : GlyphTable) fw_define_glyph(kGlyphSelector, glyph.code, glyph.bitmap);
  fw_display_option(0);
  fw_cursor_visible(0);
  fw_setting(7, 5, 0);
  clear_screen();
}

[[noreturn]] void show_firmware_failure() {
  IntegerText version;
  long_to_text(dos_version_bx(), version);
  show_text(0, 0, 0, version);
  show_text(0, 1, 0, "Wrong");
  show_text(0, 2, 0, "BIOS Version!!");
  show_text(0, 4, 0, "Mail to");
  show_text(0, 5, 0, SupportContact[0]);
  show_text(0, 6, 0, SupportContact[1]);
  show_text(0, 7, 0, "for update");
  fw_beep();
  fw_beep();
  wait_key();
  dos_terminate(0);
}

// Puts back the cursor, display option, terminal mode and firmware switch that prepare_terminal
// changed. The serial line keeps a rate set by CONFIG and otherwise goes to 38400.
[[noreturn]] void shut_down() {
  clear_screen();
  fw_cursor_visible(1);
  fw_display_option(1);
  fw_terminal_mode(0);
  set_firmware_switch(0);
  serial_configure(8, 1, 'N', Settings.BaudRateSet != 0 ? Settings.BaudRate : kIdleBaudRate);
  dos_terminate(0);
}

}  // namespace

// Settings keeps the value as given, but the firmware gets only 0 or 1: a 2 is stored as 2 and
// passed on as 1.
void set_firmware_switch(int16_t value) {
  mark_settings_change();
  Settings.FirmwareSwitch = value;
  fw_setting(0, value != 0 ? 1 : 0, 0);
}

// A version mismatch returns before the info block is read, so EscKeyboard then keeps its earlier
// value.
bool check_firmware() {
  if (dos_version_bx() != ExpectedFirmwareId) return false;
  uint8_t block[kTerminalInfoSize];
  fw_read_info_block(block);
  EscKeyboard = block[kInfoKeyboardVariant] == KEY_F4_RAW ? 1 : 0;
  return block[kInfoTerminalType] == ExpectedTerminalType;
}

void load_macro() {
  const int32_t file = dos_open("MACRO", DosOpen::Read);
  // Without a MACRO file the program already in the image runs.
  if (file == kDosNoFile) return;
  int32_t n = dos_read(file, ProgramImage.program, static_cast<int32_t>(kProgramCapacity));
  if (n < 0) n = 0;
  // The END goes where stored MACRO files expect it: block offset n, ten bytes
  // before the end of what was read (inside the signature for n below 10).
  reinterpret_cast<uint8_t*>(&ProgramImage)[n] = kEndOpcode;
  dos_close(file);
}

void runtime_main() {
  prepare_terminal();
  if (!check_firmware()) show_firmware_failure();
  load_macro();
  clear_screen();
  run_program();
  shut_down();
}
