/*
 * Checks conversions between int32_t and decimal text, including zero-padded output, with tables
 * that lean on the ends of the 32-bit range.
 */
#include <gtest/gtest.h>

#include "decimal/integer_text.h"

namespace {

TEST(IntegerText, TextToLong) {
  // Reading stops at the first character that is no digit, and "+" is no sign here. Values wrap
  // modulo 2^32, so "4294967296" gives 0.
  const std::pair<const char*, int32_t> cases[] = {
      {"-123", -123}, {"007", 7}, {"12a3", 12}, {"", 0}, {"-", 0}, {"+5", 0},
      {"2147483647", 2147483647}, {"2147483648", INT32_MIN}, {"4294967296", 0}, {"-2147483648", INT32_MIN},
  };
  for (auto [text, value] : cases) EXPECT_EQ(text_to_long(text), value) << text;
}

TEST(IntegerText, LongToText) {
  // INT32_MIN has no positive counterpart in int32_t, so it cannot simply be negated.
  const std::pair<int32_t, const char*> cases[] = {
      {0, "0"}, {-5, "-5"}, {10, "10"}, {1000000000, "1000000000"},
      {2147483647, "2147483647"}, {INT32_MIN, "-2147483648"},
  };
  for (auto [value, text] : cases) {
    IntegerText out;
    long_to_text(value, out);
    EXPECT_STREQ(out, text) << value;
  }
}

TEST(IntegerText, ZeroPadInt) {
  struct Case {
    int32_t value;
    uint16_t width;
    const char* text;
  };
  // The lowest digits are kept: 12345 in width 3 gives "345".
  const Case cases[] = {{5, 3, "005"}, {12345, 3, "345"}, {0, 2, "00"}, {77, 0, ""}, {2024, 4, "2024"}};
  for (const Case& c : cases) {
    char out[12];
    zero_pad_int(c.value, c.width, out);
    EXPECT_STREQ(out, c.text) << c.value;
  }
}

TEST(IntegerText, ZeroPadIntIsCutAtItsBuffer) {
  char out[4] = {'x', 'x', 'x', 'x'};
  zero_pad_int(5, 200, out);
  EXPECT_STREQ(out, "005");  // the last three of 200 characters
}

}  // namespace
