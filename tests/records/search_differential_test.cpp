// LOOKUPV and FIND on random tables, keys and record files against the plain
// record-by-record search: every record read with read_record, parsed whole
// with parse_record_line, compared with compare_decimal or byte by byte. The
// handlers must leave the same result, record line, fields, scratch text and
// count of records read.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "core/handlers.h"
#include "core/program_area.h"
#include "core/state.h"
#include "decimal/formats.h"
#include "decimal/operands.h"
#include "records/record_file.h"
#include "records/record_line.h"
#include "records/records_support.h"
#include "records/search.h"
#include "records/tables.h"

namespace {

struct Outcome {
  uint8_t result;
  std::string line;  // the record line up to its terminator, the whole record after a hit
  std::vector<std::string> values;
  std::string scratch;
  uint32_t reads;
};

Outcome outcome_of(const RecordTable& table, uint8_t result, uint32_t reads) {
  Outcome o{result, table.record_line, {}, ScratchText, reads};
  if (result == 0) o.line.assign(table.record_line, table.record_line + table.record_length);
  for (const FieldDef& f : table.fields) o.values.emplace_back(f.value);
  return o;
}

// The key as the searches form it, from an inline text or table 2's field 1.
std::string key_of(bool inline_key, const std::string& text, const FieldDef& searched) {
  char key[kScratchSize] = "";
  if (!inline_key) {
    const FieldDef& g = Tables[1].fields[0];
    if (g.type == 'N') canonical_number(key, g.format, g.int_digits, g.decimals, g.value);
    else text_copy(key, g.value);
  } else if (!text.empty()) {
    if (searched.type == 'N') canonical_number(key, FORMAT_SIGN_AFTER, searched.int_digits < 0 ? -20 : 20, 20, text.c_str());
    else text_copy(key, text.c_str());
  }
  return key;
}

// The search as written out record by record, on table 1 and its field.
Outcome plain_search(bool lookup, const char* file, int field, const std::string& key) {
  RecordTable& table = Tables[0];
  FieldDef& searched = table.fields[field - 1];
  select_record_file(file);
  const int32_t count = file_size(file) / table.record_length;
  int32_t lo = 0, hi = count - 1;
  int comparison = 1;
  uint32_t reads = 0;
  while (lo <= hi) {
    const int32_t index = lookup ? (lo + hi) / 2 : lo;
    read_record(table.record_line, index, table.record_length);
    ++reads;
    parse_record_line(table);
    comparison = searched.type == 'N' ? compare_decimal(searched.value, key.c_str())
                                      : std::strcmp(searched.value, key.c_str());
    if (comparison == 0) break;
    if (!lookup) lo = lo + 1;
    else if (comparison < 0) lo = index + 1;
    else hi = index - 1;
  }
  if (comparison != 0) {
    table.record_line[0] = 0;
    if (lo < count) {
      read_record(table.record_line, lo + 1, table.record_length);
      ++reads;
    }
  }
  parse_record_line(table);
  return outcome_of(table, comparison == 0 ? 0 : 255, reads);
}

Outcome handler_search(bool lookup, const char* file, int field, bool inline_key, const std::string& text) {
  std::string bytes(1, char(lookup ? 13 : 14));
  bytes += inline_key ? text + '\0' : std::string("\x02\x01", 2);
  bytes += file + std::string(1, '\0');
  bytes += char(1);
  bytes += char(field);
  std::memcpy(ProgramImage.program, bytes.data(), bytes.size());
  pc = 1;
  if (lookup) handle_lookupv();
  else handle_find();
  return outcome_of(Tables[0], ResultCode, SearchRecordsRead);
}

// Bytes a record file may hold: digits and signs often, blanks and control
// codes, the NUL that ends a record line's text.
constexpr char kAlphabet[] = "0123456789000999  --..,,AB\t\r\n\x01\x80z+";

class RandomSearches {
 public:
  explicit RandomSearches(unsigned seed) : rng_(seed) {}

  int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }
  char byte() { return pick(40) == 0 ? '\0' : kAlphabet[pick(sizeof kAlphabet - 1)]; }

  FieldDef field() {
    static const char kTypes[] = "AANNNC";
    static const uint8_t kFormats[] = {0x00, 0x01, 0x03, 0x05, 0x08, 0x10, 0x20, 0x21, 0x41};
    FieldDef f{kTypes[pick(6)], kFormats[pick(9)], uint8_t(pick(9)), int8_t(pick(13) - 6), uint8_t(pick(5)), {}};
    if (pick(8) == 0) f.width = uint8_t(38 + pick(4));
    text_copy(f.value, "7");
    return f;
  }

