/*
 * Checks clock settings, which either stand still at a moment or run along with the host's
 * seconds. Text becomes a setting through parse_clock, clock_set and clock_shifted derive new
 * settings from it, and clock_reading turns a setting and a host time into the moment shown. The
 * host time is passed in as a plain number, so the tests move time forward without waiting.
 * Calendar arithmetic is checked in both directions, by shifting and by counting seconds back.
 */
#include "platform/clock.h"

#include <gtest/gtest.h>

namespace {

// Dereferences the result unchecked, so the text must be a moment that parse_clock accepts.
ClockMoment at(const char* text) { return parse_clock(text)->moment; }

TEST(Clock, ShiftsCrossMonthYearAndLeapDayEnds) {
  struct Case {
    const char* from;
    int64_t seconds;
    const char* to;
  };
  constexpr int64_t kHour = 3600, kDay = 86400;
  const Case cases[] = {
      {"2024-03-07T23:59:59", 1, "2024-03-08T00:00:00"},
      {"2023-12-31T23:30:00", kHour, "2024-01-01T00:30:00"},
      {"2024-01-01T00:00:00", -1, "2023-12-31T23:59:59"},
      {"2024-02-28T12:00:00", kDay, "2024-02-29T12:00:00"},   // leap year
      {"2023-02-28T12:00:00", kDay, "2023-03-01T12:00:00"},   // common year
      {"2100-02-28T00:00:00", kDay, "2100-03-01T00:00:00"},   // century, not leap
      {"2000-02-28T00:00:00", kDay, "2000-02-29T00:00:00"},   // 400th year, leap
      {"2024-03-01T00:05:00", -10 * 60, "2024-02-29T23:55:00"},
      {"2024-04-30T10:00:00", 31 * kDay, "2024-05-31T10:00:00"},
      {"1999-12-31T23:59:59", 1, "2000-01-01T00:00:00"},
      {"1969-12-31T23:59:59", 1, "1970-01-01T00:00:00"},      // the epoch of the count
      {"2024-02-29T00:00:00", 365 * kDay, "2025-02-28T00:00:00"},
  };
  for (const Case& c : cases) {
    // A parsed setting is a still one, so the host time of 0 in the shift below does not show in
    // the result.
    ClockSetting still = *parse_clock(c.from);
    const ClockSetting shifted = clock_shifted(still, c.seconds, 0);
    EXPECT_TRUE(shifted.fixed) << c.from;
    EXPECT_EQ(format_clock(shifted.moment), c.to) << c.from << " " << c.seconds;
    // Takes the same step backwards through the count of seconds, so the row from 2023-02-28 to
    // 2023-03-01 also checks that a day before 1 March is 28 February.
    EXPECT_EQ(moment_at(moment_seconds(at(c.to)) - c.seconds), at(c.from)) << c.to;
  }
}

TEST(Clock, ParsesOnlyRealMoments) {
  for (const char* good : {"2024-02-29T00:00:00", "2023-12-31T23:59:59", "0000-01-01T00:00:00"})
    EXPECT_TRUE(parse_clock(good)) << good;
  // Each text breaks one thing: a day its month lacks, month 13 or 0, hour 24, minute 60, a blank
  // for the T, or a trailing Z.
  for (const char* bad : {"2023-02-29T00:00:00", "2024-04-31T12:00:00", "2024-13-01T00:00:00",
                          "2024-01-01T24:00:00", "2024-01-01T00:60:00", "2024-01-01 00:00:00",
                          "2024-01-01T00:00:00Z", "2024-00-10T00:00:00"})
    EXPECT_FALSE(parse_clock(bad)) << bad;
}

TEST(Clock, RunningClockMovesWithTheHostFromWhereItWasSet) {
  ClockSetting still = *parse_clock("2024-03-07T23:59:50");
  EXPECT_EQ(clock_reading(still, 1000), clock_reading(still, 5000));

  // Host second 1000 is tied to 23:59:50, so at 1015 the clock has gone 15 seconds on and passed
  // midnight to 00:00:05.
  const ClockSetting running = clock_set(ClockSetting{}, at("2024-03-07T23:59:50"), 1000);
  EXPECT_TRUE(running.running);
  EXPECT_EQ(format_clock(clock_reading(running, 1000)), "2024-03-07T23:59:50");
  EXPECT_EQ(format_clock(clock_reading(running, 1015)), "2024-03-08T00:00:05");
  // A shift keeps it running from the moment it shows.
  const ClockSetting later = clock_shifted(running, 86400, 1015);
  EXPECT_EQ(format_clock(clock_reading(later, 1015)), "2024-03-09T00:00:05");
  EXPECT_EQ(format_clock(clock_reading(later, 1016)), "2024-03-09T00:00:06");
  // Setting a still clock leaves it still.
  const ClockSetting set = clock_set(still, at("2025-01-01T00:00:00"), 1000);
  EXPECT_TRUE(set.fixed);
  EXPECT_EQ(format_clock(clock_reading(set, 9999)), "2025-01-01T00:00:00");
}

TEST(Clock, ShiftingTheHostClockStartsARunningOne) {
  const ClockSetting host;
  const std::time_t now = 1700000000;
  const ClockSetting shifted = clock_shifted(host, 3600, now);
  ASSERT_TRUE(shifted.running);
  // 3610 is the shift of 3600 plus the 10 seconds the host moved on. Measuring from the host's own
  // reading avoids writing down a date for now.
  EXPECT_EQ(moment_seconds(clock_reading(shifted, now + 10)), moment_seconds(clock_reading(host, now)) + 3610);
}

}  // namespace
