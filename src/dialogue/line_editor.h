#pragma once
// The two line editors that INPUT starts on the first typed character. While
// one runs it owns the field's place on the display and the key hint line
// (row 7); it returns EDIT_ACCEPTED for a non-empty entry confirmed with
// KEY_ENTER and EDIT_ABANDONED for KEY_F4. The text buffer holds the initial
// text on entry and the typed text on return.
//
// The entry never outgrows the buffer: the editing area, and with it the
// number of characters that can be typed, is cut to the buffer's capacity
// less the terminator (39 characters for ScratchText), whatever the width.
#include <cstdint>

#include "core/text.h"

constexpr uint8_t EDIT_ACCEPTED = 0;
constexpr uint8_t EDIT_ABANDONED = 255;

// A numeric entry: an optional '-' first (only where int_digits is negative),
// at most |int_digits| digits, then an optional '.' (only where decimals > 0)
// and at most decimals digits.
uint8_t edit_number(uint16_t column, uint16_t row, TextBuffer text, int16_t int_digits,
                    uint16_t decimals);
// Any characters of code 32 and more, at most width of them.
uint8_t edit_text(uint16_t column, uint16_t row, TextBuffer text, uint16_t width);
