/*
 * Checks decimal add, subtract, multiply and divide on operand texts, and below them the same four
 * operations on plain digit strings. The decimal routines return 1 and a result text of at most 18
 * digits, or 0 and an empty text when an operand is refused or a divisor is zero. The digit string
 * routines work with up to 36 digits, enough for two aligned operands or a full product. Tables
 * drive shared checkers through function pointers, with buffers marked beforehand so that stale
 * content cannot pass for a result.
 */
#include "decimal/operations.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using Operation = int (*)(ResultBuffer, const char*, const char*);

// A null result means that the call must return 0 and leave an empty text.
struct OperationCase {
  const char* a;
  const char* b;
  const char* result;
};

// Runs op into a buffer full of marks; the result and the untouched tail are both checked.
void expect_results(Operation op, const char* name, const OperationCase* cases, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    const OperationCase& c = cases[i];
    char out[41];
    std::memset(out, '#', sizeof out);
    const bool failure = c.result == nullptr;
    EXPECT_EQ(op(ResultBuffer(out), c.a, c.b), failure ? 0 : 1) << name << "(" << c.a << ", " << c.b << ")";
    EXPECT_STREQ(out, failure ? "" : c.result) << name << "(" << c.a << ", " << c.b << ")";
    EXPECT_EQ(out[40], '#');
  }
}

// Sums are rounded only once they are complete: 12345678901241.123456789 has 14 integer digits,
// which leaves four decimals, ".1235". Overflow is no failure; the call returns 1 with 18 nines.
const OperationCase SUMS[] = {
    {"1", "2", "3."},
    {"1.5", "2.25", "3.75"},
    {"0.1", "-0.05", ".05"},
    {"-0.05", "0.1", ".05"},
    {"1.5", "-1.5", "0."},
    {"-1.5", "1.5", "0."},
    {"0", "-0.5", "-.5"},
    {"-5", "0", "-5."},
    {"-2", "-3.5", "-5.5"},
    {"", "", "0."},
    {"123456789012345678", "0.000000000000000001", "123456789012345678."},
    {"7.123456789", "12345678901234", "12345678901241.1235"},
    {"0.999999999999999999", "999999999999999999", "999999999999999999."},
    {"999999999999999999", "1", "999999999999999999."},
    {"-999999999999999999", "-1", "-999999999999999999."},
    {".000000000000000001", ".000000000000000001", ".000000000000000002"},
    {"+1.50", "01.500", "3."},
    {"abc", "1", nullptr},
    {"1", "1.2.3", nullptr},
    {"1234567890123456789", "1", nullptr},
};

// Taking the smallest fraction from 1 leaves exactly 18 nines and is shown in full. From 10 it
// leaves 9.999999999999999999, which is 19 digits, and rounds back to "10.".
const OperationCase DIFFERENCES[] = {
    {"1", "2", "-1."},
    {"0", "0.5", "-.5"},
    {"-0.01", "-0.01", "0."},
    {"5", "-0.5", "5.5"},
    {"-1.5", "-2", ".5"},
    {"0.3", "0.1", ".2"},
    {"-5", "0", "-5."},
    {"0", "0", "0."},
    {"-999999999999999999", "1", "-999999999999999999."},
    {"100000000000000000", ".000000000000000001", "100000000000000000."},
    {"1", ".000000000000000001", ".999999999999999999"},
    {"10", ".000000000000000001", "10."},
    {"abc", "1", nullptr},
};

// A product below half of the last decimal place becomes zero without a sign. Exactly half rounds
// away from zero, so -0.000000001 * 0.0000000005 gives -.000000000000000001.
const OperationCase PRODUCTS[] = {
    {"3", "4", "12."},
    {"-2", "-3", "6."},
    {"7", "-0.25", "-1.75"},
    {"123456789012345678", "0.001", "123456789012345.678"},
    {"999999999999999999", "0.1", "99999999999999999.9"},
    {"123456789", "987654321.123", "121932631127820454."},
    {"0.000000001", "0.000000001", ".000000000000000001"},
    {"0.000000001", "0.0000000001", "0."},
    {"-0.000000001", "0.0000000005", "-.000000000000000001"},
    {"0", "-0.5", "0."},
    {"999999999999999999", "999999999999999999", "999999999999999999."},
    {"-999999999999999999", "2", "-999999999999999999."},
    {".999999999999999999", ".999999999999999999", ".999999999999999998"},
    {"1.2.3", "1", nullptr},
};

