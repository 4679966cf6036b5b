/*
 * Turns the clock readings of dos_get_date and dos_get_time into numbers and into texts with
 * zero-padded parts. format_date and format_time read the clock on each call, empty the output and
 * append the parts to it. The flag bits are tested in a fixed order, so where several layouts are
 * set at once the first one tested wins.
 */
#include "records/date_time.h"

#include "decimal/integer_text.h"
#include "platform/dos.h"

namespace {

constexpr uint8_t DATE_YEAR_FIRST = 0x01;
constexpr uint8_t DATE_SHORT_YEAR = 0x02;
constexpr uint8_t DATE_NO_SEPARATOR = 0x04;
constexpr uint8_t DATE_YEAR_ONLY = 0x08;
constexpr uint8_t DATE_MONTH_ONLY = 0x10;
constexpr uint8_t DATE_DAY_ONLY = 0x20;
constexpr uint8_t DATE_MONTH_FIRST = 0x40;
constexpr uint8_t DATE_SLASH = 0x80;

// These bits share their values with the date flags but mean other things: 0x04 drops the
// separator of a date, yet reduces a time to its hour. A format byte therefore makes sense only
// together with its field type.
constexpr uint8_t TIME_SECONDS = 0x01;
constexpr uint8_t TIME_NO_COLON = 0x02;
constexpr uint8_t TIME_HOUR_ONLY = 0x04;
constexpr uint8_t TIME_MINUTE_ONLY = 0x08;
constexpr uint8_t TIME_SECOND_ONLY = 0x10;

// A number of the date or time and its width: two digits, or four for a full year.
struct Part {
  uint16_t value;
  uint16_t width;
};

void append_part(TextBuffer out, Part part) {
  // Room for the widest part, a four-digit year, and the terminator.
  char digits[5];
  zero_pad_int(part.value, part.width, digits);
  text_append(out, digits);
}

// 0 stands for no separator.
void append_separator(TextBuffer out, char separator) {
  if (separator != 0) text_append_char(out, separator);
}

void append_parts(TextBuffer out, Part first, Part second, Part third, char separator) {
  append_part(out, first);
  append_separator(out, separator);
  append_part(out, second);
  append_separator(out, separator);
  append_part(out, third);
}

}  // namespace

void get_date(uint16_t& year, uint16_t& month, uint16_t& day) {
  const DosDate date = dos_get_date();
  // Clocks that count only the last two digits of the year: 80 to 99 are the
  // 1900s, anything below 80 the 2000s.
  const int16_t delivered = static_cast<int16_t>(date.year);
  year = date.year;
  // A year of 24 becomes 2024 and 85 becomes 1985, while a full year such as 2024 falls in neither
  // range and stays as delivered.
  if (delivered < 80) {
    year = static_cast<uint16_t>(date.year + 2000);
  } else if (delivered < 100) {
    year = static_cast<uint16_t>(date.year + 1900);
  }
  month = date.month;
  day = date.day;
}

void get_time(uint16_t& hour, uint16_t& minute, uint16_t& second) {
  const DosTime time = dos_get_time();
  hour = time.hour;
  minute = time.minute;
  second = time.second;
}

void format_date(TextBuffer out, uint8_t flags) {
  char separator = '.';
  // The slash is tested first and so overrides the no-separator bit: flags 0x84 still give '/'.
  if ((flags & DATE_SLASH) != 0) {
    separator = '/';
  } else if ((flags & DATE_NO_SEPARATOR) != 0) {
    separator = 0;
  }
  uint16_t year, month, day;
  get_date(year, month, day);
  // The width travels with the year, so the short form applies in each layout that shows a year,
  // including the year alone.
  const Part y{year, static_cast<uint16_t>((flags & DATE_SHORT_YEAR) != 0 ? 2 : 4)};
  const Part m{month, 2};
  const Part d{day, 2};
  text_copy(out, "");
  // Single parts come before the full layouts and ignore the separator. For 5 March 2024, flags 0
  // give 05.03.2024, 0x40 gives 03.05.2024, 0x01 gives 2024.03.05 and 0x05 gives 20240305.
  if ((flags & DATE_YEAR_ONLY) != 0) {
    append_part(out, y);
  } else if ((flags & DATE_MONTH_ONLY) != 0) {
    append_part(out, m);
  } else if ((flags & DATE_DAY_ONLY) != 0) {
    append_part(out, d);
  } else if ((flags & DATE_YEAR_FIRST) != 0) {
    append_parts(out, y, m, d, separator);
  } else if ((flags & DATE_MONTH_FIRST) != 0) {
    append_parts(out, m, d, y, separator);
  } else {
    append_parts(out, d, m, y, separator);
  }
}

void format_time(TextBuffer out, uint8_t flags) {
  uint16_t hour, minute, second;
  get_time(hour, minute, second);
  text_copy(out, "");
  if ((flags & TIME_HOUR_ONLY) != 0) {
    append_part(out, Part{hour, 2});
  } else if ((flags & TIME_MINUTE_ONLY) != 0) {
    append_part(out, Part{minute, 2});
  } else if ((flags & TIME_SECOND_ONLY) != 0) {
    append_part(out, Part{second, 2});
  } else {
    const char separator = (flags & TIME_NO_COLON) != 0 ? 0 : ':';
    append_part(out, Part{hour, 2});
    append_separator(out, separator);
    append_part(out, Part{minute, 2});
    // Seconds count only in this branch. At 9:05:07, flags 0 give 09:05, 0x01 gives 09:05:07 and
    // 0x03 gives 090507, but 0x05 gives just 09.
    if ((flags & TIME_SECONDS) != 0) {
      append_separator(out, separator);
      append_part(out, Part{second, 2});
    }
  }
}