  // Table 1 with 1 to 4 fields, its record length now and then off the sum of
  // the widths; a file of up to 60 records and sometimes a piece behind them.
  std::string table_and_file() {
    RecordTable& table = Tables[0];
    table.field_count = 1 + pick(4);
    int32_t widths = 0;
    for (int i = 0; i < table.field_count; ++i) {
      table.fields[i] = field();
      widths += table.fields[i].width;
    }
    table.record_length = widths + 2 + (pick(4) == 0 ? pick(5) - 2 : 0);
    if (table.record_length < kMinRecordLength) table.record_length = kMinRecordLength;
    DefinedTables = 2;
    std::string file;
    const int records = pick(5) == 0 ? pick(3) : pick(60);
    for (int r = 0; r < records; ++r) {
      for (int32_t i = 0; i < table.record_length - 2; ++i) file += byte();
      file += "\r\n";
    }
    for (int extra = pick(4) == 0 ? pick(table.record_length) : 0; extra > 0; --extra) file += byte();
    if (pick(3) == 0) sort_records(file, table.record_length);
    return file;
  }

  // A key taken from a record's field (as its value reads) or made up.
  std::string key_text(const std::string& file, int field) {
    RecordTable& table = Tables[0];
    const int32_t count = int32_t(file.size()) / table.record_length;
    if (count == 0 || pick(3) == 0) {
      std::string text;
      for (int n = pick(10); n > 0; --n) text += kAlphabet[pick(12)];
      return text;
    }
    const int32_t index = pick(count);
    std::memcpy(table.record_line, file.data() + index * table.record_length, size_t(table.record_length));
    table.record_line[table.record_length] = 0;
    parse_record_line(table);
    return table.fields[field - 1].value;
  }

 private:
  // Records in byte order, which sorts many fields in the order LOOKUPV needs.
  static void sort_records(std::string& file, int32_t length) {
    std::vector<std::string> records;
    for (size_t at = 0; at + size_t(length) <= file.size(); at += size_t(length)) records.push_back(file.substr(at, size_t(length)));
    std::sort(records.begin(), records.end());
    std::string sorted;
    for (const std::string& r : records) sorted += r;
    file = sorted + file.substr(sorted.size());
  }

  std::mt19937 rng_;
};

void expect_same(const Outcome& plain, const Outcome& handler) {
  EXPECT_EQ(handler.result, plain.result);
  EXPECT_EQ(handler.line, plain.line);
  EXPECT_EQ(handler.values, plain.values);
  EXPECT_EQ(handler.scratch, plain.scratch);
  EXPECT_EQ(handler.reads, plain.reads);
}

TEST(SearchDifferential, RandomFilesTablesAndKeysSearchAsRecordByRecord) {
  Harness h;
  FixedClock clock("2024-03-07T14:05:09", h.disk);
  RandomSearches random(16);
  int hits = 0;
  for (int round = 0; round < 3000; ++round) {
    reset_runtime_state();
    const std::string file = random.table_and_file();
    h.write_file("RECORDS", file);
    const int field = 1 + random.pick(Tables[0].field_count);
    const bool inline_key = random.pick(3) != 0;
    const std::string text = random.key_text(file, field);
    FieldDef& key_field = Tables[1].fields[0];
    key_field = FieldDef{random.pick(2) == 0 ? 'A' : 'N', uint8_t(random.pick(2) * 0x10), 10, int8_t(random.pick(2) == 0 ? 12 : -12), 4, {}};
    text_copy(key_field.value, text.c_str());
    Tables[1].field_count = 1;
    Tables[1].record_length = 12;
    const bool lookup = random.pick(2) == 0;
    SCOPED_TRACE("round " + std::to_string(round) + (lookup ? " LOOKUPV" : " FIND") + " field " +
                 std::to_string(field) + " key '" + text + "'");

    const RecordTable saved = Tables[0];
    const std::string key = key_of(inline_key, text, Tables[0].fields[field - 1]);
    text_copy(ScratchText, "");
    const Outcome plain = plain_search(lookup, "RECORDS", field, key);
    Tables[0] = saved;
    text_copy(ScratchText, "");
    const Outcome handler = handler_search(lookup, "RECORDS", field, inline_key, text);
    expect_same(plain, handler);
    hits += plain.result == 0;
    if (HasFailure()) break;
  }
  // The cases are worth something only when many of them find their key.
  EXPECT_GT(hits, 600);
}

}  // namespace
