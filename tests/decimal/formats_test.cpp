/*
 * Checks justify_text, canonical_number and format_number against tables of inputs and exact
 * expected texts, then against buffers too small for the result. Each table loop writes one row
 * into a fresh local array, compares it as a C string and puts the row's values into the failure
 * message. The buffer tests fill the array with '#' and hand over only its front part, so that a
 * write beyond that part can be seen. The last test covers format values that both number
 * functions must refuse by leaving the output as it was.
 */
#include "decimal/formats.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

struct JustifyCase {
  uint8_t flags;
  uint16_t width;
  const char* in;
  const char* out;
};

// Bit 0 turns on padding to the width, bit 1 then puts the text at the left, and bit 2 fills with
// zeros instead of spaces; without bit 0 the other two have no effect here. The cut follows the
// justification: "abcdef" in width 2 keeps "ef" when right-justified and "ab" otherwise. 0xFD has
// bits 0 and 2 set and bit 1 clear, so it acts like 0x05.
const JustifyCase JUSTIFIED[] = {
    {0x00, 2, "abcdef", "ab"},
    {0x00, 5, "abc", "abc"},
    {0x01, 5, "abc", "  abc"},
    {0x03, 5, "abc", "abc  "},
    {0x05, 5, "abc", "00abc"},
    {0x07, 5, "abc", "abc  "},   // zero fill is ignored when left-justified
    {0x04, 5, "abc", "abc"},
    {0x01, 2, "abcdef", "ef"},
    {0x03, 2, "abcdef", "ab"},
    {0x01, 0, "abc", ""},
    {0x00, 0, "abc", ""},
    {0x05, 3, "", "000"},
    {0xFD, 4, "7", "0007"},      // bits from 3 up are not read
};

TEST(JustifyText, FitsTheWidth) {
  for (const JustifyCase& c : JUSTIFIED) {
    char out[41];
    justify_text(out, c.flags, c.width, c.in);
    EXPECT_STREQ(out, c.out) << "flags " << int(c.flags) << " width " << c.width << " '" << c.in << "'";
  }
}

TEST(JustifyText, CutsAtTheBuffer) {
  char out[41];
  // Marks the array so that the byte at index 10, the first one outside the buffer handed over,
  // can be checked at the end.
  std::memset(out, '#', sizeof out);
  // A buffer of 10 holds 9 characters and the terminator. The result would be 59997 spaces and
  // "abc", so only spaces fit.
  justify_text(TextBuffer(out, 10), 0x01, 60000, "abc");
  EXPECT_EQ(std::string(out), std::string(9, ' '));
  const std::string long_text(5000, 'x');
  // The input is far longer than the buffer, but the width of 3 takes its last three characters:
  // one "x" of the long run and "yz".
  justify_text(TextBuffer(out, 10), 0x01, 3, (long_text + "yz").c_str());
  EXPECT_STREQ(out, "xyz");
  justify_text(TextBuffer(out, 10), 0x00, 60000, long_text.c_str());
  EXPECT_EQ(std::string(out), std::string(9, 'x'));
  EXPECT_EQ(out[10], '#');
}

// Serves both number tables. A negative int_digits means a field with a sign and its magnitude is
// the number of integer digits, so -3 is three digits and a sign.
struct NumberCase {
  uint8_t format;
  int16_t int_digits;
  uint16_t decimals;
  const char* in;
  const char* out;
};