// The dividend is first extended with zeros to 36 digits. For 2 / 3 that gives a 35-digit
// quotient, which rounds to a final 7, while an 18-digit divisor can leave just 18 quotient digits
// and nothing to round on. An empty text or "." as divisor fails because it reads as zero.
const OperationCase QUOTIENTS[] = {
    {"10", "4", "2.5"},
    {"100", "8", "12.5"},
    {"-1", "-8", ".125"},
    {"1", "3", ".333333333333333333"},
    {"2", "3", ".666666666666666667"},
    {"1", "7", ".142857142857142857"},
    {"-7", "2", "-3.5"},
    {"7", "-0.25", "-28."},
    {"0", "5", "0."},
    {"0.000000000000000001", "9", "0."},
    {"123456789012345678", "0.001", "999999999999999999."},
    {"-123456789012345678", "0.001", "-999999999999999999."},
    {"999999999999999999", ".000000000000000001", "999999999999999999."},
    // the 36-digit dividend leaves no digit to round on: the quotient is cut
    {"200000000000000000", "300000000000000000", ".666666666666666666"},
    {"5", "0", nullptr},
    {"5", "0.0", nullptr},
    {"5", "", nullptr},
    {"5", "-0", nullptr},
    {"5", ".", nullptr},
    {"abc", "1", nullptr},
    {"1", "1234567890123456789", nullptr},
};

TEST(DecimalAdd, AddsExactlyThenRounds) { expect_results(decimal_add, "add", SUMS, std::size(SUMS)); }

TEST(DecimalSub, SubtractsExactlyThenRounds) {
  expect_results(decimal_sub, "sub", DIFFERENCES, std::size(DIFFERENCES));
}

TEST(DecimalMul, MultipliesExactlyThenRounds) {
  expect_results(decimal_mul, "mul", PRODUCTS, std::size(PRODUCTS));
}

TEST(DecimalDiv, DividesTheExtendedDividend) {
  expect_results(decimal_div, "div", QUOTIENTS, std::size(QUOTIENTS));
}

// Both operands have to be read completely before the output is written, since they may share its
// storage. The chain also feeds result texts back as operands, among them "-.75" and ".5625",
// which have no digit before the point.
TEST(DecimalOperations, OutputMayBeAnOperand) {
  char scratch[40] = "0.25";
  EXPECT_EQ(decimal_add(scratch, "1", scratch), 1);
  EXPECT_STREQ(scratch, "1.25");
  EXPECT_EQ(decimal_sub(scratch, scratch, "2"), 1);
  EXPECT_STREQ(scratch, "-.75");
  EXPECT_EQ(decimal_mul(scratch, scratch, scratch), 1);
  EXPECT_STREQ(scratch, ".5625");
  EXPECT_EQ(decimal_div(scratch, "1", scratch), 1);
  EXPECT_STREQ(scratch, "1.77777777777777778");
}

TEST(DecimalOperations, CutsAResultToAShortBufferGivenBySize) {
  char out[8];
  std::memset(out, '#', sizeof out);
  EXPECT_EQ(decimal_div(ResultBuffer(TextBuffer(out, 5)), "1", "3"), 1);
  // The text is cut to four characters and a terminator, and the call still reports success.
  EXPECT_STREQ(out, ".333");
  EXPECT_EQ(out[5], '#');
}

TEST(DecimalOperations, RefuseLongOperands) {
  const std::string long_text(3000, '1');
  // The initial "x" shows that the refused call itself empties the buffer.
  char out[21] = "x";
  EXPECT_EQ(decimal_mul(out, long_text.c_str(), "1"), 0);
  EXPECT_STREQ(out, "");
}

// Operands are unsigned digit strings passed with their lengths. Success returns the length of the
// result, and a zero result is "0" with length 1, so a return of 0 can only mean failure.
struct MagnitudeCase {
  const char* a;
  const char* b;
  const char* result;  // nullptr: the routine fails
};

using Magnitude = int (*)(DigitText&, const char*, int16_t, const char*, int16_t);

void expect_magnitudes(Magnitude op, const char* name, const MagnitudeCase* cases, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    const MagnitudeCase& c = cases[i];
    DigitText result;
    std::memset(result, '#', sizeof result);
    const int length = op(result, c.a, static_cast<int16_t>(std::strlen(c.a)), c.b,
                          static_cast<int16_t>(std::strlen(c.b)));
    const char* expected = c.result == nullptr ? "" : c.result;
    EXPECT_EQ(length, static_cast<int>(std::strlen(expected))) << name << "(" << c.a << ", " << c.b << ")";
    EXPECT_STREQ(result, expected) << name << "(" << c.a << ", " << c.b << ")";
  }
}

// The tables below store c_str() pointers into these strings. They must outlive the tables and be
// defined before them, because dynamic initialisation within a file runs in order of definition.
const std::string THIRTY_FIVE_NINES(35, '9');
const std::string THIRTY_SIX_NINES(36, '9');

