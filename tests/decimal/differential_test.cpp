// The decimal routines against the oracle on random operands. A fixed seed
// keeps failures reproducible; DCTERM_DECIMAL_CASES sets how many cases run
// (DCTERM_DECIMAL_SEED another seed).
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "decimal/operands.h"
#include "decimal/operations.h"
#include "decimal/oracle.h"

namespace {

using oracle::Exact;

// Reads an unsigned decimal number from the environment; a variable that is unset or empty gives
// the fallback.
uint64_t setting(const char* name, uint64_t fallback) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != 0 ? std::strtoull(value, nullptr, 10) : fallback;
}

// One variable scales all three tests. The two on digit strings divide the result by 4, so the
// default 200000 gives them 50000 cases each.
uint64_t case_count(uint64_t fallback) { return setting("DCTERM_DECIMAL_CASES", fallback); }

// An operand as the routines see it (text) and as the oracle sees it (value). When valid is false,
// value is left at its default and must not be used.
struct Operand {
  std::string text;
  bool valid = true;
  Exact value;
};

// SplitMix64: a cheap generator, since the cases take many draws each.
class Random {
 public:
  explicit Random(uint64_t seed) : state_(seed) {}
  // The state only steps by a constant and the mixing makes the output, so the seed fixes the
  // whole sequence. The unsigned arithmetic is meant to wrap.
  uint64_t operator()() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15u);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
    return z ^ (z >> 31);
  }

 private:
  uint64_t state_;
};

// Makes operands whose text and exact value are built side by side from the same digits. The
// expected value therefore never depends on the parsing that is being tested.
class OperandSource {
 public:
  explicit OperandSource(uint64_t seed) : random_(seed) {}

  Operand next() {
    // Of 100 draws, 0 to 4 give a form of zero, 5 to 9 a boundary, 10 and 11 a refused operand,
    // and the other 88 a generated one.
    const int kind = below(100);
    if (kind < 5) return from_text(pick(ZERO_FORMS));
    if (kind < 10) return from_text(pick(BOUNDARIES));
    if (kind < 12) return refused();
    return generated();
  }

 private:
  // All of these are valid operands worth zero, including the empty text, a lone sign and a lone
  // point.
  static constexpr const char* ZERO_FORMS[] = {"", "0", "-0", ".", "-", "+", "0.000", "+0.0", "-.00", "000"};
  // The long entries reach the limit of 18 counted digits from both ends of the scale; a zero
  // before the point is not counted.
  static constexpr const char* BOUNDARIES[] = {
      "999999999999999999", "-999999999999999999", ".000000000000000001", "-.000000000000000001",
      "100000000000000000", "0.999999999999999999", "500000000000000000", ".5", ".000000000000000005",
      "999999999999999999.", "-1", "1", "3", "7", "0.001", "99999999999999999.9"};

  int below(int limit) { return static_cast<int>(random_() % static_cast<uint64_t>(limit)); }

  // The array size is deduced, so a list can grow without a count to keep in step.
  template <size_t N>
  const char* pick(const char* const (&texts)[N]) {
    return texts[below(static_cast<int>(N))];
  }

  // Uniform digits mixed with the ones that make carries and halves.
  char digit() {
    // Half of the digits come from this list, in which 9 and 5 stand twice. below(7) covers its
    // seven characters and leaves out the terminating zero.
    static constexpr char LIKELY[] = "0995541";
    return below(2) == 0 ? static_cast<char>('0' + below(10)) : LIKELY[below(7)];
  }

  // Known operands written the simple way: sign, integer digits, fraction digits.
  Operand from_text(const char* text) {
    Operand operand;
    operand.text = text;
    const char* p = text;
    const bool negative = *p == '-';
    if (*p == '-' || *p == '+') ++p;
    std::string digits;
    int scale = 0;
    bool point = false;
    for (; *p != 0; ++p) {
      if (*p == '.') {
        point = true;
        continue;
      }
      digits += *p;
      // Only digits behind the point raise the scale: "0.001" gives the digits 0001 and scale 3.
      scale += point ? 1 : 0;
    }
    operand.value = oracle::normalised(Exact{oracle::from_digits(digits), scale, negative});
    return operand;
  }

  // 19 counted digits, or a character that no operand has.
  Operand refused() {
    Operand operand;
    operand.valid = false;
    if (below(2) == 0) {
      const int fraction = below(20);
      // The first digit must not be 0, because leading zeros are not counted and the text would
      // then be a valid operand.
      std::string text(1, static_cast<char>('1' + below(9)));
      for (int i = 1; i < 19; ++i) text += digit();
      // Fraction 0 leaves a plain integer of 19 digits; fraction 4 puts 15 digits before the
      // point.
      if (fraction > 0 && fraction < 19) text.insert(text.size() - static_cast<size_t>(fraction), ".");
      // Zeros behind the point do count, so a point, 18 zeros and one digit make 19 digits of
      // fraction.
      if (fraction == 19) text = "." + std::string(18, '0') + text.substr(0, 1);
      operand.text = text;
    } else {
      static constexpr const char* WRONG[] = {"e", " ", ",", ".", "-", "+", "x"};
      // Positions 1 to 3 lie inside the text, never at its front, where a sign would be allowed. A
      // minus at 1 gives "1-2.5", a point at 3 gives "12..5".
      operand.text = std::string("12.5").insert(static_cast<size_t>(1 + below(3)), pick(WRONG));
    }
    return operand;
  }

