/*
 * Numbers are converted in a local IntegerText and then appended; show_result_line overwrites
 * ScratchText, so INKEY with result 3 reads "INKEY 3".
 */
#include "dialogue/trace_line.h"

#include "core/screen.h"
#include "core/state.h"
#include "decimal/integer_text.h"

void append_number(TextBuffer out, int32_t value) {
  IntegerText digits;
  long_to_text(value, digits);
  text_append(out, digits);
}

void show_result_line(const char* word, uint8_t result) {
  text_copy(ScratchText, word);
  text_append_char(ScratchText, ' ');
  append_number(ScratchText, result);
  clear_screen();
  show_text(0, 0, 0, ScratchText);
}