// With bit 0x20 the points in the text are ignored and int_digits places the point: "12345" with 3
// gives "123.45", and with 0 no point is set. Bit 0x10 looks for the sign behind the number, so
// "-12.5" then loses its sign. Without 0x20 a point is also set once int_digits digits are read,
// and a later one is dropped: "123.4" with 2 gives "12.34". An unsigned zero becomes the empty
// text, but "-0.00" keeps "-0". The magnitude of -32768 in the last row does not fit an int16_t.
const NumberCase CANONICAL[] = {
    {0x00, 0, 2, "12.345", "12.34"},    // cut, not rounded
    {0x00, 0, 2, "12.305", "12.3"},
    {0x00, 0, 2, "12.300", "12.3"},
    {0x00, 0, 2, "12.", "12"},
    {0x00, 0, 2, "0.05", "0.05"},
    {0x00, 0, 2, ".05", "0.05"},
    {0x00, 0, 2, "000", ""},
    {0x00, 0, 2, "0", ""},
    {0x00, 0, 2, "1,234.5", "1.23"},    // the comma is the point
    {0x00, 0, 2, "abc1x2.3y4", "12.34"},
    {0x20, 0, 2, "1,234.5", "12345"},
    {0x20, 3, 2, "12345", "123.45"},
    {0x20, 3, 2, "00005", "0.05"},
    {0x20, 5, 2, "0001230", "12.3"},
    {0x00, 2, 2, "123.4", "12.34"},     // the position comes first
    {0x00, -3, 2, "-12.5", "-12.5"},
    {0x00, -3, 2, "+12.5", "12.5"},
    {0x00, -3, 2, " 12.5", "12.5"},
    {0x00, -3, 2, "12.5-", "12.5"},
    {0x00, -3, 2, "-0.00", "-0"},
    {0x00, -3, 2, "-", "-"},
    {0x10, -3, 2, "12.5-", "-12.5"},
    {0x10, -3, 2, "-12.5", "12.5"},
    {0x00, 3, 2, "-12.5", "12.5"},      // an unsigned field takes no sign
    {0x00, 18, 18, "0.", "0"},
    {0x00, 18, 18, ".5", "0.5"},
    {0x00, 18, 18, "123.", "123"},
    {0x00, -18, 18, "-.05", "-0.05"},
    {0x00, -3, 2, "-.5", "-0.5"},        // no integer digit: the sign stays in either place
    {0x10, -3, 2, ".5-", "-0.5"},
    {0x10, -3, 2, "0.50-", "-0.5"},
    {0x20, -3, 2, "-00050", "-0.5"},
    {0x10, -20, 20, "-999999999999999999.", "999999999999999999"},
    {0x00, 0, 0, "12.5", "12"},
    {0x3F, 0, 2, "1,5", "15"},
    {0x00, -32768, 65535, "-1.25", "-1.25"},
};

TEST(CanonicalNumber, ReadsFieldTexts) {
  for (const NumberCase& c : CANONICAL) {
    char out[41];
    canonical_number(out, c.format, c.int_digits, c.decimals, c.in);
    EXPECT_STREQ(out, c.out) << "format " << int(c.format) << " (" << c.int_digits << ", " << c.decimals
                             << ") '" << c.in << "'";
  }
}

TEST(CanonicalNumber, CutsAtTheBuffer) {
  char out[41];
  std::memset(out, '#', sizeof out);
  const std::string digits(5000, '7');
  // Seven digits and the terminator fill the 8 bytes; the rest of the 5000 digits and the fraction
  // are dropped.
  canonical_number(TextBuffer(out, 8), 0x00, 0, 2, (digits + ".55").c_str());
  EXPECT_STREQ(out, "7777777");
  EXPECT_EQ(out[8], '#');
  // Here the limit of two decimals ends the text before the buffer does, however long the fraction
  // is.
  canonical_number(TextBuffer(out, 8), 0x00, 0, 2, ("12." + digits).c_str());
  EXPECT_STREQ(out, "12.77");
  // Only two characters fit, so the result stops before the point.
  canonical_number(TextBuffer(out, 3), 0x00, 0, 2, "12.5");
  EXPECT_STREQ(out, "12");
}

