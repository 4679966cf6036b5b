/*
 * Converts between calendar moments and a count of seconds, and works out what a ClockSetting
 * shows. Readings and shifts go through moment_seconds, add, and come back through moment_at, so
 * carries over days, months and years happen in one place. The caller passes in the host time;
 * only host_moment depends on the local time zone.
 */
#include "platform/clock.h"

#include <cstdio>

namespace {

constexpr int64_t kSecondsPerDay = 86400;

// Rounds down where plain division rounds towards zero, so a moment before 1970 falls on the right
// day: -1 / 86400 gives -1, not 0.
int64_t floor_div(int64_t a, int64_t b) { return a / b - (a % b != 0 && (a < 0) != (b < 0)); }

// Days since 1970-01-01 of a proleptic Gregorian date (H. Hinnant's algorithm).
int64_t days_from_civil(int64_t y, int m, int d) {
  // Years are counted from March, which puts the leap day last, so January and February belong to
  // the year before. 1970-01-01 becomes year 1969, era 4, doe 135080, and 584388 + 135080 - 719468
  // = 0.
  y -= m <= 2;
  const int64_t era = floor_div(y, 400);
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

void civil_from_days(int64_t z, ClockMoment& m) {
  z += 719468;
  const int64_t era = floor_div(z, 146097);
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  m.day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  // mp counts months from March as 0, so 10 and 11 are January and February; the next line moves
  // those into the following year.
  m.month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  m.year = static_cast<int>(yoe + era * 400 + (m.month <= 2));
}

ClockMoment host_moment(std::time_t host_now) {
  std::tm tm{};
  localtime_r(&host_now, &tm);
  return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

ClockSetting running_from(const ClockMoment& moment, std::time_t host_now) {
  ClockSetting c;
  c.running = true;
  c.moment = moment;
  c.since = host_now;
  return c;
}

}  // namespace

int days_in_month(int year, int month) {
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12) return 0;
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return kDays[month - 1] + (month == 2 && leap);
}

std::optional<ClockSetting> parse_clock(const std::string& text) {
  // Exactly the documented form: every digit written, nothing before or after.
  constexpr char kForm[] = "dddd-dd-ddTdd:dd:dd";
  if (text.size() != sizeof kForm - 1) return std::nullopt;
  for (size_t i = 0; i < text.size(); ++i) {
    const bool digit = text[i] >= '0' && text[i] <= '9';
    if (kForm[i] == 'd' ? !digit : text[i] != kForm[i]) return std::nullopt;
  }
  auto field = [&](size_t at, size_t length) { return std::stoi(text.substr(at, length)); };
  const ClockMoment m{field(0, 4), field(5, 2), field(8, 2), field(11, 2), field(14, 2), field(17, 2)};
  // Month 00 or 13 has 0 days, so this test refuses a bad month too.
  if (m.day < 1 || m.day > days_in_month(m.year, m.month)) return std::nullopt;
  if (m.hour > 23 || m.minute > 59 || m.second > 59) return std::nullopt;
  ClockSetting c;
  c.fixed = true;
  c.moment = m;
  return c;
}

std::string format_clock(const ClockMoment& m) {
  char text[40];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d", m.year, m.month, m.day, m.hour, m.minute,
                m.second);
  return text;
}

int64_t moment_seconds(const ClockMoment& m) {
  return days_from_civil(m.year, m.month, m.day) * kSecondsPerDay + m.hour * 3600 + m.minute * 60 + m.second;
}

ClockMoment moment_at(int64_t seconds) {
  ClockMoment m;
  const int64_t days = floor_div(seconds, kSecondsPerDay);
  // Rounding down keeps rest within 0 to 86399: for -1 it is 86399 on day -1, which is
  // 1969-12-31T23:59:59.
  const int64_t rest = seconds - days * kSecondsPerDay;
  civil_from_days(days, m);
  m.hour = static_cast<int>(rest / 3600);
  m.minute = static_cast<int>(rest / 60 % 60);
  m.second = static_cast<int>(rest % 60);
  return m;
}

ClockMoment clock_reading(const ClockSetting& c, std::time_t host_now) {
  if (c.fixed) return c.moment;
  // Only elapsed host seconds are added, so a change of the host's time zone does not move a
  // running clock.
  if (c.running) return moment_at(moment_seconds(c.moment) + (host_now - c.since));
  return host_moment(host_now);
}

ClockSetting clock_shifted(const ClockSetting& c, int64_t seconds, std::time_t host_now) {
  ClockSetting shifted = c;
  if (c.follows_host()) return running_from(moment_at(moment_seconds(host_moment(host_now)) + seconds), host_now);
  // A running clock keeps its since, so the time already elapsed still counts on top of the
  // shifted moment.
  shifted.moment = moment_at(moment_seconds(c.moment) + seconds);
  return shifted;
}

ClockSetting clock_set(const ClockSetting& c, const ClockMoment& moment, std::time_t host_now) {
  // The new moment needs a new since; with the old one the time elapsed before the setting would
  // be added to it.
  if (!c.fixed) return running_from(moment, host_now);
  ClockSetting set = c;
  set.moment = moment;
  return set;
}
