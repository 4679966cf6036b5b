// LOOKUPV and FIND. One handler, differing in the title of the trace and in
// the record read next. The file is opened once per command: the first
// record onward through the platform's buffered reads for FIND, positioned
// reads for LOOKUPV. Only the searched field decides a comparison, so only it
// is parsed from each record read; the record that ends the search is then
// parsed into every field, which leaves them as parsing every record would.
// Without the trace, FIND looks at the records where they lie in the read
// buffer and copies and parses only those the key filter lets through.
#include "records/search.h"

#include "core/handlers.h"
#include "core/operands.h"
#include "core/screen.h"
#include "core/state.h"
#include "decimal/formats.h"
#include "decimal/integer_text.h"
#include "decimal/operands.h"
#include "decimal/scaled.h"
#include "platform/dos.h"
#include "records/key_filter.h"
#include "records/record_line.h"

uint32_t SearchRecordsRead = 0;

namespace {

constexpr int kLookup = 1;
constexpr int kFind = 0;
constexpr uint8_t kInlineKeyFormat = FORMAT_SIGN_AFTER;
constexpr int16_t kInlineKeyDigits = 20;

char SearchKey[kScratchSize];

// The key as the searched field's values are compared with it.
void form_key(const ValueOperand& key, const FieldDef* searched) {
  text_copy(SearchKey, "");
  if (key.field != nullptr) {
    const FieldDef& g = *key.field;
    if (g.type == 'N') {
      canonical_number(SearchKey, g.format, g.int_digits, g.decimals, g.value);
    } else {
      text_copy(SearchKey, g.value);
    }
  } else if (key.text[0] != 0) {
    if (searched != nullptr && searched->type == 'N') {
      const int16_t digits = searched->int_digits < 0 ? -kInlineKeyDigits : kInlineKeyDigits;
      canonical_number(SearchKey, kInlineKeyFormat, digits, kInlineKeyDigits, key.text);
    } else {
      text_copy(SearchKey, key.text);
    }
  }
}

void show_text_and_wait(uint16_t row, const char* text) {
  show_text(0, row, 0, "                ");
  show_text(0, row, 0, text);
  wait_key();
}

void show_pair(uint16_t row, int32_t first, int32_t second) {
  IntegerText number;
  long_to_text(first, number);
  text_copy(ScratchText, number);
  text_append_char(ScratchText, '/');
  long_to_text(second, number);
  text_append(ScratchText, number);
  show_text(0, row, 0, ScratchText);
}

void show_search(int mode, uint8_t table, uint8_t field) {
  clear_screen();
  show_text(0, 0, 0, mode == kLookup ? "LOOKUPV" : "FIND");
  show_text(0, 1, 0, SearchKey);
  show_pair(3, int32_t{table} - 1, int32_t{field} - 1);
  wait_key();
}

// Bisection's last probes lie close together: once the records left to
// probe fit this many bytes, they are read in one go and probed in memory.
constexpr int32_t kLookupTailBytes = 8192;

// The record file of one command, open from the first read to the last.
struct OpenRecordFile {
  int32_t handle;
  int32_t length;
  int32_t position = -1;  // where the last sequential read left the file, -1 unknown
  const char* tail = nullptr;  // records tail_first on, read in one go
  int32_t tail_first = 0;
  int32_t tail_count = 0;

  // Reads record index into the line as read_record does: the bytes read and
  // a terminator, or the line unchanged when nothing could be read.
  void read(char (&line)[kRecordLineSize], int32_t index, bool sequential) {
    ++SearchRecordsRead;
    const int64_t offset = int64_t{index} * length;
    if (handle == kDosNoFile || offset > INT32_MAX) return;
    const auto at = static_cast<int32_t>(offset);
    int32_t count;
    if (index >= tail_first && index - tail_first < tail_count) {
      const char* record = tail + int64_t{index - tail_first} * length;
      for (count = 0; count < length; ++count) line[count] = record[count];
    } else if (sequential) {
      if (position != at) position = dos_seek(handle, at, DosSeek::Start);
      count = position == at ? dos_read(handle, line, length) : -1;
      position = count >= 0 ? at + count : -1;
    } else {
      count = dos_read_at(handle, line, length, at);
    }
    if (count >= 0) line[count] = 0;
  }

