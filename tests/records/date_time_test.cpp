/*
 * Checks the date and time texts against a clock that FixedClock holds at a chosen moment for as
 * long as it is in scope. Each text is produced from a byte of flags, and the tables of cases
 * include combinations where several flags compete. The year correction and the cutting at small
 * buffers have their own cases.
 */
#include "records/date_time.h"

#include <gtest/gtest.h>

#include <string>

#include "records/records_support.h"

namespace {

std::string date_text(uint8_t flags) {
  // Ten characters for the longest form, such as 07.03.2024, and the terminating zero. No length
  // is passed, so the functions have to take it from the array's type; a plain pointer would not
  // carry it.
  char out[11];
  format_date(out, flags);
  return out;
}

std::string time_text(uint8_t flags) {
  char out[11];
  format_time(out, flags);
  return out;
}

struct FormatCase {
  uint8_t flags;
  const char* text;
};

TEST(FormatDate, LaysOutTheDateByItsFlags) {
  FixedClock clock("2024-03-07T14:05:09");
  // Where flags compete, one wins: a slash (0x80) overrides the missing separator (0x04), year
  // first (0x01) overrides month first (0x40), and among the single parts the year (0x08) goes
  // before the month (0x10) and the month before the day (0x20). 0xFF therefore gives just the
  // short year.
  const FormatCase cases[] = {
      {0x00, "07.03.2024"}, {0x02, "07.03.24"},   {0x04, "07032024"}, {0x06, "070324"},
      {0x80, "07/03/2024"}, {0x84, "07/03/2024"}, {0x40, "03.07.2024"}, {0xC2, "03/07/24"},
      {0x01, "2024.03.07"}, {0x03, "24.03.07"},   {0x81, "2024/03/07"}, {0x08, "2024"},
      {0x0A, "24"},         {0x10, "03"},         {0x20, "07"},       {0x09, "2024"},
      {0x41, "2024.03.07"}, {0x38, "2024"},       {0x30, "03"},       {0xFF, "24"},
  };
  for (const FormatCase& c : cases) EXPECT_EQ(date_text(c.flags), c.text) << "flags " << int{c.flags};
}

TEST(FormatTime, LaysOutTheTimeByItsFlags) {
  FixedClock clock("2024-03-07T14:05:09");
  // The hour (0x04) wins over the minute (0x08), and the minute over the second (0x10). The top
  // three bits change nothing: 0xE1 gives the same text as 0x01.
  const FormatCase cases[] = {
      {0x00, "14:05"}, {0x01, "14:05:09"}, {0x02, "1405"}, {0x03, "140509"}, {0x04, "14"},
      {0x08, "05"},    {0x10, "09"},       {0x0C, "14"},   {0x18, "05"},     {0xE1, "14:05:09"},
      {0xE0, "14:05"},
  };
  for (const FormatCase& c : cases) EXPECT_EQ(time_text(c.flags), c.text) << "flags " << int{c.flags};
}

TEST(FormatTime, MidnightKeepsItsZeros) {
  FixedClock clock("2024-03-07T00:00:00");
  EXPECT_EQ(time_text(0x01), "00:00:00");
}

// Years 0 to 79 have 2000 added and 80 to 99 have 1900 added; from 100 on the year is taken as it
// is.
TEST(GetDate, TwoDigitYearsAreCorrectedIntoTheirCentury) {
  const struct {
    const char* moment;
    uint16_t year;
  } cases[] = {
      {"0000-01-02T00:00:00", 2000}, {"0005-01-02T00:00:00", 2005}, {"0079-01-02T00:00:00", 2079},
      {"0080-01-02T00:00:00", 1980}, {"0099-01-02T00:00:00", 1999}, {"0100-01-02T00:00:00", 100},
      {"1999-01-02T00:00:00", 1999}, {"2024-01-02T00:00:00", 2024},
  };
  for (const auto& c : cases) {
    FixedClock clock(c.moment);
    uint16_t year = 0, month = 0, day = 0;
    get_date(year, month, day);
    EXPECT_EQ(year, c.year) << c.moment;
    EXPECT_EQ(month, 1);
    EXPECT_EQ(day, 2);
  }
}

TEST(FormatDate, TheYear2000HasTwoZerosInShortForm) {
  FixedClock clock("2000-12-31T23:59:58");
  EXPECT_EQ(date_text(0x02), "31.12.00");
  EXPECT_EQ(date_text(0x0A), "00");
  uint16_t hour = 0, minute = 0, second = 0;
  get_time(hour, minute, second);
  // Joins the three parts into one number, 23 * 10000 + 59 * 100 + 58, so that a single comparison
  // covers them all.
  EXPECT_EQ(hour * 10000 + minute * 100 + second, 235958);
}

TEST(FormatDate, CutsAtASmallBuffer) {
  FixedClock clock("2024-03-07T14:05:09");
  char small[5];
  format_date(small, 0x00);
  // Five bytes hold four characters and the terminating zero, so the text is cut in the middle of
  // the month.
  EXPECT_STREQ(small, "07.0");
  format_time(small, 0x01);
  EXPECT_STREQ(small, "14:0");
}

}  // namespace
