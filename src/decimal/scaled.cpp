#include "decimal/scaled.h"

#include <cstring>

#include "decimal/operands.h"

namespace {

int digit_count(uint128 value) {
  const uint64_t high = static_cast<uint64_t>(value >> 64);
  const int bits = high != 0 ? 128 - __builtin_clzll(high)
                             : 64 - __builtin_clzll(static_cast<uint64_t>(value) | 1);
  const int estimate = (bits * 1233) >> 12;  // floor(bits * log10 2), one below or exact
  return estimate + (value >= ten_to(estimate) ? 1 : 0);
}

// value / 10^exponent rounded half up on the first dropped digit (exponent 1 to 38).
uint128 drop_digits(uint128 value, int exponent) {
  const uint128 unit = ten_to(exponent);
  uint128 quotient;
  uint128 rest;
  if ((value >> 64) == 0 && (unit >> 64) == 0) {
    const uint64_t v = static_cast<uint64_t>(value);
    const uint64_t u = static_cast<uint64_t>(unit);
    quotient = v / u;
    rest = v - quotient * u;
  } else {
    quotient = value / unit;
    rest = value - quotient * unit;
  }
  return rest >= unit / 2 ? quotient + 1 : quotient;
}

// Copies a text of known length, cut to the buffer.
void write_text(TextBuffer out, const char* text, size_t length) {
  if (out.capacity == 0) return;  // no room even for the terminator: left alone
  if (length >= out.capacity) length = out.capacity - 1;
  std::memcpy(out.data, text, length);
  out.data[length] = 0;
}

void write_text(TextBuffer out, const char* text) { write_text(out, text, std::strlen(text)); }

void write_nines(TextBuffer out, bool negative) {
  write_text(out, negative ? "-999999999999999999." : "999999999999999999.");
}

// Writes value * 10^-scale, value below 10^18, scale 0 to 18.
void write_digits(TextBuffer out, uint64_t value, int scale, bool negative) {
  while (scale > 0 && value % 10 == 0) {
    value /= 10;
    --scale;
  }
  char text[DECIMAL_RESULT_CAPACITY + 2];
  char* p = text + sizeof text;
  *--p = 0;
  for (int i = 0; i < scale; ++i, value /= 10) *--p = static_cast<char>('0' + value % 10);
  *--p = '.';
  for (; value != 0; value /= 10) *--p = static_cast<char>('0' + value % 10);
  if (negative) *--p = '-';
  write_text(out, p, static_cast<size_t>(text + sizeof text - 1 - p));
}

}  // namespace

void finish_scaled(TextBuffer out, uint128 magnitude, int scale, bool negative) {
  if (magnitude == 0) return write_text(out, "0.");
  int count = digit_count(magnitude);
  if (count - scale > DECIMAL_DIGITS) return write_nines(out, negative);
  if (count > DECIMAL_DIGITS || scale > DECIMAL_DIGITS) {
    int dropped = 0;
    if (scale > DECIMAL_DIGITS) {
      dropped = scale - DECIMAL_DIGITS;
      count -= dropped;
      scale = DECIMAL_DIGITS;
    }
    if (count > DECIMAL_DIGITS) {
      dropped += count - DECIMAL_DIGITS;
      scale -= count - DECIMAL_DIGITS;
    }
    // Dropping more digits than there are leaves zero, and nothing to round.
    magnitude = dropped >= POWERS_OF_TEN_COUNT ? 0 : drop_digits(magnitude, dropped);
    if (magnitude == 0) return write_text(out, "0.");
    // A carry out of the first digit may reach 10^18 and overflow.
    if (magnitude >= ten_to(DECIMAL_DIGITS + scale)) return write_nines(out, negative);
  }
  write_digits(out, static_cast<uint64_t>(magnitude), scale, negative);
}
