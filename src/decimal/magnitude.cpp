// Digit string arithmetic on magnitudes: unsigned whole numbers as texts of
// digit characters, most significant first, up to 36 digits per operand.
#include <cstring>

#include "decimal/operations.h"

namespace {

// Every digit string the routines take: 1 to limit digit characters.
bool valid_digits(const char* text, int16_t length, int16_t limit) {
  if (length < 1 || length > limit) return false;
  for (int16_t i = 0; i < length; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
  }
  return true;
}

int fail(DigitText& result) {
  result[0] = 0;
  return 0;
}

// Moves the digits of result[0..length) past their leading zeros to the front,
// keeping at least one; returns the new length.
int drop_leading_zeros(DigitText& result, int length) {
  int first = 0;
  while (first < length - 1 && result[first] == '0') ++first;
  // Source and target overlap, hence memmove; the terminator is not moved but set afterwards.
  std::memmove(result, result + first, static_cast<size_t>(length - first));
  result[length - first] = 0;
  return length - first;
}

int digit_at(const char* text, int index) { return text[index] - '0'; }

}  // namespace

int magnitude_add(DigitText& result, const char* a, int16_t la, const char* b, int16_t lb) {
  if (!valid_digits(a, la, MAGNITUDE_DIGITS) || !valid_digits(b, lb, MAGNITUDE_DIGITS)) return fail(result);
  // One position more than the longer operand holds the last carry, so two 36-digit operands fill
  // 37 characters plus the terminator.
  const int length = (la > lb ? la : lb) + 1;
  int carry = 0;
  // k counts positions from the right, and the shorter operand supplies zeros: 95 + 7 writes 2,
  // then 0, and the final carry 1 goes in front, giving 102.
  for (int k = 1; k < length; ++k) {
    const int sum = (k <= la ? digit_at(a, la - k) : 0) + (k <= lb ? digit_at(b, lb - k) : 0) + carry;
    result[length - k] = static_cast<char>('0' + sum % 10);
    carry = sum / 10;
  }
  result[0] = static_cast<char>('0' + carry);
  return drop_leading_zeros(result, length);
}

int magnitude_sub(DigitText& result, const char* a, int16_t la, const char* b, int16_t lb) {
  if (!valid_digits(a, la, MAGNITUDE_DIGITS) || !valid_digits(b, lb, MAGNITUDE_DIGITS)) return fail(result);
  // The loop below covers only la positions, so a longer b must be refused before it.
  if (la < lb) return fail(result);
  int borrow = 0;
  for (int k = 1; k <= la; ++k) {
    int difference = digit_at(a, la - k) - borrow - (k <= lb ? digit_at(b, lb - k) : 0);
    borrow = difference < 0 ? 1 : 0;
    if (difference < 0) difference += 10;
    result[la - k] = static_cast<char>('0' + difference);
  }
  // A borrow out of the first position means B > A; the digits written so far are then discarded.
  if (borrow != 0) return fail(result);
  return drop_leading_zeros(result, la);
}

int magnitude_mul(DigitText& result, const char* a, int16_t la, const char* b, int16_t lb) {
  if (!valid_digits(a, la, MAGNITUDE_DIGITS) || !valid_digits(b, lb, MAGNITUDE_DIGITS)) return fail(result);
  // The product's positions must fit the working string.
  if (la + lb > MAGNITUDE_DIGITS + 1) return fail(result);
  const int length = la + lb;
  // The partial products are summed in the result itself, so it must start as zeros and must not
  // share a buffer with a or b.
  std::memset(result, '0', static_cast<size_t>(length));
  for (int j = lb - 1; j >= 0; --j) {
    const int multiplier = digit_at(b, j);
    if (multiplier == 0) continue;
    int carry = 0;
    for (int i = la - 1; i >= 0; --i) {
      // At most 9 + 81 + 8 = 98, so the carry stays a single digit.
      const int sum = digit_at(result, i + j + 1) + digit_at(a, i) * multiplier + carry;
      result[i + j + 1] = static_cast<char>('0' + sum % 10);
      carry = sum / 10;
    }
    // No earlier row has reached position j, so the carry is stored, not added.
    result[j] = static_cast<char>('0' + carry);
  }
  return drop_leading_zeros(result, length);
}

namespace {

// Knuth's long division (Algorithm D) in base 10 on digits held as numbers.
struct LongDivision {
  // The dividend behind a leading zero; the steps reduce it in place until its last n digits hold
  // the scaled remainder.
  int8_t u[DIGIT_TEXT_CAPACITY];
  int m;
  int8_t v[DIGIT_TEXT_CAPACITY];
  int n;
  int8_t quotient[DIGIT_TEXT_CAPACITY];
  int8_t remainder[DIGIT_TEXT_CAPACITY];

  // The carry out of the first digit is dropped: the dividend's leading zero absorbs it, and the
  // factor is chosen so that the divisor produces none.
  void multiply(int8_t* digits, int length, int factor) {
    int carry = 0;
    for (int i = length - 1; i >= 0; --i) {
      const int product = digits[i] * factor + carry;
      digits[i] = static_cast<int8_t>(product % 10);
      carry = product / 10;
    }
  }

