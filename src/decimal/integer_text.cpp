/*
 * Both directions work on an unsigned 32-bit magnitude and handle the sign apart, so the lowest
 * int32_t needs no special case; the padded form is cut from the plain decimal text.
 */
#include "decimal/integer_text.h"

int32_t text_to_long(const char* text) {
  bool negative = false;
  if (*text == '-') {
    negative = true;
    ++text;
  }
  uint32_t value = 0;  // unsigned, so that the wrap-around is defined
  for (; *text >= '0' && *text <= '9'; ++text) value = value * 10u + static_cast<uint32_t>(*text - '0');
  if (negative) value = 0u - value;
  return static_cast<int32_t>(value);
}

void long_to_text(int32_t value, IntegerText& out) {
  int n = 0;
  uint32_t magnitude = static_cast<uint32_t>(value);
  if (value < 0) {
    out[n++] = '-';
    // For -2147483648 this gives 2147483648, a magnitude that int32_t cannot hold.
    magnitude = 0u - magnitude;
  }
  bool written = false;
  for (uint32_t divisor = 1000000000u; divisor > 0; divisor /= 10) {
    const uint32_t digit = magnitude / divisor;
    magnitude %= divisor;
    if (digit != 0 || written) {
      out[n++] = static_cast<char>('0' + digit);
      written = true;
    }
  }
  if (!written) out[n++] = '0';
  out[n] = 0;
}

void zero_pad_int(int32_t value, uint16_t width, TextBuffer out) {
  IntegerText digits;
  long_to_text(value, digits);
  const int length = static_cast<int>(text_length(digits));
  const int w = width < out.capacity ? width : static_cast<int>(out.capacity) - 1;
  for (int i = w - 1; i >= 0; --i) {
    // Positions are matched from the right end: in width 3, 7 gives 007 and 12345 gives 345.
    const int from = length - w + i;
    out.data[i] = from >= 0 ? digits[from] : '0';
  }
  out.data[w < 0 ? 0 : w] = 0;
}
