/*
 * Reports changes in tables and registers by comparing a kept snapshot with the runtime's current
 * state. take sets the baseline, mark turns written address ranges into bits for the table parts
 * they touch, and tell_and_keep compares the marked parts, appends what differs to a trace line
 * and updates the snapshot. A table write that was not marked goes unreported, while registers are
 * compared on each call without marks.
 */
#include "sim/observe/state_changes.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "language/source_writer.h"

namespace {

// The items of a trace line, appended as they come.
struct Items {
  std::string& line;
  size_t count;
  std::string& next() {
    // The count may start above 0 when the line already holds items, and then the first one added
    // here gets "; " and not the arrow.
    line += count++ == 0 ? " -> " : "; ";
    return line;
  }
};

void register_change(const char* name, uint8_t before, uint8_t now, Items& out) {
  if (before != now) out.next().append(name).append(" = ").append(std::to_string(now));
}

// "2.13 = " and the like: the table's number, and a field's.
void append_number(std::string& text, int number) {
  if (number >= 10) text += static_cast<char>('0' + number / 10);
  text += static_cast<char>('0' + number % 10);
}

void table_changes(int number, RecordTable& before, const RecordTable& now, StateSnapshot::TableParts parts,
                   Items& out) {
  if ((parts >> StateSnapshot::kHeadBit) & 1) {
    if (before.field_count != now.field_count || before.record_length != now.record_length)
      out.next() += "table " + std::to_string(number) + " = " + std::to_string(now.field_count) + " fields, " +
                    std::to_string(now.record_length) + " bytes";
    before.field_count = now.field_count;
    before.record_length = now.record_length;
  }
  // Bit f is read as field f, so the field bits must be the lowest kFieldCount bits. Each pass
  // clears the lowest set bit, visiting only marked fields in rising order.
  for (StateSnapshot::TableParts fields = parts & ((1u << kFieldCount) - 1); fields != 0; fields &= fields - 1) {
    const int f = __builtin_ctz(fields);
    // Bytes past a terminator may differ, so equal bytes only prove there
    // is nothing to look at.
    if (std::memcmp(&before.fields[f], &now.fields[f], sizeof(FieldDef)) == 0) continue;
    const std::string_view value = runtime_view::field_value(now.fields[f]);
    if (value != runtime_view::field_value(before.fields[f])) {
      std::string& item = out.next();
      append_number(item, number);
      item += '.';
      append_number(item, f + 1);
      item += " = ";
      language::append_string_literal(item, value);
    }
    // Copied even when the visible value is the same, so differing bytes past the terminator do
    // not force the longer comparison next time.
    before.fields[f] = now.fields[f];
  }
  if ((parts >> StateSnapshot::kRecordLineBit) & 1) {
    const std::string_view line = runtime_view::record_line(now);
    if (line != runtime_view::record_line(before)) {
      std::string& item = out.next();
      item += "record ";
      append_number(item, number);
      item += " = ";
      language::append_string_literal(item, line);
    }
    std::memcpy(before.record_line, now.record_line, sizeof now.record_line);
  }
}

}  // namespace

void StateSnapshot::take() {
  registers_ = runtime_view::registers();
  for (int t = 0; t < kTableCount; ++t) tables_[t] = *runtime_view::table(t + 1);
}

void StateSnapshot::mark(const void* address, size_t size, TableParts (&parts)[kTableCount]) {
  const auto* tables = reinterpret_cast<const uint8_t*>(runtime_view::table(1));
  const auto* bytes = static_cast<const uint8_t*>(address);
  constexpr size_t kTablesSize = sizeof(RecordTable) * kTableCount;
  // A range is placed by its first byte: one beginning outside the tables marks nothing.
  if (bytes < tables || bytes >= tables + kTablesSize || size == 0) return;
  const size_t from = static_cast<size_t>(bytes - tables);
  // Most marks are one field's, handed out by field_at.
  if (size == sizeof(FieldDef)) {
    const size_t t = from / sizeof(RecordTable), in_table = from % sizeof(RecordTable);
    const size_t in_fields = in_table - offsetof(RecordTable, fields);
    // in_fields wraps to a huge number when the address lies before the fields, so in_table is
    // tested first. A range that is not exactly one field falls through to the general case.
    if (in_table >= offsetof(RecordTable, fields) && in_fields % sizeof(FieldDef) == 0 && in_fields / sizeof(FieldDef) < kFieldCount) {
      parts[t] |= 1u << (kFieldBit + in_fields / sizeof(FieldDef));
      return;
    }
  }
  // A range running past the last table is clipped to the tables' end.
  const size_t to = std::min(kTablesSize, from + size);  // one past
  for (size_t t = from / sizeof(RecordTable); t * sizeof(RecordTable) < to; ++t) {
    // begin and end are the part of the range inside table t, counted from that table's start, so
    // a write across two tables marks parts in both.
    const size_t begin = std::max(from, t * sizeof(RecordTable)) - t * sizeof(RecordTable);
    const size_t end = std::min(to, (t + 1) * sizeof(RecordTable)) - t * sizeof(RecordTable);
    constexpr size_t kFields = offsetof(RecordTable, fields), kLine = offsetof(RecordTable, record_line);
    if (begin < kFields) parts[t] |= 1u << kHeadBit;
    if (end > kLine) parts[t] |= 1u << kRecordLineBit;
    const size_t first = begin < kFields ? 0 : (begin - kFields) / sizeof(FieldDef);
    // first rounds down and last rounds up, so a field touched by a single byte is marked. A range
    // from the last byte of field index 2 to the first byte of index 3 gives first 2 and last 4,
    // marking both.
    const size_t last = end <= kFields ? 0 : (std::min(end, kLine) - kFields + sizeof(FieldDef) - 1) / sizeof(FieldDef);
    for (size_t f = first; f < last && f < kFieldCount; ++f) parts[t] |= 1u << (kFieldBit + f);
  }
}

size_t StateSnapshot::tell_and_keep(const TableParts (&parts)[kTableCount], std::string& line, size_t items) {
  Items out{line, items};
  for (int t = 0; t < kTableCount; ++t)
    if (parts[t] != 0) table_changes(t + 1, tables_[t], *runtime_view::table(t + 1), parts[t], out);
  const runtime_view::Registers now = runtime_view::registers();
  // registers_ is replaced as a whole after its differences are told, so the next call reports
  // only newer changes.
  if (now.result_code != registers_.result_code || now.input_flags != registers_.input_flags ||
      now.barcode_type != registers_.barcode_type) {
    register_change("ResultCode", registers_.result_code, now.result_code, out);
    register_change("InputFlags", registers_.input_flags, now.input_flags, out);
    register_change("BarcodeType", registers_.barcode_type, now.barcode_type, out);
    registers_ = now;
  }
  // Gives only the number of items added here; the caller's earlier items are taken off.
  return out.count - items;
}