  // Subtracts q * V from U[j..j+n]; true when a borrow is left after position j.
  bool subtract(int j, int q) {
    int borrow = 0;
    for (int i = n; i >= 0; --i) {
      const int value = u[j + i] - (i >= 1 ? q * v[i - 1] : 0) - borrow;
      // Rounds up the tens to borrow: a value of -13 borrows 2 and leaves the digit 7.
      borrow = value < 0 ? (9 - value) / 10 : 0;
      u[j + i] = static_cast<int8_t>(value + 10 * borrow);
    }
    return borrow != 0;
  }

  // Undoes one subtraction of V after a quotient digit that was one too large; the carry out of
  // position j cancels the borrow left there and is dropped.
  void add_back(int j) {
    int carry = 0;
    for (int i = n; i >= 0; --i) {
      const int sum = u[j + i] + (i >= 1 ? v[i - 1] : 0) + carry;
      u[j + i] = static_cast<int8_t>(sum % 10);
      carry = sum / 10;
    }
  }

  int estimate(int j) const {
    const int u0 = u[j];
    const int u1 = u[j + 1];
    const int u2 = j + 2 < m ? u[j + 2] : 0;
    const int t1 = v[0];
    const int t2 = n > 1 ? v[1] : 0;
    // Equal leading digits would make the division give 10 or more, so the guess starts at 9. The
    // loop then lowers it using the second divisor digit, which leaves it at most one too large.
    int q = u0 == t1 ? 9 : (10 * u0 + u1) / t1;
    while ((10 * u0 + u1 - q * t1) * 10 + u2 < q * t2) --q;
    return q;
  }

  void divide() {
    const int places = m - n;
    for (int j = 0; j < places; ++j) quotient[j] = 0;
    for (int i = 0; i < n; ++i) remainder[i] = 0;
    bool nonzero = false;
    for (int i = 0; i < m; ++i) nonzero = nonzero || u[i] != 0;
    if (!nonzero) return;
    // Scaling both numbers raises the divisor's first digit to at least 5, which the estimate
    // relies on, and leaves the quotient unchanged. For 100 / 27 the factor is 3: 300 / 81 gives 3
    // and rest 57, and 57 / 3 is the remainder 19.
    const int factor = 10 / (v[0] + 1);
    if (factor > 1) {
      multiply(u, m, factor);
      multiply(v, n, factor);
    }
    // Before each step the digits from j on, taken n + 1 at a time, are less than ten times V, so
    // one quotient digit is enough.
    for (int j = 0; j < places; ++j) {
      int q = estimate(j);
      if (subtract(j, q)) {
        --q;
        add_back(j);
      }
      quotient[j] = static_cast<int8_t>(q);
    }
    // Short division takes the factor out of the remainder again; it comes out even.
    int rest = 0;
    for (int i = 0; i < n; ++i) {
      const int value = rest * 10 + u[places + i];
      remainder[i] = static_cast<int8_t>(value / factor);
      rest = value % factor;
    }
  }
};

int write_digits(DigitText& text, const int8_t* digits, int length) {
  for (int i = 0; i < length; ++i) text[i] = static_cast<char>('0' + digits[i]);
  return drop_leading_zeros(text, length);
}

}  // namespace

int magnitude_div(DigitText& quotient, DigitText& remainder, const char* u, int16_t m,
                  const char* v, int16_t n) {
  // Both outputs are emptied before the operands are read, so neither may share a buffer with u or
  // v.
  quotient[0] = 0;
  remainder[0] = 0;
  // U takes one leading zero on top of the widest operand, and no more digits.
  if (!valid_digits(u, m, MAGNITUDE_DIGITS + 1) || !valid_digits(v, n, MAGNITUDE_DIGITS)) return 0;
  if (m > MAGNITUDE_DIGITS && u[0] != '0') return 0;
  LongDivision division;
  division.m = 0;
  // The first step needs a zero in front of the dividend, added only when the caller's text has
  // none; m is thus at most 37.
  if (u[0] != '0') division.u[division.m++] = 0;
  for (int i = 0; i < m; ++i) division.u[division.m++] = static_cast<int8_t>(digit_at(u, i));
  int first = 0;
  while (first < n - 1 && v[first] == '0') ++first;
  division.n = n - first;
  for (int i = 0; i < division.n; ++i) division.v[i] = static_cast<int8_t>(digit_at(v, first + i));
  // With leading zeros skipped, a first digit of zero means that V is zero; past this point v[0]
  // can be divided by.
  if (division.v[0] == 0) return 0;
  // A dividend not longer than the divisor, outside the contract: leading zeros make it so.
  if (division.m <= division.n) {
    // The dividend is widened to one digit more than the divisor, giving one quotient digit: 5 /
    // 27 turns 05 into 005, with quotient 0 and remainder 5.
    const int shift = division.n + 1 - division.m;
    std::memmove(division.u + shift, division.u, static_cast<size_t>(division.m));
    std::memset(division.u, 0, static_cast<size_t>(shift));
    division.m = division.n + 1;
  }
  division.divide();
  write_digits(quotient, division.quotient, division.m - division.n);
  write_digits(remainder, division.remainder, division.n);
  return 1;
}