// An operand may have 36 digits, and the carry may make the sum a 37th, but a 37-digit operand is
// refused.
const MagnitudeCase MAGNITUDE_SUMS[] = {
    {"0", "0", "0"},
    {"1", "999", "1000"},
    {"999", "1", "1000"},
    {"123", "0", "123"},
    {"000123", "7", "130"},
    {THIRTY_SIX_NINES.c_str(), "1", "1000000000000000000000000000000000000"},
    {"", "1", nullptr},
    {"12a", "1", nullptr},
    {"1000000000000000000000000000000000000", "1", nullptr},  // 37 digits
};

// The first operand must not be the smaller one, as there is no sign to return. Leading zeros of a
// result are dropped, so "010" - "9" is "1".
const MagnitudeCase MAGNITUDE_DIFFERENCES[] = {
    {"1000", "1", "999"},
    {"123", "123", "0"},
    {"500", "499", "1"},
    {"5", "0", "5"},
    {"100000000000000000000000000000000000", "1", "99999999999999999999999999999999999"},
    {"12", "13", nullptr},   // a borrow is left
    {"9", "10", nullptr},    // shorter than the subtrahend
    {"010", "9", "1"},
};

// The two lengths together may reach 37 positions: 2 + 35 passes and 2 + 36 fails.
const MagnitudeCase MAGNITUDE_PRODUCTS[] = {
    {"0", "0", "0"},
    {"12", "0", "0"},
    {"12", "10", "120"},
    {"99", "99", "9801"},
    {"123456789", "987654321", "121932631112635269"},
    {"999999999999999999", "999999999999999999", "999999999999999998000000000000000001"},
    {"1", THIRTY_SIX_NINES.c_str(), THIRTY_SIX_NINES.c_str()},
    {"10", THIRTY_FIVE_NINES.c_str(), "999999999999999999999999999999999990"},
    {"10", THIRTY_SIX_NINES.c_str(), nullptr},  // 38 positions
};

TEST(MagnitudeAdd, AddsDigitStrings) {
  expect_magnitudes(magnitude_add, "add", MAGNITUDE_SUMS, std::size(MAGNITUDE_SUMS));
}

TEST(MagnitudeSub, SubtractsTheSmallerString) {
  expect_magnitudes(magnitude_sub, "sub", MAGNITUDE_DIFFERENCES, std::size(MAGNITUDE_DIFFERENCES));
}

TEST(MagnitudeMul, MultipliesDigitStrings) {
  expect_magnitudes(magnitude_mul, "mul", MAGNITUDE_PRODUCTS, std::size(MAGNITUDE_PRODUCTS));
}

// A failure must empty both the quotient and the remainder.
struct DivisionCase {
  const char* u;
  const char* v;
  const char* quotient;  // nullptr: the routine fails
  const char* remainder;
};

// In the row for 4100 / 588 an estimate of 7 would need 4116, so the digit is 6 and 4100 - 3528
// leaves 572. Leading zeros do not count towards the 36 digits of a dividend, which is why a
// 37-character one starting with "0" still divides.
const DivisionCase DIVISIONS[] = {
    {"100", "7", "14", "2"},
    {"100000000000000000000000000000000000", "3", "33333333333333333333333333333333333", "1"},
    {"200000000000000000000000000000000000", "300000000000000000", "666666666666666666",
     "200000000000000000"},
    {"999999999999999999999999999999999999", "999999999999999999", "1000000000000000001", "0"},
    {"4100", "588", "6", "572"},      // the estimate is one too large and V is added back
    {"000000", "5", "0", "0"},
    {"12", "0012", "1", "0"},         // the divisor's leading zeros are dropped
    {"7", "12", "0", "7"},            // not longer than the divisor
    {"123456789012345678", "123456789012345678", "1", "0"},
    {"0999999999999999999999999999999999999", "7", "142857142857142857142857142857142857", "0"},
    {"100", "0", nullptr, nullptr},
    {"100", "000", nullptr, nullptr},
    {"1000000000000000000000000000000000000", "3", nullptr, nullptr},  // 37 digits without a leading zero
};

TEST(MagnitudeDiv, DividesWithRemainder) {
  for (const DivisionCase& c : DIVISIONS) {
    DigitText quotient;
    DigitText remainder;
    const int result = magnitude_div(quotient, remainder, c.u, static_cast<int16_t>(std::strlen(c.u)), c.v,
                                     static_cast<int16_t>(std::strlen(c.v)));
    // Only zero against nonzero is checked, so the exact success value is left open.
    EXPECT_EQ(result != 0, c.quotient != nullptr) << c.u << " / " << c.v;
    EXPECT_STREQ(quotient, c.quotient == nullptr ? "" : c.quotient) << c.u << " / " << c.v;
    EXPECT_STREQ(remainder, c.remainder == nullptr ? "" : c.remainder) << c.u << " / " << c.v;
  }
}

}  // namespace