  // Up to 18 counted digits at every scale, in the forms an operand may take.
  Operand generated() {
    // A third of the operands take the full 18 digits; the others are spread over 0 to 18. With 0
    // the text may be empty or just a sign or a point, which is still a valid zero.
    const int counted = below(3) == 0 ? 18 : below(19);
    const int fraction = below(counted + 1);
    const int integer = counted - fraction;
    std::string integer_digits;
    // A nonzero first digit makes the number of counted integer digits exactly what was drawn.
    for (int i = 0; i < integer; ++i) integer_digits += i == 0 ? static_cast<char>('1' + below(9)) : digit();
    std::string fraction_digits;
    for (int i = 0; i < fraction; ++i) fraction_digits += digit();
    // Of 20 draws, 0 to 8 give a minus, 9 an explicit plus and the rest no sign.
    const int sign = below(20);
    std::string text = sign < 9 ? "-" : (sign == 9 ? "+" : "");
    // These zeros in front add no counted digits and do not change the value, so the oracle's
    // digits below leave them out.
    if (below(10) == 0) text += "00";
    if (integer == 0 && below(2) == 0) text += "0";
    text += integer_digits;
    // A point with no digits behind it is also a valid form, as in "12.".
    if (fraction > 0 || below(5) == 0) text += ".";
    text += fraction_digits;
    Operand operand;
    operand.text = text;
    // Integer digits 12 and fraction digits 50 become the digits 1250 with scale 2.
    operand.value = oracle::normalised(
        Exact{oracle::from_digits(integer_digits + fraction_digits), fraction, sign < 9});
    return operand;
  }

  Random random_;
};

using Operation = int (*)(ResultBuffer, const char*, const char*);

std::string run(Operation op, const Operand& a, const Operand& b, int& status) {
  char out[41];
  // A zeroed buffer would already look like the empty result of a refused operation; with this
  // filling the routine has to write it itself.
  std::memset(out, '#', sizeof out);
  status = op(ResultBuffer(out), a.text.c_str(), b.text.c_str());
  return out;
}

// The oracle's result of one operation, or nullopt-like "" with expected status 0.
std::string expected(char op, const Operand& a, const Operand& b, int& status) {
  status = 0;
  if (!a.valid || !b.valid) return "";
  // Division by zero is expected to look just like a refused operand: empty text and status 0.
  if (op == '/' && oracle::is_zero(b.value.magnitude)) return "";
  status = 1;
  switch (op) {
    case '+': return oracle::result_text(oracle::sum(a.value, b.value));
    // There is no separate oracle for subtraction: a - b is checked as a + (-b).
    case '-': return oracle::result_text(oracle::sum(a.value, oracle::negated(b.value)));
    case '*': return oracle::result_text(oracle::product(a.value, b.value));
    default: return oracle::result_text(oracle::extended_quotient(a.value, b.value));
  }
}

TEST(DecimalDifferential, OperationsMatchTheOracle) {
  const uint64_t cases = case_count(200000);
  OperandSource source(setting("DCTERM_DECIMAL_SEED", 20240611));
  struct {
    char name;
    Operation op;
  } const operations[] = {{'+', decimal_add}, {'-', decimal_sub}, {'*', decimal_mul}, {'/', decimal_div}};
  int failures = 0;
  // The limit is tested between pairs, so a broken routine stops the run soon instead of flooding
  // the output.
  for (uint64_t i = 0; i < cases && failures < 20; ++i) {
    const Operand a = source.next();
    const Operand b = source.next();
    for (const auto& operation : operations) {
      int status = 0;
      int expected_status = 0;
      const std::string result = run(operation.op, a, b, status);
      const std::string want = expected(operation.name, a, b, expected_status);
      if (result != want || status != expected_status) {
        ADD_FAILURE() << "'" << a.text << "' " << operation.name << " '" << b.text << "': got '" << result
                      << "' (" << status << "), want '" << want << "' (" << expected_status << ")";
        ++failures;
      }
      if (operation.name == '-') {
        // The comparison is the first character of the difference.
        const int16_t order = compare_decimal(a.text.c_str(), b.text.c_str());
        // A refused operand leaves result empty, and result[0] is then the terminating zero. This
        // gives 1, so comparing with an invalid operand is expected to report "greater".
        const int16_t want_order = result[0] == '-' ? -1 : (result[0] == '0' ? 0 : 1);
        if (order != want_order) {
          ADD_FAILURE() << "compare '" << a.text << "' '" << b.text << "': " << order;
          ++failures;
        }
      }
    }
  }
}

