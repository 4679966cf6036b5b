// The necessary conditions behind next_candidate, from how a field is parsed:
// an "A" field's value is its first 39 characters, each control code or one
// behind a NUL of the line a blank; an "N" field's value is made of a run of
// the digits of its text, cut behind the decimals, and so are the
// significant digits of any number equal to it. Records are looked at eight
// bytes at a time, in windows that never leave the record.
#include "records/key_filter.h"

#include <cstring>

#include "core/text.h"
#include "decimal/formats.h"

namespace {

constexpr int32_t kWindow = 8;

bool is_digit(char c) { return static_cast<unsigned char>(c) - unsigned{'0'} < 10u; }

uint64_t load(const char* bytes) {
  uint64_t word;
  std::memcpy(&word, bytes, sizeof word);
  return word;
}

// Windows over bytes first to end of the record, shifted back where the
// record ends sooner; mask_of(i) says whether byte i counts and value_of(i)
// what it must be. False when the record is shorter than a window.
template <typename Mask, typename Value>
bool add_windows(KeyFilter& filter, int32_t first, int32_t end, Mask mask_of, Value value_of) {
  if (filter.record_length < kWindow) return false;
  for (int32_t at = first; at < end; at += kWindow) {
    const int32_t offset = at + kWindow <= filter.record_length ? at : filter.record_length - kWindow;
    KeyFilter::Window w{offset, 0, 0};
    for (int32_t b = 0; b < kWindow; ++b) {
      const int32_t i = offset + b;
      if (i < at || i >= end || !mask_of(i)) continue;
      w.mask |= uint64_t{0xFF} << (8 * b);
      w.value |= uint64_t{static_cast<unsigned char>(value_of(i))} << (8 * b);
    }
    if (w.mask != 0) filter.windows[filter.window_count++] = w;
  }
  return true;
}

// A key of other characters than the value's width, or one with a control
// code, matches nothing; a non-blank character must stand in the record.
void text_filter(KeyFilter& filter, const FieldDef& field, int32_t position, const char* key) {
  const int32_t width = field.width < int32_t{kScratchSize} - 1 ? field.width : int32_t{kScratchSize} - 1;
  if (static_cast<int32_t>(text_length(key)) != width) return;
  for (int32_t i = 0; i < width; ++i) {
    const auto c = static_cast<unsigned char>(key[i]);
    if (c < ' ' || (c != ' ' && position + i >= filter.record_length)) return;
  }
  filter.kind = KeyFilter::Kind::Any;
  const auto blank = [&](int32_t i) { return key[i - position] != ' '; };
  const auto byte = [&](int32_t i) { return key[i - position]; };
  const int32_t end = position + width < filter.record_length ? position + width : filter.record_length;
  if (add_windows(filter, position, end, blank, byte)) filter.kind = KeyFilter::Kind::Text;
}

void number_filter(KeyFilter& filter, const FieldDef& field, int32_t position, const DecimalOperand* number) {
  if (number == nullptr) return;  // compares as no match with every value
  filter.kind = KeyFilter::Kind::Any;
  // A field of an invalid format keeps its value whatever the record holds.
  if (number->magnitude == 0 || field.format >= FORMAT_INVALID) return;
  // The key's digits as the parsed number keeps them: no leading zeros, no
  // trailing zeros of a fraction. A value equal to it writes its integer
  // digits in the text's order, its zeros at the end included.
  const int32_t count = number->length;
  std::memcpy(filter.digits, number->digits, static_cast<size_t>(count));
  filter.digit_count = count;
  filter.field_offset = position;
  const int32_t end = position + field.width < filter.record_length ? position + field.width : filter.record_length;
  filter.field_length = end > position ? end - position : 0;
  const auto all = [](int32_t) { return true; };
  const auto none = [](int32_t) { return '\0'; };
  if (add_windows(filter, position, end, all, none)) filter.kind = KeyFilter::Kind::Number;
  // The places in a single window where all of the key's digits lie in the field.
  filter.key_starts = 0;
  if (filter.window_count != 1 || count > kWindow) return;
  filter.key_starts = filter.windows[0].mask & 0x8080808080808080u;
  for (int32_t i = 1; i < count; ++i) filter.key_starts &= filter.windows[0].mask >> (8 * i);
  filter.first_digit = 0x0101010101010101u * static_cast<unsigned char>(filter.digits[0]);
}

bool windows_match(const KeyFilter& filter, const char* record) {
  for (int i = 0; i < filter.window_count; ++i) {
    const KeyFilter::Window& w = filter.windows[i];
    if (((load(record + w.offset) ^ w.value) & w.mask) != 0) return false;
  }
  return true;
}

constexpr uint64_t kOnes = 0x0101010101010101u;

// 0x80 in each byte of word that is a digit.
uint64_t digit_flags(uint64_t word) {
  const uint64_t x = word ^ (kOnes * '0');  // a digit becomes 0 to 9
  const uint64_t low = x & (kOnes * 0x7F);
  return ~((low + kOnes * 0x76) | x) & (kOnes * 0x80);
}

// The digit bytes under the windows' masks, eight at a time.
int32_t digit_bytes(const KeyFilter& filter, const char* record) {
  int32_t count = 0;
  for (int i = 0; i < filter.window_count; ++i) {
    const KeyFilter::Window& w = filter.windows[i];
    count += static_cast<int32_t>((((digit_flags(load(record + w.offset)) & w.mask) >> 7) * kOnes) >> 56);  // the bytes' sum
  }
  return count;
}

// 0x80 in each byte of word that is 0.
uint64_t zero_flags(uint64_t word) {
  constexpr uint64_t kLow = kOnes * 0x7F;
  return ~(((word & kLow) + kLow) | word) & (kOnes * 0x80);
}

// A field in one window, decided in the word where its digits stand
// together (as in "  999000" or "000123"): whether the key's digits stand
// at some place among them. Undecided (-1) when other bytes stand between
// its digits, whose digits then follow each other across them.
inline int one_window_digits_follow(const KeyFilter& filter, uint64_t word) {
  // 0x80 where the key's digits begin, each byte of it in the field.
  uint64_t found = filter.key_starts & zero_flags(word ^ filter.first_digit);
  for (int i = 1; found != 0 && i < filter.digit_count; ++i)
    found &= zero_flags((word >> (8 * i)) ^ (kOnes * static_cast<unsigned char>(filter.digits[i])));
  if (found != 0) return 1;
  const uint64_t digits = ((digit_flags(word) & filter.windows[0].mask) >> 7) * 0xFF;
  return ((digits + (digits & (~digits + 1))) & digits) == 0 ? 0 : -1;
}

bool digits_follow(const KeyFilter& filter, const char* record) {
  if (filter.key_starts != 0) {
    const int decided = one_window_digits_follow(filter, load(record + filter.windows[0].offset));
    if (decided >= 0) return decided == 1;
  }
  if (digit_bytes(filter, record) < filter.digit_count) return false;
  char digits[kRecordLineSize];
  int32_t count = 0;
  const char* field = record + filter.field_offset;
  for (int32_t i = 0; i < filter.field_length; ++i) {
    if (is_digit(field[i])) digits[count++] = field[i];
  }
  const int32_t want = filter.digit_count;
  for (int32_t at = 0; at + want <= count; ++at) {
    if (std::memcmp(digits + at, filter.digits, static_cast<size_t>(want)) == 0) return true;
  }
  return false;
}

template <typename Test>
int32_t first_passing(const KeyFilter& filter, const char* records, int32_t count, Test test) {
  const int32_t length = filter.record_length;
  for (int32_t i = 0; i < count; ++i) {
    if (test(filter, records + int64_t{i} * length)) return i;
  }
  return count;
}

// Numbers in one window, the records' words read in one loop.
int32_t first_number_in_one_window(const KeyFilter& filter, const char* records, int32_t count) {
  const char* at = records + filter.windows[0].offset;
  const int32_t length = filter.record_length;
  for (int32_t i = 0; i < count; ++i, at += length) {
    const int decided = one_window_digits_follow(filter, load(at));
    if (decided == 1 || (decided < 0 && digits_follow(filter, records + int64_t{i} * length))) return i;
  }
  return count;
}

}  // namespace

void key_filter_for(KeyFilter& filter, const FieldDef& field, int32_t position, int32_t record_length,
                    const char* key, const DecimalOperand* number) {
  filter.kind = KeyFilter::Kind::None;
  filter.record_length = record_length;
  filter.window_count = 0;
  filter.digit_count = 0;
  filter.key_starts = 0;
  if (field.type == 'A') text_filter(filter, field, position, key);
  if (field.type == 'N') number_filter(filter, field, position, number);
}

int32_t next_candidate(const KeyFilter& filter, const char* records, int32_t count) {
  switch (filter.kind) {
    case KeyFilter::Kind::None: return count;
    case KeyFilter::Kind::Any: return 0;
    case KeyFilter::Kind::Text: return first_passing(filter, records, count, windows_match);
    case KeyFilter::Kind::Number:
      if (filter.key_starts != 0) return first_number_in_one_window(filter, records, count);
      return first_passing(filter, records, count, digits_follow);
  }
  return 0;
}
