/*
 * Checks the steps around decimal arithmetic on texts: taking an operand apart into sign, digits
 * and scale, turning a digit string with a scale back into a result text, and ordering two values.
 * Operands are limited to 18 digits, and results are rounded or saturated to the same 18. The two
 * text forms differ, since a result has no leading zero but keeps its point, as in ".5" and "3.".
 * A last test covers filling a text up to its capacity.
 */
#include "decimal/operands.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// The value is sign * magnitude / 10^scale, and digits holds the magnitude as text. For "-12.50"
// the trailing fraction zero goes, which leaves "125" with scale 1 and two integer digits. For
// "0.05" the digits are just "5" with scale 2, so integer_count is 0 and the zeros after the point
// live only in the scale.
struct ParseCase {
  const char* text;
  int16_t sign;
  const char* digits;
  int16_t integer_count;
  int16_t scale;
  uint64_t magnitude;
};

// A zero has one form, sign +1, digits "0", integer_count 1 and scale 0, however it is written; an
// empty text, a lone sign and a lone point count as zero too.
const ParseCase PARSED[] = {
    // text                      sign  digits                 int  scale magnitude
    {"-12.50",                   -1,   "125",                 2,   1,    125},
    {"0.05",                     +1,   "5",                   0,   2,    5},
    {"100",                      +1,   "100",                 3,   0,    100},
    {"",                         +1,   "0",                   1,   0,    0},
    {"-",                        +1,   "0",                   1,   0,    0},
    {"+",                        +1,   "0",                   1,   0,    0},
    {".",                        +1,   "0",                   1,   0,    0},
    {"-0",                       +1,   "0",                   1,   0,    0},
    {"-0.000",                   +1,   "0",                   1,   0,    0},
    {"0.",                       +1,   "0",                   1,   0,    0},
    {"007",                      +1,   "7",                   1,   0,    7},
    {"1.50",                     +1,   "15",                  1,   1,    15},
    {"-.5",                      -1,   "5",                   0,   1,    5},
    {"3.",                       +1,   "3",                   1,   0,    3},
    {"100.00",                   +1,   "100",                 3,   0,    100},
    {"+1.5",                     +1,   "15",                  1,   1,    15},
    {"123456789012345678",       +1,   "123456789012345678",  18,  0,    123456789012345678u},
    {"1.00000000000000000",      +1,   "1",                   1,   0,    1},
    {"000000000000000000001",    +1,   "1",                   1,   0,    1},
    {"0.000000000000000001",     +1,   "1",                   0,   18,   1},
    {"-.000000000000000001",     -1,   "1",                   0,   18,   1},
    {"999999999999999999",       +1,   "999999999999999999",  18,  0,    999999999999999999u},
    {".999999999999999999",      +1,   "999999999999999999",  0,   18,   999999999999999999u},
    {"-0.0102",                  -1,   "102",                 0,   4,    102},
};

TEST(ParseDecimal, TakesOperandsApart) {
  for (const ParseCase& c : PARSED) {
    DecimalOperand operand;
    // A failed parse ends the test here, so the fields are compared only after a successful one.
    ASSERT_EQ(parse_decimal(operand, c.text), 1) << c.text;
    EXPECT_EQ(operand.sign, c.sign) << c.text;
    EXPECT_STREQ(operand.digits, c.digits) << c.text;
    EXPECT_EQ(operand.length, static_cast<int16_t>(std::strlen(c.digits))) << c.text;
    EXPECT_EQ(operand.integer_count, c.integer_count) << c.text;
    EXPECT_EQ(operand.scale, c.scale) << c.text;
    EXPECT_EQ(operand.magnitude, c.magnitude) << c.text;
  }
}

TEST(ParseDecimal, RefusesWhatIsNoOperand) {
  // The limit applies to digits as written, before trailing zeros are dropped: "1." with 17 zeros
  // is accepted above, while with 18 zeros it is refused.
  const char* refused[] = {
      "1e5", "1.2.3", " 5", "5 ", "5-", "+-5", "--5", "1,5", "abc", "..",
      "1234567890123456789",      // 19 digits
      "0.0000000000000000001",    // 19 fraction digits
      "1.000000000000000000",     // 19 digits although the value is 1
      "-1234567890123456789.5",
  };
  for (const char* text : refused) {
    DecimalOperand operand;
    EXPECT_EQ(parse_decimal(operand, text), 0) << text;
  }
}

TEST(ParseDecimal, RefusesAnArbitrarilyLongText) {
  std::string zeros(5000, '0');
  DecimalOperand operand;
  EXPECT_EQ(parse_decimal(operand, (zeros + "12").c_str()), 1);  // leading zeros never count
  EXPECT_STREQ(operand.digits, "12");
  EXPECT_EQ(parse_decimal(operand, ("." + zeros).c_str()), 0);     // every fraction digit counts
  EXPECT_EQ(parse_decimal(operand, std::string(5000, '7').c_str()), 0);
}

// The input stands for sign * digits / 10^scale, so a negative scale appends zeros: "7" with scale
// -2 is "700.".
struct FinishCase {
  const char* digits;
  int16_t sign;
  int16_t scale;
  const char* result;
};

