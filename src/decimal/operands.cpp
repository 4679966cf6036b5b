#include "decimal/operands.h"

#include <cstring>

#include "decimal/scaled.h"

namespace {

void set_zero(DecimalOperand& operand) {
  operand.sign = 1;
  operand.digits[0] = '0';
  operand.digits[1] = 0;
  operand.length = 1;
  operand.integer_count = 1;
  operand.scale = 0;
  operand.magnitude = 0;
}

bool is_digit(char c) { return static_cast<unsigned>(static_cast<unsigned char>(c)) - '0' < 10u; }

// Digits are taken in one pass into the digit string and the whole number;
// the 19th digit refuses the text, as it would at any later character.
struct DigitCollector {
  char* out;
  char* const limit;
  uint64_t value = 0;

  // Takes the digits at p; nullptr when there are too many.
  const char* take(const char* p) {
    for (; is_digit(*p); ++p) {
      if (out == limit) return nullptr;
      *out++ = *p;
      value = value * 10 + static_cast<uint64_t>(*p - '0');
    }
    return p;
  }
};

}  // namespace

int parse_decimal(DecimalOperand& operand, const char* text) {
  const char* p = text;
  const bool negative = *p == '-';
  if (*p == '-' || *p == '+') ++p;
  // Leading zeros of the integer part count for nothing.
  while (*p == '0') ++p;
  DigitCollector digits{operand.digits, operand.digits + DECIMAL_DIGITS};
  p = digits.take(p);
  if (p == nullptr) return 0;
  const auto integer_count = static_cast<int16_t>(digits.out - operand.digits);
  if (*p == '.') p = digits.take(p + 1);
  if (p == nullptr || *p != 0) return 0;
  // Trailing fraction zeros go; integer zeros stay.
  char* const fraction = operand.digits + integer_count;
  while (digits.out > fraction && digits.out[-1] == '0') {
    --digits.out;
    digits.value /= 10;
  }
  const auto scale = static_cast<int16_t>(digits.out - fraction);
  // Below 1, the fraction's leading zeros are counted by the scale alone.
  if (integer_count == 0) {
    const char* first = fraction;
    while (first < digits.out && *first == '0') ++first;
    if (first == digits.out) {
      set_zero(operand);
      return 1;
    }
    std::memmove(operand.digits, first, static_cast<size_t>(digits.out - first));
    digits.out -= first - fraction;
  }
  *digits.out = 0;
  operand.length = static_cast<int16_t>(digits.out - operand.digits);
  operand.sign = negative ? -1 : 1;
  operand.integer_count = integer_count;
  operand.scale = scale;
  operand.magnitude = digits.value;
  return 1;
}

int16_t compare_decimal(const char* a, const char* b) {
  DecimalOperand x;
  DecimalOperand y;
  if (!parse_decimal(x, a) || !parse_decimal(y, b)) return 1;
  if (x.sign != y.sign) return x.sign;
  const int16_t scale = x.scale > y.scale ? x.scale : y.scale;
  const uint128 mx = static_cast<uint128>(x.magnitude) * ten_to(scale - x.scale);
  const uint128 my = static_cast<uint128>(y.magnitude) * ten_to(scale - y.scale);
  if (mx == my) return 0;
  return mx > my ? x.sign : static_cast<int16_t>(-x.sign);
}

void append_fill(TextBuffer text, int16_t count, char fill) {
  if (text.capacity == 0) return;  // no room even for the terminator: left alone
  size_t end = 0;
  while (end + 1 < text.capacity && text.data[end] != 0) ++end;
  for (int16_t i = 0; i < count && end + 1 < text.capacity; ++i) text.data[end++] = fill;
  text.data[end] = 0;
}

namespace {

void write_zero(DigitText& digits) {
  digits[0] = '0';
  digits[1] = '.';
  digits[2] = 0;
}

void write_nines(DigitText& digits, bool negative) {
  size_t length = 0;
  if (negative) digits[length++] = '-';
  for (int16_t i = 0; i < DECIMAL_DIGITS; ++i) digits[length++] = '9';
  digits[length++] = '.';
  digits[length] = 0;
}

// Rounds the n digits of d at scale s, n > 18 or s > 18 with at most 18 integer
// digits, half up on the first dropped digit alone.
void round_digits(char* d, int& n, int& s) {
  if (s > DECIMAL_DIGITS) {
    n -= s - DECIMAL_DIGITS;
    s = DECIMAL_DIGITS;
  }
  if (n > DECIMAL_DIGITS) {
    s -= n - DECIMAL_DIGITS;
    n = DECIMAL_DIGITS;
  }
  if (n <= 0) {
    d[0] = (n == 0 && d[0] >= '5') ? '1' : '0';
    n = 1;
  } else if (d[n] >= '5') {
    int i = n - 1;
    while (i >= 0 && d[i] == '9') d[i--] = '0';
    if (i >= 0) {
      ++d[i];
    } else {
      d[0] = '1';
      --s;
    }
  }
  d[n] = 0;
}

// Writes the n digits of d (not all zero) at scale s, at most 18 of each, as a result text.
void write_text(DigitText& digits, const char* d, int n, int s, bool negative) {
  char text[DECIMAL_RESULT_CAPACITY];
  size_t length = 0;
  if (negative) text[length++] = '-';
  const int integer_digits = n > s ? n - s : 0;
  for (int i = 0; i < integer_digits; ++i) text[length++] = d[i];
  text[length++] = '.';
  for (int i = n; i < s; ++i) text[length++] = '0';
  int end = n;
  while (end > integer_digits && d[end - 1] == '0') --end;
  for (int i = integer_digits; i < end; ++i) text[length++] = d[i];
  text[length] = 0;
  std::memcpy(digits, text, length + 1);
}

}  // namespace

void finish_decimal(DigitText& digits, int16_t count, int16_t sign, int16_t scale) {
  // A negative count reads no digit (zero); one beyond the digits present stops at the first non-digit.
  constexpr int most = static_cast<int>(DIGIT_TEXT_CAPACITY) - 1;
  const int limit = count < 0 ? 0 : (count < most ? count : most);
  int n = 0;
  while (n < limit && is_digit(digits[n])) ++n;
  // Leading zeros, outside the contract, are dropped so that the text depends only on the value.
  int first = 0;
  while (first < n && digits[first] == '0') ++first;
  char d[DIGIT_TEXT_CAPACITY];
  n -= first;
  std::memcpy(d, digits + first, static_cast<size_t>(n));
  d[n] = 0;
  // Zero is "0." whatever its scale, a large negative one included.
  if (n == 0) return write_zero(digits);
  int s = scale;
  if (s < 0) {
    if (n - s <= DECIMAL_DIGITS) {
      append_fill(TextBuffer(d), static_cast<int16_t>(-s), '0');
      n -= s;
      s = 0;
    }
  } else if ((n > DECIMAL_DIGITS || s > DECIMAL_DIGITS) && n - s <= DECIMAL_DIGITS) {
    round_digits(d, n, s);
    if (d[0] == '0') return write_zero(digits);
  }
  if (n - s > DECIMAL_DIGITS) return write_nines(digits, sign < 0);
  write_text(digits, d, n, s, sign < 0);
}
