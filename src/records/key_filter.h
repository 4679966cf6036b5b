#pragma once
// Which records of a search could hold its key, judged on the record's bytes
// where they lie: a test that never turns away a record whose field equals
// the key, and turns away almost all others without copying or parsing them.
#include <cstdint>

#include "core/state.h"
#include "decimal/operands.h"
#include "records/tables.h"

struct KeyFilter {
  enum class Kind : uint8_t {
    None,    // no record can match
    Any,     // every record must be compared
    Text,    // the key's non-blank characters must stand in the record as they are
    Number,  // the key's significant digits must follow each other in the field
  };
  // Eight record bytes from offset, of which those under mask must equal value.
  struct Window {
    int32_t offset;
    uint64_t value;
    uint64_t mask;
  };
  Kind kind = Kind::None;
  int32_t record_length = 0;
  Window windows[kScratchSize];  // Text: over the key's characters; Number: over the field
  int window_count = 0;
  char digits[DECIMAL_DIGITS + 1];  // Number: the key's digits, no leading zeros nor trailing zeros of a fraction
  int32_t digit_count = 0;
  uint64_t first_digit = 0;  // Number, one window: the key's first digit in every byte
  uint64_t key_starts = 0;  // Number, one window: 0x80 in each byte where all of the key's digits lie in the field
  int32_t field_offset = 0;  // Number: the field's bytes within the record
  int32_t field_length = 0;
};

// The filter of a searched field ("A" or "N") that begins at position in
// records of record_length bytes. key is the search key as the field's values
// are compared with it; number its parsed form (nullptr when it is none).
void key_filter_for(KeyFilter& filter, const FieldDef& field, int32_t position, int32_t record_length,
                    const char* key, const DecimalOperand* number);

// The index of the first of count records (record_length bytes each, one
// after the other) that could hold the key, or count when none can.
int32_t next_candidate(const KeyFilter& filter, const char* records, int32_t count);