// Digit strings of the given length without leading zeros.
std::string random_digits(Random& random, int length) {
  std::string digits;
  for (int i = 0; i < length; ++i) {
    const int d = static_cast<int>(random() % 10);
    // A leading 0 becomes 1, except in a string of length 1, where "0" itself is wanted.
    digits += static_cast<char>('0' + (i == 0 && length > 1 && d == 0 ? 1 : d));
  }
  return digits;
}

TEST(MagnitudeDifferential, DigitStringsMatchTheOracle) {
  // The offset on the seed gives this test a sequence of its own, different from that of the
  // operand test.
  Random random(setting("DCTERM_DECIMAL_SEED", 20240611) + 1);
  const uint64_t cases = case_count(200000) / 4;
  int failures = 0;
  for (uint64_t i = 0; i < cases && failures < 20; ++i) {
    const int la = 1 + static_cast<int>(random() % 36);
    const int lb = 1 + static_cast<int>(random() % 36);
    const std::string a = random_digits(random, la);
    const std::string b = random_digits(random, lb);
    const oracle::Wide x = oracle::from_digits(a);
    const oracle::Wide y = oracle::from_digits(b);
    DigitText result;
    DigitText rest;
    const auto la16 = static_cast<int16_t>(la);
    const auto lb16 = static_cast<int16_t>(lb);
    auto check = [&](const char* name, const std::string& got, const std::string& want) {
      if (got != want) {
        ADD_FAILURE() << name << "(" << a << ", " << b << "): got '" << got << "', want '" << want << "'";
        ++failures;
      }
    };
    magnitude_add(result, a.c_str(), la16, b.c_str(), lb16);
    check("add", result, oracle::decimal_text(oracle::add(x, y)));
    // magnitude_sub gets the larger number first, so the operands are swapped when x is below y.
    // Equal numbers keep their order and give zero.
    const bool larger = oracle::compare(x, y) >= 0;
    if (larger) {
      magnitude_sub(result, a.c_str(), la16, b.c_str(), lb16);
    } else {
      magnitude_sub(result, b.c_str(), lb16, a.c_str(), la16);
    }
    check("sub", result, oracle::decimal_text(larger ? oracle::subtract(x, y) : oracle::subtract(y, x)));
    // A product has at most la + lb digits, so this keeps it within 37. Lengths 20 and 17 are
    // tried, 20 and 18 are not.
    if (la + lb <= 37) {
      magnitude_mul(result, a.c_str(), la16, b.c_str(), lb16);
      check("mul", result, oracle::decimal_text(oracle::multiply(x, y)));
    }
    // Without leading zeros, more digits means a larger number, so the quotient is at least 1. A
    // divisor of "0" is left out.
    if (la > lb && !oracle::is_zero(y)) {
      oracle::Wide quotient;
      oracle::Wide remainder;
      oracle::divide(x, y, quotient, remainder);
      magnitude_div(result, rest, a.c_str(), la16, b.c_str(), lb16);
      check("div quotient", result, oracle::decimal_text(quotient));
      check("div remainder", rest, oracle::decimal_text(remainder));
    }
  }
}

TEST(FinishDifferential, DigitStringsRoundLikeTheOracle) {
  Random random(setting("DCTERM_DECIMAL_SEED", 20240611) + 2);
  const uint64_t cases = case_count(200000) / 4;
  int failures = 0;
  for (uint64_t i = 0; i < cases && failures < 20; ++i) {
    const int length = 1 + static_cast<int>(random() % 37);
    std::string digits = random_digits(random, length);
    // Runs of nines reach the carries and the overflow.
    if (random() % 3 == 0) {
      // Replaces between one digit and all of them from the front: two nines turn 1234 into 9934.
      const size_t nines = random() % digits.size() + 1;
      digits.replace(0, nines, std::string(nines, '9'));
    }
    // The scale runs from -20 to 60, so it covers zeros to be added behind the digits as well as
    // values far too small for the digits kept.
    const int scale = static_cast<int>(random() % 81) - 20;
    const bool negative = random() % 2 == 0;
    DigitText text;
    std::strcpy(text, digits.c_str());
    // The text is both input and output: the digits go in, and the finished result replaces them
    // in the same buffer.
    finish_decimal(text, static_cast<int16_t>(length), negative ? -1 : 1, static_cast<int16_t>(scale));
    const std::string want = oracle::result_text(Exact{oracle::from_digits(digits), scale, negative});
    if (want != text) {
      ADD_FAILURE() << "finish('" << digits << "', " << scale << "): got '" << text << "', want '" << want
                    << "'";
      ++failures;
    }
  }
}

}  // namespace