// Integer digits use up the 18 places first and the fraction gets the rest. With scale 20, the
// 30-digit row has ten integer digits, so eight decimals remain and ".12345678901..." rounds to
// ".12345679". A fraction never gets more than 18 places, so "5" at scale 19 is exactly half a
// unit and rounds up, while at scale 20 it vanishes. More than 18 integer digits, also when only
// rounding creates them, give 18 nines with the sign kept.
const FinishCase FINISHED[] = {
    {"123",                            +1,  0,  "123."},
    {"5",                              +1,  1,  ".5"},
    {"5",                              -1,  2,  "-.05"},
    {"150",                            +1,  2,  "1.5"},
    {"1000",                           +1,  2,  "10."},
    {"7",                              +1, -2,  "700."},
    {"25",                             -1,  1,  "-2.5"},
    // zero has no sign, whatever its scale
    {"0",                              -1,  3,  "0."},
    {"0",                              +1,  0,  "0."},
    {"0",                              +1, -2,  "0."},
    {"0",                              -1, -30, "0."},
    // rounding
    {"1234567890123456789",            +1,  1,  "123456789012345679."},
    {"123456789012345678901234567890", +1,  20, "1234567890.12345679"},
    {"333333333333333333333333333333333333", +1, 36, ".333333333333333333"},
    {"5",                              +1,  19, ".000000000000000001"},
    {"4",                              +1,  19, "0."},
    {"5",                              -1,  20, "0."},
    {"999999999999999999999",          +1,  21, "1."},
    {"1999999999999999999",            -1,  19, "-.2"},
    {"9999999999999999995",            +1,  37, ".000000000000000001"},
    // overflow
    {"1234567890123456789",            +1,  0,  "999999999999999999."},
    {"9999999999999999999",            +1,  1,  "999999999999999999."},
    {"1",                              +1, -17, "100000000000000000."},
    {"1",                              +1, -18, "999999999999999999."},
    {"999999999999999999",             -1,  0,  "-999999999999999999."},
    {"12",                             -1, -32768, "-999999999999999999."},
    {"1",                              +1,  32767, "0."},
};

TEST(FinishDecimal, WritesResultTexts) {
  for (const FinishCase& c : FINISHED) {
    DigitText digits;
    std::strcpy(digits, c.digits);
    // The result replaces the digits in the same array, so each case needs a fresh copy.
    finish_decimal(digits, static_cast<int16_t>(std::strlen(c.digits)), c.sign, c.scale);
    EXPECT_STREQ(digits, c.result) << c.digits << " scale " << c.scale;
  }
}

TEST(FinishDecimal, KeepsToTheDigitsPresent) {
  DigitText digits = "12";
  finish_decimal(digits, 30, +1, 1);  // a count beyond the terminator
  EXPECT_STREQ(digits, "1.2");
  std::strcpy(digits, "125");
  finish_decimal(digits, 2, -1, 1);   // only the counted digits
  EXPECT_STREQ(digits, "-1.2");
  std::strcpy(digits, "00042");
  finish_decimal(digits, 5, +1, 1);   // leading zeros count for nothing
  EXPECT_STREQ(digits, "4.2");
  std::memset(digits, '9', sizeof digits);  // no terminator at all
  // With no terminator to find, only the size of the array can bound the count of 1000.
  finish_decimal(digits, 1000, +1, 19);
  EXPECT_STREQ(digits, "999999999999999999.");
}

struct CompareCase {
  const char* a;
  const char* b;
  int16_t result;
};

// A text that cannot be parsed gives 1 on either side, so 1 means "greater" or "not comparable",
// and swapping the arguments does not always flip the result. The rows with 18 nines against the
// smallest fraction need 36 digits once both scales are aligned.
const CompareCase COMPARED[] = {
    {"1.5", "1.5", 0},     {"-0.01", "-0.01", 0}, {"2", "2.000", 0},   {"0", "-0", 0},
    {"1.50", "+1.5", 0},   {"", ".", 0},          {"0", "0.5", -1},    {"0", "-0.5", 1},
    {"-1", "0.5", -1},     {"-1", "-2", 1},       {"-2", "-1", -1},    {"abc", "1", 1},
    {"1", "abc", 1},       {"abc", "abc", 1},     {"999999999999999999", ".000000000000000001", 1},
    {".000000000000000001", "999999999999999999", -1},
    {"-999999999999999999", "-.000000000000000001", -1},
    {"1234567890123456789", "1", 1},
};

TEST(CompareDecimal, OrdersValues) {
  for (const CompareCase& c : COMPARED) {
    EXPECT_EQ(compare_decimal(c.a, c.b), c.result) << c.a << " vs " << c.b;
  }
}

TEST(AppendFill, AppendsWithinTheBuffer) {
  char text[8] = "12";
  append_fill(text, 3, '0');
  EXPECT_STREQ(text, "12000");
  append_fill(text, 0, 'x');
  EXPECT_STREQ(text, "12000");
  append_fill(text, -4, 'x');
  EXPECT_STREQ(text, "12000");
  // Five characters are there and eight fit with the terminator, so two sevens are added.
  append_fill(text, 30000, '7');  // push_back_excess: cut at the capacity
  EXPECT_STREQ(text, "1200077");
}

}  // namespace
