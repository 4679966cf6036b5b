// The necessary conditions behind could_match, from how a field is parsed:
// an "A" field's value is its first 39 characters, each control code or one
// behind a NUL of the line a blank; an "N" field's value is made of a run of
// the digits of its text, cut behind the decimals, and so are the
// significant digits of any number equal to it.
#include "records/key_filter.h"

#include <cstring>

#include "core/text.h"
#include "decimal/formats.h"

namespace {

bool is_digit(char c) { return static_cast<unsigned char>(c) - unsigned{'0'} < 10u; }

int32_t field_span(const FieldDef& field, int32_t position, int32_t record_length) {
  const int32_t end = position + field.width;
  const int32_t last = end < record_length ? end : record_length;
  return last > position ? last - position : 0;
}

// A key of other characters than the value's width, or one with a control
// code, matches nothing; a non-blank character must stand in the record.
void text_filter(KeyFilter& filter, const FieldDef& field, int32_t position, int32_t record_length,
                 const char* key) {
  const int32_t width = field.width < int32_t{kScratchSize} - 1 ? field.width : int32_t{kScratchSize} - 1;
  if (static_cast<int32_t>(text_length(key)) != width) return;
  filter.kind = KeyFilter::Kind::Text;
  for (int32_t i = 0; i < width;) {
    const auto c = static_cast<unsigned char>(key[i]);
    if (c == ' ') {
      ++i;
      continue;
    }
    int32_t end = i;
    while (end < width && static_cast<unsigned char>(key[end]) > ' ') ++end;
    if (c < ' ' || position + end > record_length) {
      filter.kind = KeyFilter::Kind::None;
      return;
    }
    filter.runs[filter.run_count++] = KeyFilter::Run{position + i, end - i, key + i};
    i = end;
  }
}

void number_filter(KeyFilter& filter, const FieldDef& field, int32_t position, int32_t record_length,
                   const DecimalOperand* number) {
  if (number == nullptr) return;  // compares as no match with every value
  filter.kind = KeyFilter::Kind::Any;
  // A field of an invalid format keeps its value whatever the record holds.
  if (number->magnitude == 0 || field.format >= FORMAT_INVALID) return;
  int32_t count = number->length;
  while (count > 0 && number->digits[count - 1] == '0') --count;
  std::memcpy(filter.digits, number->digits, static_cast<size_t>(count));
  filter.digit_count = count;
  filter.field_offset = position;
  filter.field_length = field_span(field, position, record_length);
  filter.kind = KeyFilter::Kind::Number;
}

bool runs_stand(const KeyFilter& filter, const char* record) {
  for (int i = 0; i < filter.run_count; ++i) {
    const KeyFilter::Run& run = filter.runs[i];
    if (std::memcmp(record + run.offset, run.bytes, static_cast<size_t>(run.length)) != 0) return false;
  }
  return true;
}

bool digits_follow(const KeyFilter& filter, const char* record) {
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

}  // namespace

void key_filter_for(KeyFilter& filter, const FieldDef& field, int32_t position, int32_t record_length,
                    const char* key, const DecimalOperand* number) {
  filter.kind = KeyFilter::Kind::None;
  filter.run_count = 0;
  if (field.type == 'A') text_filter(filter, field, position, record_length, key);
  if (field.type == 'N') number_filter(filter, field, position, record_length, number);
}

bool could_match(const KeyFilter& filter, const char* record) {
  switch (filter.kind) {
    case KeyFilter::Kind::None: return false;
    case KeyFilter::Kind::Any: return true;
    case KeyFilter::Kind::Text: return runs_stand(filter, record);
    case KeyFilter::Kind::Number: return digits_follow(filter, record);
  }
  return true;
}