// Rounding looks at the one character behind the last decimal and carries to the left: "1.995"
// becomes "2.00". An integer part that is too long, or grows too long by the carry, fills the
// field with nines, as "123" in 2 digits gives "99.99". In "9.9 5" the carry turns the space into
// the next character, "!". Bits 0 to 2 justify as in justify_text, 0x08 writes a comma, 0x20
// leaves the point out and 0x10 puts the sign behind. A signed field keeps a space in the sign's
// place for a positive number.
const NumberCase FORMATTED[] = {
    {0x00, 3, 2, "12.345", "12.35"},
    {0x00, 3, 2, "12.344", "12.34"},
    {0x00, 3, 2, "-12.345", "12.35"},   // unsigned field
    {0x00, 3, 2, "1.995", "2.00"},
    {0x00, 3, 2, "", "0.00"},
    {0x00, 3, 2, ".5", "0.50"},
    {0x00, 3, 2, "5.", "5.00"},
    {0x00, 3, 3, ".0005", "0.001"},
    {0x00, 3, 3, ".0004", "0.000"},
    {0x00, -3, 2, "-12.345", "-12.35"},
    {0x00, -3, 2, "12.345", " 12.35"},
    {0x10, -3, 2, "-12.345", "12.35-"},
    {0x10, -3, 2, "12.345", "12.35 "},
    {0x01, 5, 2, "12.3", "   12.30"},
    {0x03, 5, 2, "12.3", "12.30   "},
    {0x05, 5, 2, "12.3", "00012.30"},
    {0x07, 5, 2, "12.3", "12.30   "},
    {0x08, 3, 2, "12.3", "12,30"},
    {0x20, 3, 2, "12.3", "1230"},
    {0x01, -5, 2, "-12.3", "-   12.30"},
    {0x05, -5, 2, "-12.3", "-00012.30"},
    {0x11, -5, 2, "-12.3", "   12.30-"},
    {0x13, -5, 2, "-12.3", "12.30   -"},
    {0x00, 3, 0, "12.5", "13"},
    {0x00, 3, 1, "99.96", "100.0"},
    {0x00, 2, 1, "99.96", "99.9"},      // the carry makes a third integer digit, which overflows
    {0x00, 2, 0, "99.5", "99"},
    {0x00, 2, 2, "123", "99.99"},
    {0x00, -2, 2, "-123", "-99.99"},
    {0x00, 1, 2, "0.999", "1.00"},
    {0x00, -3, 0, "-.4", "-0"},
    {0x00, -3, 1, "-.5", "-0.5"},        // no integer digit: the sign stays in either place
    {0x10, -3, 1, "-.5", "0.5-"},
    {0x01, -3, 2, "-.5", "-  0.50"},
    {0x11, -3, 2, "-.5", "  0.50-"},
    {0x00, 2, 0, "007", "99"},          // the integer part is measured as written
    {0x00, 0, 2, "0.5", "0.99"},
    {0x00, 0, 0, "0.5", "0"},
    {0x00, 3, 2, "9.9 5", "9.9!"},      // characters are copied and carried as they stand
    {0x00, 3, 2, "9.9x5", "10.00"},     // anything from "9" up turns to "0" and carries
    {0x00, 3, 2, "1.x95", "2.00"},
    {0x00, 5, 1, "12.34.5", "12.3"},
    {0x00, 5, 2, "1.2.8", "1.2/"},      // a later "." is a fraction character and takes the carry
    {0x00, -18, 18, "-.000000000000000001", "-0.000000000000000001"},
    {0x00, 18, 0, "999999999999999999.5", "999999999999999999"},
};

TEST(FormatNumber, WritesFieldForms) {
  for (const NumberCase& c : FORMATTED) {
    char out[41];
    format_number(out, c.format, c.int_digits, c.decimals, c.in);
    EXPECT_STREQ(out, c.out) << "format " << int(c.format) << " (" << c.int_digits << ", " << c.decimals
                             << ") '" << c.in << "'";
  }
}

TEST(FormatNumber, CutsAtTheBuffer) {
  char out[41];
  std::memset(out, '#', sizeof out);
  // The zero fill of a 30000-digit field alone exceeds the buffer, so its 11 characters are all
  // leading zeros.
  format_number(TextBuffer(out, 12), 0x05, 30000, 60000, "-1.5");
  EXPECT_EQ(std::string(out), std::string(11, '0'));
  EXPECT_EQ(out[12], '#');
  const std::string digits(5000, '9');
  // The carry runs through all 5000 nines and adds a digit in front. The leading 1 shows that the
  // cut text comes from the rounded number, not from the first nines of the input.
  format_number(TextBuffer(out, 12), 0x00, 20000, 2, (digits + ".995").c_str());
  EXPECT_EQ(std::string(out), "10000000000");
  // The two decimals are "29" and the next character is 9, so the result rounds to "1.30"; the
  // rest of the long fraction changes nothing.
  format_number(TextBuffer(out, 12), 0x00, 3, 2, ("1.2" + digits).c_str());
  EXPECT_STREQ(out, "1.30");
  // 5000 integer digits overflow a field of 3, which gives the nines of the field's own size and
  // not a cut of the input.
  format_number(TextBuffer(out, 12), 0x00, 3, 2, (digits + ".1").c_str());
  EXPECT_STREQ(out, "999.99");
}

TEST(NumberFormats, LeaveTheOutputAloneForAnInvalidFormat) {
  // Each of these values has bit 6 or bit 7 set. 0x3F, with all the lower bits set, is accepted in
  // the table for canonical_number, so the limit lies between bits 5 and 6.
  for (uint8_t format : {uint8_t{0x40}, uint8_t{0x80}, uint8_t{0xFF}}) {
    char out[41] = "untouched";
    format_number(out, format, 3, 2, "12.5");
    EXPECT_STREQ(out, "untouched");
    canonical_number(out, format, 3, 2, "12.5");
    EXPECT_STREQ(out, "untouched");
  }
}

}  // namespace
