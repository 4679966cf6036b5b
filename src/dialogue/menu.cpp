// MENU and INKEY: the two commands that answer with a choice in ResultCode.
#include "dialogue/menu.h"

#include "core/handlers.h"
#include "core/interpreter.h"
#include "core/operands.h"
#include "core/screen.h"
#include "core/state.h"
#include "dialogue/hint_row.h"
#include "dialogue/key_list.h"
#include "dialogue/trace_line.h"
#include "platform/firmware.h"

namespace {

constexpr uint8_t kPrevKeyNumber = 8;
constexpr uint8_t kNextKeyNumber = 9;
constexpr uint8_t kEnterKeyNumber = 2;
constexpr uint8_t kF4KeyNumber = 1;

struct Menu {
  uint16_t column;
  uint16_t row;
  const char* items[kMenuCapacity];
  uint8_t count;
};

// Items past the table's capacity are left out; the list is walked no further.
Menu collect_items(uint16_t column, uint16_t row, const char* items) {
  Menu menu{column, row, {}, 0};
  for (const char* item = items; *item != 0 && menu.count < kMenuCapacity;
       item += text_length(item) + 1)
    menu.items[menu.count++] = item;
  return menu;
}

// number counts from 1.
void show_item(const Menu& menu, uint8_t number, uint16_t highlight) {
  text_copy(ScratchText, menu.items[number - 1]);
  show_text(menu.column, menu.row + number - 1, highlight, ScratchText);
}

void show_hints(bool f4_allowed) {
  show_text(kMenuKeyHintColumn, kHintRow, 0, key_name_of(kPrevKeyNumber));
  show_text(kMenuKeyHintColumn + 1, kHintRow, 0, key_name_of(kNextKeyNumber));
  show_text(kMenuKeyHintColumn + 2, kHintRow, 0, key_name_of(kEnterKeyNumber));
  if (f4_allowed) show_text(kF4HintColumn, kHintRow, 0, key_name_of(kF4KeyNumber));
}

}  // namespace

uint8_t menu_select(uint16_t column, uint16_t row, uint8_t default_item, const char* items,
                    const char* options) {
  const Menu menu = collect_items(column, row, items);
  for (uint8_t i = 1; i <= menu.count; ++i) show_item(menu, i, i == default_item ? 1 : 0);
  const bool f4_allowed = options[0] == MENU_ALLOW_F4;
  show_hints(f4_allowed);
  uint8_t current = default_item >= 1 && default_item <= menu.count ? default_item : 1;
  for (;;) {
    const uint8_t key = wait_key();
    // KEY_DEBUG switches the trace and then, taken by no rule below, beeps.
    if (key == KEY_DEBUG) toggle_debug();
    uint8_t next = current;
    if (key >= '1' && key <= '0' + menu.count) next = static_cast<uint8_t>(key - '0');
    else if (key == KEY_PREV && current > 1) next = current - 1;
    else if (key == KEY_NEXT && current < menu.count) next = current + 1;
    else if (key == KEY_ENTER) return static_cast<uint8_t>('0' + current);
    else if (key == KEY_F4 && f4_allowed) return MENU_LEFT_WITH_F4;
    else fw_beep();
    if (next == current) continue;
    show_item(menu, current, 0);
    show_item(menu, next, 1);
    current = next;
  }
}

void handle_menu() {
  const uint16_t column = read_byte();
  const uint16_t row = read_byte();
  const uint8_t default_item = read_byte();
  const char* items = read_literal();
  // Every item is stepped over, those beyond the menu's capacity too.
  for (const char* item = items; *item != 0;) item = read_literal();
  const char* options = read_literal();
  ResultCode = menu_select(column, row, default_item, items, options);
}

// A list that no key can match (empty, or only numbers above 11) keeps INKEY
// polling for ever, one fw_idle a pass.
void handle_inkey() {
  const uint16_t column = read_byte();
  const uint16_t row = read_byte();
  const char* keys = read_literal();
  ScratchText[0] = 0;
  show_text(column, row, 0, ScratchText);  // only places the cursor
  for (;;) {
    const uint8_t key = wait_key_or_scan(WAIT_KEY, ScratchText);
    ResultCode = key;
    const uint8_t number = listed_key_number(keys, key);
    if (number == 0) continue;
    ResultCode = number;
    if (DebugMode == 1) {
      show_result_line("INKEY", number);
      wait_key();
    }
    return;
  }
}