  // Reads records lo to hi in one go when they fit kLookupTailBytes; those
  // the file no longer holds whole are read one by one as before.
  void read_tail(int32_t lo, int32_t hi) {
    if (tail_count > 0 || handle == kDosNoFile || int64_t{hi - lo + 1} * length > kLookupTailBytes) return;
    if (dos_seek(handle, lo * length, DosSeek::Start) != lo * length) return;
    const int32_t lent = dos_read_in_place(handle, &tail, length, (hi - lo + 1) * length);
    tail_first = lo;
    tail_count = lent > 0 ? lent / length : 0;
  }
};

// The key of a numeric search, parsed once for all the records it is compared with.
struct NumericKey {
  bool valid;
  DecimalOperand number;
};
NumericKey ParsedKey;

// compare_decimal(value, key) to the letter: 1 when either is not a number.
int compare_number(const char* value) {
  DecimalOperand x;
  if (!ParsedKey.valid || !parse_decimal(x, value)) return 1;
  const DecimalOperand& y = ParsedKey.number;
  if (x.sign != y.sign) return x.sign;
  const int16_t scale = x.scale > y.scale ? x.scale : y.scale;
  const uint128 mx = static_cast<uint128>(x.magnitude) * ten_to(scale - x.scale);
  const uint128 my = static_cast<uint128>(y.magnitude) * ten_to(scale - y.scale);
  if (mx == my) return 0;
  return mx > my ? x.sign : -x.sign;
}

// The comparison of a searched value with the key: negative when the record
// sorts before it.
int compare_with_key(const FieldDef* searched) {
  if (searched == nullptr) return text_compare("", SearchKey);
  if (searched->type == 'N') return compare_number(searched->value);
  return text_compare(searched->value, SearchKey);
}

// FIND's loop without the trace, over the records from index 0 on. Leaves
// comparison 0 at a hit and returns the index reached: the hit, count, or
// where the buffer gave out (a short or failed read), from which the
// record-by-record loop goes on as before.
int32_t find_in_place(OpenRecordFile& file, RecordTable& table, int field, int32_t position, int32_t count,
                      int& comparison) {
  const FieldDef& def = table.fields[field];
  const int32_t length = file.length;
  KeyFilter filter;
  key_filter_for(filter, def, position, length, SearchKey, ParsedKey.valid ? &ParsedKey.number : nullptr);
  file.position = -1;
  int32_t index = 0;
  if (count > 0 && dos_seek(file.handle, 0, DosSeek::Start) != 0) return index;
  while (index < count) {
    const char* bytes = nullptr;
    const int32_t lent = dos_read_in_place(file.handle, &bytes, length, (count - index) * length);
    if (lent <= 0) return index;
    const int32_t records = lent / length;
    for (int32_t next = 0; next < records;) {
      const int32_t skipped = next_candidate(filter, bytes + int64_t{next} * length, records - next);
      SearchRecordsRead += static_cast<uint32_t>(skipped);
      index += skipped;
      next += skipped;
      if (next == records) break;
      ++SearchRecordsRead;
      const char* record = bytes + int64_t{next} * length;
      for (int32_t i = 0; i < length; ++i) table.record_line[i] = record[i];
      table.record_line[length] = 0;
      parse_record_field(table, field, position);
      comparison = compare_with_key(&def);
      if (comparison == 0) return index;
      ++index;
      ++next;
    }
  }
  return index;
}

bool searched_in_place(int mode, bool trace, bool parsed, const FieldDef* def) {
  return mode == kFind && !trace && parsed && (def->type == 'A' || def->type == 'N');
}

void search(int mode) {
  const ValueOperand key = read_value_ref();
  const char* name = read_literal();
  const FieldOperand target = read_field_ref();
  RecordTable* table = table_at(target.table);
  form_key(key, target.def);
  const bool trace = DebugMode == 1;
  ParsedKey.valid = parse_decimal(ParsedKey.number, SearchKey) == 1;
  if (trace) show_search(mode, target.table, target.field);
  SearchRecordsRead = 0;
  ResultCode = 255;
  if (table == nullptr) return;

  const bool usable = record_length_usable(*table);
  const int32_t length = table->record_length;
  OpenRecordFile file{usable ? dos_open(name, DosOpen::Read) : kDosNoFile, length};
  int32_t size = file.handle == kDosNoFile ? 0 : dos_seek(file.handle, 0, DosSeek::End);
  if (size < 0) size = 0;
  const int32_t count = usable ? size / length : 0;
  if (trace) {
    show_pair(4, count, length);
    wait_key();
  }
  // A searched field beyond the defined ones is never parsed: its value stays.
  const int index_of_field = target.field - 1;
  const bool parsed = target.def != nullptr && index_of_field < table->field_count;
  const int32_t position = parsed ? field_position(*table, index_of_field) : 0;

  int32_t lo = 0;
  int32_t hi = count - 1;
  int comparison = 1;
  if (searched_in_place(mode, trace, parsed, target.def))
    lo = find_in_place(file, *table, index_of_field, position, count, comparison);
  while (comparison != 0 && lo <= hi) {
    const int32_t index = mode == kLookup ? (lo + hi) / 2 : lo;
    if (mode == kLookup) file.read_tail(lo, hi);
    file.read(table->record_line, index, mode == kFind);
    if (trace) show_text_and_wait(4, table->record_line);
    if (parsed) parse_record_field(*table, index_of_field, position);
    if (trace) show_text_and_wait(4, target.def != nullptr ? target.def->value : "");
    comparison = compare_with_key(target.def);
    if (comparison == 0) break;
    if (mode == kFind) {
      lo = lo + 1;
    } else if (comparison < 0) {
      lo = index + 1;
    } else {
      hi = index - 1;
    }
  }
  if (comparison == 0) {
    ResultCode = 0;
  } else {
    table->record_line[0] = 0;
    // As the search has always done: the record read after a miss is the
    // second one after the key's place, if there is one.
    if (lo < count) file.read(table->record_line, lo + 1, false);
  }
  if (file.handle != kDosNoFile) dos_close(file.handle);
  parse_record_line(*table);
}

}  // namespace

void handle_lookupv() { search(kLookup); }

void handle_find() { search(kFind); }
