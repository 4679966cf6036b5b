#include "decimal/formats.h"

namespace {

// Writes into a caller's buffer, dropping what lies past its capacity while
// still counting it, so that a later cut can be placed by position.
struct TextWriter {
  TextBuffer out;
  size_t length = 0;

  void put(char c) {
    if (length + 1 < out.capacity) out.data[length] = c;
    ++length;
  }
  void repeat(char c, long count) {
    for (long i = 0; i < count && length + 1 < out.capacity; ++i) put(c);
  }
  void end_at(size_t position) {
    const size_t end = position < out.capacity - 1 ? position : out.capacity - 1;
    out.data[end] = 0;
  }
  void end() { end_at(length); }
};

bool is_digit(char c) { return c >= '0' && c <= '9'; }

size_t length_of(const char* text) {
  size_t length = 0;
  while (text[length] != 0) ++length;
  return length;
}

}  // namespace

void justify_text(TextBuffer out, uint8_t flags, uint16_t width, const char* in) {
  if (out.capacity == 0) return;  // no room even for the terminator: left alone
  TextWriter writer{out};
  if ((flags & FORMAT_PAD) == 0) {
    for (size_t i = 0; i < width && in[i] != 0; ++i) writer.put(in[i]);
  } else if ((flags & FORMAT_LEFT) != 0) {
    size_t i = 0;
    for (; i < width && in[i] != 0; ++i) writer.put(in[i]);
    writer.repeat(' ', static_cast<long>(width - i));
  } else {
    const char fill = (flags & FORMAT_ZERO_FILL) != 0 ? '0' : ' ';
    const size_t length = length_of(in);
    const size_t missing = width > length ? width - length : 0;
    writer.repeat(fill, static_cast<long>(missing));
    for (size_t i = length + missing - width; i < length; ++i) writer.put(in[i]);
  }
  writer.end();
}

namespace {

// Where canonical_number finds the sign of a signed field; returns the input
// with a leading sign character dropped.
const char* read_sign(const char* in, uint8_t format, bool& negative) {
  if ((format & FORMAT_SIGN_AFTER) != 0) {
    const size_t length = length_of(in);
    negative = length > 0 && in[length - 1] == '-';
    return in;
  }
  negative = in[0] == '-';
  return (in[0] == '-' || in[0] == '+' || in[0] == ' ') ? in + 1 : in;
}

}  // namespace

void canonical_number(TextBuffer out, uint8_t format, int16_t int_digits, uint16_t decimals,
                      const char* in) {
  if (format >= FORMAT_INVALID || out.capacity == 0) return;
  const long n = int_digits < 0 ? -long{int_digits} : long{int_digits};
  bool negative = false;
  if (int_digits < 0) in = read_sign(in, format, negative);
  TextWriter writer{out};
  if (negative) writer.put('-');
  const bool separators = (format & FORMAT_NO_POINT) == 0;
  bool leading_zero = true;
  bool point = false;
  size_t end_mark = 0;
  long decimals_left = decimals;
  for (long j = 0; in[j] != 0; ++j) {
    const char c = in[j];
    if (is_digit(c) && !(leading_zero && c == '0')) {
      writer.put(c);
      leading_zero = false;
      if (point && decimals_left > 0) {
        if (c != '0') end_mark = writer.length;
        --decimals_left;
      }
    }
    if (!point && (j == n - 1 || (separators && (c == '.' || c == ',')))) {
      if (leading_zero) writer.put('0');
      leading_zero = false;
      end_mark = writer.length;
      writer.put('.');
      point = true;
    }
  }
  if (point) {
    writer.end_at(end_mark);
  } else {
    writer.end();
  }
}

namespace {

// The number text of format_number, split at its first "." and rounded to the
// field without a working copy: the kept characters are the integer part
// ("0" when empty) and the first d fraction characters, a rounding carry turns
// those from carry_stop on into "0" and the one at carry_stop up by one.
struct FieldNumber {
  const char* integer;
  size_t integer_length;
  const char* fraction;
  size_t fraction_length;
  long carry_stop = -1;      // no carry below 0
  bool carried_out = false;  // the carry passed the first digit: "1" and zeros
  bool overflow = false;     // all nines

  char kept(size_t position) const {
    if (carried_out) return position == 0 ? '1' : '0';
    const char c = position < integer_length ? integer[position] : fraction[position - integer_length];
    if (carry_stop < 0 || static_cast<long>(position) < carry_stop) return c;
    if (static_cast<long>(position) > carry_stop) return '0';
    return static_cast<char>(c + 1);
  }

  static bool carries(char c) { return static_cast<unsigned char>(c) >= '9'; }

  // Round half up on fraction character d; a character from "9" up carries.
  void round(size_t d) {
    if (fraction[d] < '5' || fraction[d] > '9') return;
    long position = static_cast<long>(integer_length + d) - 1;
    while (position >= 0 && carries(kept(static_cast<size_t>(position)))) --position;
    if (position >= 0) {
      carry_stop = position;
    } else {
      carried_out = true;
      ++integer_length;
    }
  }
};

FieldNumber split_number(const char* in) {
  FieldNumber number{};
  number.integer = in;
  while (in[number.integer_length] != 0 && in[number.integer_length] != '.') ++number.integer_length;
  number.fraction = in + number.integer_length + (in[number.integer_length] == '.' ? 1 : 0);
  number.fraction_length = length_of(number.fraction);
  if (number.integer_length == 0) {
    number.integer = "0";
    number.integer_length = 1;
  }
  return number;
}

}  // namespace

void format_number(TextBuffer out, uint8_t format, int16_t int_digits, uint16_t decimals,
                   const char* in) {
  if (format >= FORMAT_INVALID || out.capacity == 0) return;
  const bool is_signed = int_digits < 0;
  const size_t n = static_cast<size_t>(is_signed ? -long{int_digits} : long{int_digits});
  const size_t d = decimals;
  const bool negative = in[0] == '-';
  FieldNumber number = split_number(negative ? in + 1 : in);
  if (number.integer_length <= n && number.fraction_length > d) number.round(d);
  number.overflow = number.integer_length > n;
  const size_t integer_length = number.overflow ? n : number.integer_length;
  const bool pad = (format & FORMAT_PAD) != 0;
  const bool left = (format & FORMAT_LEFT) != 0;
  const bool sign_after = (format & FORMAT_SIGN_AFTER) != 0;
  const char sign = negative ? '-' : ' ';
  TextWriter writer{out};
  if (is_signed && !sign_after) writer.put(sign);
  const auto fill = static_cast<long>(n - integer_length);
  if (pad && !left) writer.repeat((format & FORMAT_ZERO_FILL) != 0 ? '0' : ' ', fill);
  for (size_t i = 0; i < integer_length && writer.length < out.capacity; ++i)
    writer.put(number.overflow ? '9' : number.kept(i));
  if (integer_length == 0) writer.put('0');
  if (d > 0) {
    if ((format & FORMAT_NO_POINT) == 0) writer.put((format & FORMAT_COMMA) != 0 ? ',' : '.');
    const size_t shown = number.overflow ? d : (number.fraction_length < d ? number.fraction_length : d);
    for (size_t i = 0; i < shown && writer.length < out.capacity; ++i)
      writer.put(number.overflow ? '9' : number.kept(number.integer_length + i));
    writer.repeat('0', static_cast<long>(d - shown));
  }
  if (pad && left) writer.repeat(' ', fill);
  if (is_signed && sign_after) writer.put(sign);
  writer.end();
}
