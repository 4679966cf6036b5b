#pragma once
// Numeric field formats: fitting a text to a field width, the display and
// record form of a numeric field, and the plain number read back from it.
// Plain functions of their arguments; the output is never the input buffer
// and is cut quietly to its capacity.
#include <cstdint>

#include "core/text.h"

// Bits of a field's format byte.
constexpr uint8_t FORMAT_PAD = 0x01;         // pad to the field width
constexpr uint8_t FORMAT_LEFT = 0x02;        // with FORMAT_PAD: fill after the text
constexpr uint8_t FORMAT_ZERO_FILL = 0x04;   // with FORMAT_PAD, right-justified: fill with "0"
constexpr uint8_t FORMAT_COMMA = 0x08;       // decimal separator ","
constexpr uint8_t FORMAT_SIGN_AFTER = 0x10;  // a signed field's sign follows the number
constexpr uint8_t FORMAT_NO_POINT = 0x20;    // no decimal separator; the position gives the point
// A format byte from this value up makes the number formats leave their output untouched.
constexpr uint8_t FORMAT_INVALID = 0x40;

// Cuts or pads in to width characters by FORMAT_PAD, FORMAT_LEFT and FORMAT_ZERO_FILL.
void justify_text(TextBuffer out, uint8_t flags, uint16_t width, const char* in);

// Reads a numeric field's text (sign and point by the format, position
// int_digits; negative int_digits: signed field) into a plain number text,
// the fraction cut to decimals digits.
void canonical_number(TextBuffer out, uint8_t format, int16_t int_digits, uint16_t decimals,
                      const char* in);

// Writes a number text in the form of a numeric field: sign position, fill,
// separator, decimals rounded half up, all nines when it does not fit.
void format_number(TextBuffer out, uint8_t format, int16_t int_digits, uint16_t decimals,
                   const char* in);
