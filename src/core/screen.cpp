/*
 * Places the firmware cursor and writes text through the console, and turns key presses and scans
 * into the codes the commands work with. show_number ends in show_text, and both wait functions
 * pass their key through map_raw_f4, so callers see KEY_F4 on either keyboard. wait_key_or_scan
 * switches the scanner on for its wait and off again, and leaves the type of the scan in the
 * shared BarcodeType.
 */
#include "core/screen.h"

#include "core/state.h"
#include "decimal/integer_text.h"
#include "platform/dos.h"
#include "platform/firmware.h"

// KeyNumber | key code | label (glyphs 0xF0 and 0xF2 to 0xF5 are defined at start-up)
const uint8_t KeyCodeTable[kKeyNumberCount] = {
    0x00,       // 0: ends a key list, matches no key
    KEY_F4,     // 1
    KEY_ENTER,  // 2
    KEY_CLR,    // 3
    KEY_F1,     // 4
    KEY_F2,     // 5
    KEY_F3,     // 6
    KEY_F4,     // 7
    KEY_PREV,   // 8
    KEY_NEXT,   // 9
    KEY_UP,     // 10
    KEY_DOWN,   // 11
};
// Shares its index with KeyCodeTable, so the two must be changed together.
const char* const KeyNameTable[kKeyNumberCount] = {
    "", " F4", "\xF0", "CLR", " F1", " F2", " F3", " F4", "\xF4", "\xF5", "\xF3", "\xF2",
};

// Scanner symbology code -> BarcodeType; 0x80 is any symbology without a type of its own.
const uint8_t SymbologyMap[kSymbologyCount] = {
    0x80, 0x81, 0x82, 0x83, 0x80, 0x85, 0x86, 0x87,  //  0 to  7
    0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80,  //  8 to 15
    0x80, 0x88, 0x89, 0x8A, 0x8B, 0x80, 0x80, 0x80,  // 16 to 23
    0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80,  // 24 to 31
    0x80,                                            // 32
};

namespace {
// The literal is split because "\x1B7" would be read as one longer hex escape. Each sequence is 4
// bytes without its NUL, the length show_text passes.
constexpr char kHighlightOn[] = "\x1B" "7r[";
constexpr char kHighlightOff[] = "\x1B" "0r[";

uint8_t map_raw_f4(uint8_t key) { return key == KEY_F4_RAW ? KEY_F4 : key; }

void set_scanner(uint8_t on) {
  fw_scanner_enable(on);
  fw_setting(11, 0, 0);
  fw_setting(12, 1, 0);
}
}  // namespace

uint8_t key_code_of(uint8_t key_number) {
  return key_number < kKeyNumberCount ? KeyCodeTable[key_number] : 0;
}

const char* key_name_of(uint8_t key_number) {
  return key_number < kKeyNumberCount ? KeyNameTable[key_number] : "";
}

uint8_t barcode_type_of(uint8_t symbology) {
  return symbology < kSymbologyCount ? SymbologyMap[symbology] : 0x80;
}

void clear_screen() {
  fw_clear_screen();
  fw_set_cursor(0, 0);
}

void show_text(uint16_t column, uint16_t row, uint16_t highlight, const char* text) {
  // Only a text that is exactly " F4", as in KeyNameTable, is relabelled.
  if (EscKeyboard == 1 && text_equal(text, " F4")) text = "ESC";
  // Column 20 in row 2 becomes cursor column 4 in row 3.
  fw_set_cursor(static_cast<uint8_t>(column % 16), static_cast<uint8_t>(row % 8 + column / 16));
  if (highlight == 1) dos_write_console(kHighlightOn, 4);
  dos_write_console(text, text_length(text));
  if (highlight == 1) dos_write_console(kHighlightOff, 4);
}

void show_number(uint16_t column, uint16_t row, int32_t value) {
  IntegerText digits;
  long_to_text(value, digits);
  show_text(column, row, 0, digits);
}

uint8_t wait_key() {
  while (!dos_key_available()) fw_idle();
  return map_raw_f4(dos_read_key());
}

uint8_t wait_key_or_scan(uint16_t mode, TextBuffer buffer) {
  bool scanned = false;
  uint8_t key = 0;
  fw_cursor_visible(1);
  if (mode & WAIT_SCAN) set_scanner(1);
  // mode must hold WAIT_KEY or WAIT_SCAN, as nothing else can end this loop.
  while (!scanned && key == 0) {
    fw_idle();
    if ((mode & WAIT_KEY) && dos_key_available()) key = dos_read_key();
    if (mode & WAIT_SCAN) {
      uint8_t symbology = 0;
      if (fw_scanner_read(buffer.data, buffer.capacity, &symbology) == 0) {
        scanned = true;
        // Symbology 17, for example, is stored as 0x88.
        BarcodeType = barcode_type_of(symbology);
      } else {
        BarcodeType = 0;
      }
    }
  }
  if (mode & WAIT_SCAN) set_scanner(0);
  fw_cursor_visible(0);
  return map_raw_f4(key);
}
