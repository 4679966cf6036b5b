#pragma once
// The terminal's clock: the host's local time, a moment that stands still, or
// a moment that runs on with the host from when it was set. Moments are civil
// date and time without a zone; arithmetic on them goes through a count of
// seconds, so that a shift crosses month, year and leap-day ends exactly.
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>

struct ClockMoment {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  bool operator==(const ClockMoment&) const = default;
};

struct ClockSetting {
  bool fixed = false;    // the moment below, standing still
  bool running = false;  // the moment below held at host time `since`, running on from there
  ClockMoment moment;
  std::time_t since = 0;
  bool follows_host() const { return !fixed && !running; }
};

// Parses exactly YYYY-MM-DDTHH:MM:SS, a moment of the calendar, into a clock
// that stands still (any year: tests stand for clocks that deliver two-digit
// years).
std::optional<ClockSetting> parse_clock(const std::string& text);
// The years a terminal's clock can be set to.
constexpr int kClockFirstYear = 1980;
constexpr int kClockLastYear = 2099;
std::string format_clock(const ClockMoment& moment);
int days_in_month(int year, int month);
// Seconds since 1970-01-01T00:00:00 of the civil calendar, and back.
int64_t moment_seconds(const ClockMoment& moment);
ClockMoment moment_at(int64_t seconds);

// What the clock shows at host time host_now.
ClockMoment clock_reading(const ClockSetting& clock, std::time_t host_now);
// The clock moved by seconds: a still clock stays still, the host's clock
// becomes a running one.
ClockSetting clock_shifted(const ClockSetting& clock, int64_t seconds, std::time_t host_now);
// The clock set to a moment: a still clock stays still, any other runs on from it.
ClockSetting clock_set(const ClockSetting& clock, const ClockMoment& moment, std::time_t host_now);
