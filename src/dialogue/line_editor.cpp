/*
 * Turns key presses into text, kept in the caller's buffer and on the display at the same time.
 * Both editors follow one pattern: open_editor draws the area, the hints and the initial text, a
 * loop maps each key to a change of the entry or a beep, and close_editor hides the cursor and
 * blanks the hints. The helpers that add or remove a character check nothing themselves, so the
 * loops must test for room or a non-empty entry first. An abandoned entry stays in the buffer; the
 * result code alone tells the caller whether to use it.
 */
#include "dialogue/line_editor.h"

#include "core/interpreter.h"
#include "core/screen.h"
#include "dialogue/hint_row.h"
#include "platform/firmware.h"

namespace {

constexpr uint8_t kEnterKeyNumber = 2;
constexpr uint8_t kF4KeyNumber = 1;
constexpr int kNoPoint = -1;

struct Editor {
  uint16_t column;
  uint16_t row;
  TextBuffer text;
  uint16_t limit;  // characters the area holds
  uint16_t n;      // characters typed; the cursor stands behind them
};

// The cursor goes where show_text would put a character of that column.
void place_cursor(uint16_t column, uint16_t row) {
  // Columns wrap after 16 cells: column 18 of row 2 becomes column 2 of row 3.
  fw_set_cursor(static_cast<uint8_t>(column % 16), static_cast<uint8_t>(row % 8 + column / 16));
}

void blank(uint16_t column, uint16_t row, uint16_t count) {
  for (uint16_t i = 0; i < count; ++i) show_text(column + i, row, 0, " ");
}

uint16_t fit_to_buffer(uint32_t width, const TextBuffer& text) {
  // One byte is kept for the terminator; the test stops a capacity of 0 from wrapping round to a
  // huge room.
  const uint32_t room = text.capacity > 0 ? text.capacity - 1 : 0;
  return static_cast<uint16_t>(width < room ? width : room);
}

// Draws the area and the hints, then shows the initial text cut to keep.
Editor open_editor(uint16_t column, uint16_t row, TextBuffer text, uint32_t width, uint32_t keep) {
  Editor e{column, row, text, fit_to_buffer(width, text), 0};
  blank(column, row, e.limit);
  blank(0, kHintRow, kEditorHintColumns);
  show_text(kEditorEnterHintColumn, kHintRow, 0, key_name_of(kEnterKeyNumber));
  show_text(kF4HintColumn, kHintRow, 0, key_name_of(kF4KeyNumber));
  place_cursor(column, row);
  fw_cursor_visible(1);
  const uint32_t cut = keep < e.limit ? keep : e.limit;
  while (e.n < cut && text.data[e.n] != 0) ++e.n;
  text.data[e.n] = 0;
  if (e.n > 0) show_text(column, row, 0, text.data);
  return e;
}

bool has_room(const Editor& e) { return e.n < e.limit; }

// Needs has_room: n below limit leaves space for the character at n and the terminator at n + 1.
void append(Editor& e, char c) {
  const char one[2] = {c, 0};
  e.text.data[e.n] = c;
  e.text.data[e.n + 1] = 0;
  show_text(e.column + e.n, e.row, 0, one);
  ++e.n;
}

void remove_last(Editor& e) {
  --e.n;
  e.text.data[e.n] = 0;
  show_text(e.column + e.n, e.row, 0, " ");
  // Drawing the blank comes first; the cursor then goes back to the emptied cell, where the next
  // character will stand.
  place_cursor(e.column + e.n, e.row);
}

void clear_entry(Editor& e) {
  // Blanks as many cells as were typed, so n may be reset only afterwards.
  blank(e.column, e.row, e.n);
  e.text.data[0] = 0;
  e.n = 0;
  place_cursor(e.column, e.row);
}

uint8_t close_editor(uint8_t result) {
  fw_cursor_visible(0);
  blank(0, kHintRow, kEditorHintColumns);
  return result;
}

bool is_digit(uint8_t key) { return key >= '0' && key <= '9'; }

}  // namespace

uint8_t edit_number(uint16_t column, uint16_t row, TextBuffer text, int16_t int_digits,
                    uint16_t decimals) {
  const uint32_t m = int_digits < 0 ? -int_digits : int_digits;
  // int_digits -3 with 2 decimals gives 3 + 2 + 1 + 1 = 7 cells, enough for "-999.99".
  const uint32_t width = m + decimals + (int_digits < 0 ? 1 : 0) + (decimals > 0 ? 1 : 0);
  Editor e = open_editor(column, row, text, width, m);
  int point = kNoPoint;  // an initial text's point is typed, not recorded
  for (;;) {
    const uint8_t key = wait_key();
    // KEY_DEBUG switches the trace and then, taken by no rule below, beeps.
    if (key == KEY_DEBUG) toggle_debug();
    if (key == KEY_F4) return close_editor(EDIT_ABANDONED);
    const bool signed_text = e.n > 0 && text.data[0] == '-';
    // Before the point a sign does not count as a digit. Behind it, n - point is the number of
    // decimals once this key is added: with 2 decimals, "12.3" has n 4 and point 2, so 2 <= 2
    // takes one more digit and "12.34" takes none.
    const bool digit_fits = point == kNoPoint ? e.n < m + (signed_text ? 1 : 0)
                                              : e.n - point <= static_cast<int>(decimals);
    if (is_digit(key) && digit_fits && has_room(e)) {
      append(e, static_cast<char>(key));
    } else if (key == KEY_CLR && e.n > 0) {
      // Deleting the point allows a new one; this compares with n before remove_last lowers it.
      if (point == e.n - 1) point = kNoPoint;
      remove_last(e);
    } else if (key == KEY_F1) {
      clear_entry(e);
      point = kNoPoint;
    } else if (key == '.' && e.n > 0 && decimals > 0 && point == kNoPoint && has_room(e)) {
      point = e.n;
      append(e, '.');
    } else if (key == '-' && e.n == 0 && int_digits < 0 && has_room(e)) {
      append(e, '-');
    } else if (key == KEY_ENTER && e.n > 0) {
      return close_editor(EDIT_ACCEPTED);
    } else {
      fw_beep();
    }
  }
}

uint8_t edit_text(uint16_t column, uint16_t row, TextBuffer text, uint16_t width) {
  Editor e = open_editor(column, row, text, width, width);
  for (;;) {
    const uint8_t key = wait_key();
    // KEY_DEBUG switches the trace and is then typed like any code of 32 and more.
    if (key == KEY_DEBUG) toggle_debug();
    if (key == KEY_F4) return close_editor(EDIT_ABANDONED);
    if (key == KEY_CLR && e.n > 0) {
      remove_last(e);
    } else if (key == KEY_F1) {
      clear_entry(e);
    } else if (key == KEY_ENTER && e.n > 0) {
      return close_editor(EDIT_ACCEPTED);
    } else if (key >= 32 && has_room(e)) {
      append(e, static_cast<char>(key));
    } else {
      fw_beep();
    }
  }
}
