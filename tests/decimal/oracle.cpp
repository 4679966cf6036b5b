/*
 * Computes exact decimal arithmetic on 256-bit integers and writes results in an 18-digit text
 * form. A Wide holds eight 32-bit limbs, lowest first, and an Exact adds a scale and a sign to it.
 * Sums, products and quotients stay unrounded Exact values until result_text rounds or saturates
 * them once, at the very end. Plain shift, carry and borrow loops do the work, and a sum, product
 * or difference that leaves the range throws std::logic_error instead of wrapping.
 */
#include "decimal/oracle.h"

#include <stdexcept>

namespace oracle {

namespace {

constexpr int LIMBS = 8;

int bit_length(const Wide& a) {
  for (int i = LIMBS - 1; i >= 0; --i) {
    // __builtin_clz is undefined for 0, so only a nonzero limb may reach it.
    if (a.limb[i] != 0) return i * 32 + 32 - __builtin_clz(a.limb[i]);
  }
  return 0;
}

bool bit(const Wide& a, int index) { return (a.limb[index / 32] >> (index % 32)) & 1; }

// A bit shifted out of the top limb is lost without an error, so the value has to be below 2^255.
Wide shifted_left_one(const Wide& a) {
  Wide r;
  uint32_t carry = 0;
  for (int i = 0; i < LIMBS; ++i) {
    r.limb[i] = (a.limb[i] << 1) | carry;
    carry = a.limb[i] >> 31;
  }
  return r;
}

Wide shifted_right_one(const Wide& a) {
  Wide r;
  for (int i = 0; i < LIMBS; ++i) {
    r.limb[i] = (a.limb[i] >> 1) | (i + 1 < LIMBS ? a.limb[i + 1] << 31 : 0);
  }
  return r;
}

// a / divisor in place for a divisor that fits 32 bits; returns the remainder.
uint32_t divide_small(Wide& a, uint32_t divisor) {
  uint64_t rest = 0;
  for (int i = LIMBS - 1; i >= 0; --i) {
    // rest is below divisor, so value / divisor always fits back into 32 bits.
    const uint64_t value = (rest << 32) | a.limb[i];
    a.limb[i] = static_cast<uint32_t>(value / divisor);
    rest = value % divisor;
  }
  return static_cast<uint32_t>(rest);
}

// floor(a / 10^exponent) by short divisions.
Wide drop_decimal_digits(Wide a, int exponent) {
  // 10^9 is the largest power of ten that fits a limb. Dropping 20 digits divides by 10^9 twice
  // and then by 100, and chained floor divisions give the same floor as a single one.
  for (; exponent >= 9; exponent -= 9) divide_small(a, 1000000000u);
  uint32_t rest = 1;
  for (int i = 0; i < exponent; ++i) rest *= 10;
  if (rest > 1) divide_small(a, rest);
  return a;
}

// The saturated result for values too large for 18 integer digits.
std::string nines(bool negative) { return std::string(negative ? "-" : "") + std::string(18, '9') + "."; }

}  // namespace

// Sets just the two low limbs and relies on a default Wide being zero.
Wide wide(uint64_t value) {
  Wide w;
  w.limb[0] = static_cast<uint32_t>(value);
  w.limb[1] = static_cast<uint32_t>(value >> 32);
  return w;
}

bool is_zero(const Wide& a) { return bit_length(a) == 0; }

int compare(const Wide& a, const Wide& b) {
  for (int i = LIMBS - 1; i >= 0; --i) {
    if (a.limb[i] != b.limb[i]) return a.limb[i] < b.limb[i] ? -1 : 1;
  }
  return 0;
}

Wide add(const Wide& a, const Wide& b) {
  Wide r;
  uint64_t carry = 0;
  for (int i = 0; i < LIMBS; ++i) {
    const uint64_t value = uint64_t{a.limb[i]} + b.limb[i] + carry;
    r.limb[i] = static_cast<uint32_t>(value);
    carry = value >> 32;
  }
  if (carry != 0) throw std::logic_error("oracle sum beyond 256 bits");
  return r;
}

// Needs a >= b; callers compare first and swap or skip.
Wide subtract(const Wide& a, const Wide& b) {
  Wide r;
  int64_t borrow = 0;
  for (int i = 0; i < LIMBS; ++i) {
    int64_t value = int64_t{a.limb[i]} - b.limb[i] - borrow;
    borrow = value < 0 ? 1 : 0;
    if (value < 0) value += int64_t{1} << 32;
    r.limb[i] = static_cast<uint32_t>(value);
  }
  if (borrow != 0) throw std::logic_error("oracle difference below zero");
  return r;
}

// Schoolbook multiplication into double width, so overflow can be detected afterwards. The largest
// step, (2^32-1)^2 plus a cell and a carry of 2^32-1 each, is exactly 2^64-1 and still fits value.
Wide multiply(const Wide& a, const Wide& b) {
  std::array<uint64_t, 2 * LIMBS> cells{};
  const int used = (bit_length(b) + 31) / 32;
  for (int i = 0; i < LIMBS; ++i) {
    if (a.limb[i] == 0) continue;
    uint64_t carry = 0;
    for (int j = 0; j < used; ++j) {
      const uint64_t value = uint64_t{a.limb[i]} * b.limb[j] + cells[i + j] + carry;
      cells[i + j] = value & 0xFFFFFFFFu;
      carry = value >> 32;
    }
    cells[i + used] += carry;
  }
  Wide r;
  for (int i = 0; i < LIMBS; ++i) r.limb[i] = static_cast<uint32_t>(cells[i]);
  for (int i = LIMBS; i < 2 * LIMBS; ++i) {
    if (cells[i] != 0) throw std::logic_error("oracle product beyond 256 bits");
  }
  return r;
}

Wide multiply_small(const Wide& a, uint32_t factor) {
  Wide r;
  uint64_t carry = 0;
  for (int i = 0; i < LIMBS; ++i) {
    const uint64_t value = uint64_t{a.limb[i]} * factor + carry;
    r.limb[i] = static_cast<uint32_t>(value);
    carry = value >> 32;
  }
  if (carry != 0) throw std::logic_error("oracle product beyond 256 bits");
  return r;
}

// Binary long division from the top bit down. Both outputs are cleared before a is read, so
// neither may be the same object as a or b.
void divide(const Wide& a, const Wide& b, Wide& quotient, Wide& remainder) {
  if (is_zero(b)) throw std::logic_error("oracle division by zero");
  quotient = Wide{};
  remainder = Wide{};
  // The limit is 64 bits exclusive because rest is doubled before the comparison: with a divisor
  // below 2^63, rest * 2 + 1 cannot overflow.
  if (bit_length(b) < 64) {
    // The same shift and subtract with a remainder that fits one word.
    const uint64_t divisor = (uint64_t{b.limb[1]} << 32) | b.limb[0];
    uint64_t rest = 0;
    for (int i = bit_length(a) - 1; i >= 0; --i) {
      rest = (rest << 1) | (bit(a, i) ? 1 : 0);
      if (rest >= divisor) {
        rest -= divisor;
        quotient.limb[i / 32] |= uint32_t{1} << (i % 32);
      }
    }
    remainder = wide(rest);
    return;
  }
  for (int i = bit_length(a) - 1; i >= 0; --i) {
    remainder = shifted_left_one(remainder);
    remainder.limb[0] |= bit(a, i) ? 1 : 0;
    if (compare(remainder, b) >= 0) {
      remainder = subtract(remainder, b);
      quotient.limb[i / 32] |= uint32_t{1} << (i % 32);
    }
  }
}

// Valid for exponents 0 to 76. at() throws for others, also for a negative one, which turns into a
// huge index.
Wide power_of_ten(int exponent) {
  static const std::array<Wide, 77> powers = [] {  // built once by repeated multiplication
    std::array<Wide, 77> table;
    table[0] = wide(1);
    for (size_t i = 1; i < table.size(); ++i) table[i] = multiply_small(table[i - 1], 10);
    return table;
  }();
  return powers.at(static_cast<size_t>(exponent));
}

int decimal_digits(const Wide& a) {
  // 2^(bits-1) <= a has at least floor((bits - 1) * log10 2) + 1 digits.
  const int bits = bit_length(a);
  // This start value never exceeds the true count, and the loop then counts up. For 1000, with 10
  // bits, it is 9 * 30103 / 100000 + 1 = 3, and the comparison with 10^3 raises it to 4.
  int digits = bits == 0 ? 1 : (bits - 1) * 30103 / 100000 + 1;
  while (digits < 77 && compare(a, power_of_ten(digits)) >= 0) ++digits;
  return digits;
}

std::string decimal_text(const Wide& a) {
  char text[80];
  char* p = text + sizeof text;
  Wide rest = a;
  // The body runs at least once, so zero also produces a digit. Chunks are written with all nine
  // digits, as inner zeros matter; surplus leading ones are skipped afterwards.
  do {
    uint32_t chunk = divide_small(rest, 1000000000u);
    for (int i = 0; i < 9; ++i, chunk /= 10) *--p = static_cast<char>('0' + chunk % 10);
  } while (!is_zero(rest));
  while (p < text + sizeof text - 1 && *p == '0') ++p;
  return std::string(p, text + sizeof text);
}

// Expects digits only, as no character is checked; an empty string gives zero.
Wide from_digits(const std::string& digits) {
  Wide value;
  for (char c : digits) value = add(multiply_small(value, 10), wide(static_cast<uint64_t>(c - '0')));
  return value;
}

// Removes fraction zeros, so 1250 at scale 3 becomes 125 at scale 2. A zero also loses its sign
// and scale, which gives equal values with nonnegative scales the same form.
Exact normalised(Exact value) {
  while (value.scale > 0) {
    // The division works in place, so it runs on a copy that is thrown away when a remainder shows
    // a nonzero digit.
    Wide rest = value.magnitude;
    if (divide_small(rest, 10) != 0) break;
    value.magnitude = rest;
    --value.scale;
  }
  if (is_zero(value.magnitude)) value = Exact{};
  return value;
}

// Brings both magnitudes to the larger scale first: 1.5 + 2.25 becomes 150 + 225 = 375 at scale 2.
// With opposite signs the smaller is taken from the larger, whose sign wins.
Exact sum(const Exact& a, const Exact& b) {
  const int scale = a.scale > b.scale ? a.scale : b.scale;
  const Wide x = multiply(a.magnitude, power_of_ten(scale - a.scale));
  const Wide y = multiply(b.magnitude, power_of_ten(scale - b.scale));
  Exact r;
  r.scale = scale;
  if (a.negative == b.negative) {
    r.magnitude = add(x, y);
    r.negative = a.negative;
  } else if (compare(x, y) >= 0) {
    r.magnitude = subtract(x, y);
    r.negative = a.negative;
  } else {
    r.magnitude = subtract(y, x);
    r.negative = b.negative;
  }
  return r;
}

Exact negated(Exact value) {
  value.negative = !value.negative;
  return value;
}

Exact product(const Exact& a, const Exact& b) {
  return Exact{multiply(a.magnitude, b.magnitude), a.scale + b.scale, a.negative != b.negative};
}

// Extends the dividend to 36 digits, divides and discards the remainder. For 2 / 3 the extension
// is 35, which gives 35 sixes at scale 35. A dividend of more than 36 digits makes the extension
// negative, and power_of_ten throws.
Exact extended_quotient(const Exact& a, const Exact& b) {
  const int extension = 36 - decimal_digits(a.magnitude);
  Wide quotient;
  Wide remainder;
  divide(multiply(a.magnitude, power_of_ten(extension)), b.magnitude, quotient, remainder);
  return Exact{quotient, extension + a.scale - b.scale, a.negative != b.negative};
}

std::string result_text(const Exact& exact) {
  Exact value = exact;
  if (value.scale < 0) {
    // A nonzero value with more than 38 appended zeros is beyond 18 integer digits anyway, so the
    // multiplication can be skipped.
    if (-value.scale > 38) return is_zero(value.magnitude) ? "0." : nines(value.negative);
    value.magnitude = multiply(value.magnitude, power_of_ten(-value.scale));
    value.scale = 0;
  }
  if (is_zero(value.magnitude)) return "0.";
  const int digits = decimal_digits(value.magnitude);
  const int integer_digits = digits > value.scale ? digits - value.scale : 0;
  if (integer_digits > 18) return nines(value.negative);
  // The integer part takes its places first: 23 digits at scale 9 have 14 integer digits, keep
  // four decimals and drop five.
  int fraction_digits = 18 - integer_digits;
  if (fraction_digits > value.scale) fraction_digits = value.scale;
  // Nearest value with fraction_digits decimals, halves up: floor((2M + P) / 2P), P = 10^dropped.
  const int dropped = value.scale - fraction_digits;
  Wide rounded = value.magnitude;
  if (dropped > 0) {
    if (dropped > 70) return "0.";
    // With 125 and one digit to drop this is 250 + 10; half of it is 130, and dropping a digit
    // gives 13.
    const Wide doubled = add(shifted_left_one(value.magnitude), power_of_ten(dropped));
    rounded = drop_decimal_digits(shifted_right_one(doubled), dropped);
  }
  if (is_zero(rounded)) return "0.";
  // Rounding can carry into a 19th integer digit, as 999999999999999999.9 does, which the earlier
  // check cannot see.
  if (compare(rounded, power_of_ten(18 + fraction_digits)) >= 0) return nines(value.negative);
  const std::string shown = decimal_text(rounded);
  const int length = static_cast<int>(shown.size());
  // Counted again from the rounded digits, because a carry may have made them one longer.
  const int integer = length > fraction_digits ? length - fraction_digits : 0;
  int end = length;
  while (end > integer && shown[static_cast<size_t>(end - 1)] == '0') --end;
  char text[48];
  int n = 0;
  if (value.negative) text[n++] = '-';
  for (int i = 0; i < integer; ++i) text[n++] = shown[static_cast<size_t>(i)];
  text[n++] = '.';
  // Restores zeros between the point and the first digit: "5" with two fraction digits becomes
  // ".05".
  for (int i = length; i < fraction_digits; ++i) text[n++] = '0';
  for (int i = integer; i < end; ++i) text[n++] = shown[static_cast<size_t>(i)];
  return std::string(text, static_cast<size_t>(n));
}

}  // namespace oracle
