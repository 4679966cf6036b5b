// INPUT: one field filled from the keypad, through a line editor, or from
// the scanner; exit keys end it with the field unchanged.
#include "dialogue/input.h"

#include "core/handlers.h"
#include "core/operands.h"
#include "core/program_area.h"
#include "core/screen.h"
#include "core/state.h"
#include "decimal/formats.h"
#include "dialogue/key_list.h"
#include "dialogue/line_editor.h"
#include "dialogue/trace_line.h"
#include "platform/firmware.h"

namespace {

constexpr uint8_t RESULT_SCANNED = 254;
constexpr size_t kEanLength = 13;
constexpr uint8_t kAlphaKeyboardSetting = 5;
constexpr uint8_t kAlphaKeyboardValue = 5;

// A reference that names no field gets this blank field without a type: the
// wait, the exit keys and a scan work as for any field, and what is stored
// goes nowhere. It is cleared at every INPUT.
FieldDef StandInField;

struct InputCommand {
  uint16_t column;
  uint16_t row;
  uint8_t mode;
  FieldDef* field;
  const char* exit_keys;
  bool alpha;
};

InputCommand read_input_command() {
  InputCommand c{};
  c.column = read_byte();
  c.row = read_byte();
  c.mode = read_byte();
  c.field = read_field_ref().def;
  c.exit_keys = read_literal();
  if (c.field == nullptr) {
    StandInField = FieldDef{};
    c.field = &StandInField;
  }
  c.alpha = (c.mode & INPUT_KEYPAD) != 0 && c.field->type == 'A';
  return c;
}

// The width is cut at ScratchText, which composes the blanks.
void blank_field(const InputCommand& c) {
  ScratchText[0] = 0;
  for (uint16_t i = 0; i < c.field->width; ++i) text_append_char(ScratchText, ' ');
  show_text(c.column, c.row, 0, ScratchText);
}

void show_field(const InputCommand& c) {
  const FieldDef& f = *c.field;
  blank_field(c);
  if (f.type == 'N')
    format_number(ScratchText, 0, f.int_digits, f.decimals, f.value);
  else
    text_copy(ScratchText, f.value);
  show_text(c.column, c.row, 0, ScratchText);
}

// InputFlags is computed on the code as far as ScratchText read it.
void store_scan(const InputCommand& c) {
  FieldDef& f = *c.field;
  InputFlags = is_ean13(ScratchText);
  text_copy(f.value, ScratchText);
  blank_field(c);
  if (f.width < kValueSize) f.value[f.width] = 0;
  show_text(c.column, c.row, 0, f.value);
  ResultCode = RESULT_SCANNED;
}

bool is_digit(uint8_t key) { return key >= '0' && key <= '9'; }
bool is_letter(uint8_t key) { return (key >= 'A' && key <= 'Z') || (key >= 'a' && key <= 'z'); }

// Starts the field's editor when key can begin an entry; false when it cannot.
bool start_entry(const InputCommand& c, uint8_t key) {
  const FieldDef& f = *c.field;
  const bool number = f.type == 'N' && (is_digit(key) || (key == '-' && f.int_digits < 0));
  const bool text = f.type == 'A' && (is_digit(key) || is_letter(key));
  if (!number && !text) return false;
  blank_field(c);
  ScratchText[0] = static_cast<char>(key);
  ScratchText[1] = 0;
  ResultCode = number ? edit_number(c.column, c.row, ScratchText, f.int_digits, f.decimals)
                      : edit_text(c.column, c.row, ScratchText, f.width);
  InputFlags = is_ean13(ScratchText);
  return true;
}

void end_on_exit_key(const InputCommand& c, uint8_t number) {
  ResultCode = number;
  if (DebugMode == 1) {
    show_result_line("INPUT", number);
    wait_key();
  }
  if (c.alpha) set_alpha_keyboard(0);
}

void finish_input(const InputCommand& c) {
  if (ResultCode == EDIT_ACCEPTED) text_copy(c.field->value, ScratchText);
  if (ResultCode == EDIT_ABANDONED) show_field(c);
  if (c.alpha) set_alpha_keyboard(0);
  if (DebugMode == 1) {
    show_result_line("INPUT", ResultCode);
    show_text(0, 1, 0, c.field->value);
    wait_key();
  }
}

}  // namespace

uint8_t is_ean13(const char* text) {
  size_t length = 0;
  while (length <= kEanLength && text[length] != 0) ++length;
  if (length != kEanLength) return 0;
  uint32_t sum = 0;
  for (size_t i = 0; i < kEanLength - 1; ++i)
    if (is_digit(static_cast<uint8_t>(text[i]))) sum += (i % 2 == 0 ? 1 : 3) * (text[i] - '0');
  return text[kEanLength - 1] == static_cast<char>('0' + (10000 - sum) % 10) ? 1 : 0;
}

void set_alpha_keyboard(uint8_t on) {
  fw_setting(kAlphaKeyboardSetting, kAlphaKeyboardValue, on != 0 ? 1 : 0);
}

// A mode without keypad and scanner and an empty exit-key list leave nothing
// to end the wait; it goes on polling, as an INKEY whose keys never come.
void handle_input() {
  const InputCommand c = read_input_command();
  BarcodeType = 0;
  InputFlags = 0;
  if (c.alpha && Settings.AlphaKeyboard != 0) set_alpha_keyboard(1);
  if (DebugMode == 1) {
    clear_screen();
    show_text(0, 0, 0, "INPUT");
  }
  static_assert(INPUT_KEYPAD == WAIT_KEY && INPUT_SCANNER == WAIT_SCAN, "the mode byte is a wait mode");
  uint16_t wait_mode = c.mode & (WAIT_KEY | WAIT_SCAN);
  if (c.exit_keys[0] != 0) wait_mode |= WAIT_KEY;
  for (;;) {
    show_field(c);
    const uint8_t key = wait_key_or_scan(wait_mode, ScratchText);
    ResultCode = key;
    if (key == 0) {
      store_scan(c);
      break;
    }
    const uint8_t exit_key = listed_key_number(c.exit_keys, key);
    if (exit_key != 0) return end_on_exit_key(c, exit_key);
    if ((c.mode & INPUT_KEYPAD) != 0 && start_entry(c, key)) break;
    fw_beep();
  }
  finish_input(c);
}
