#include "sim/observe/state_changes.h"

#include <cstring>

#include "language/source_writer.h"

namespace {

void register_change(const char* name, uint8_t before, uint8_t now, std::vector<std::string>& out) {
  if (before != now) out.push_back(std::string(name) + " = " + std::to_string(now));
}

void table_changes(int number, const RecordTable& before, const RecordTable& now, std::vector<std::string>& out) {
  const std::string table = std::to_string(number);
  if (before.field_count != now.field_count || before.record_length != now.record_length)
    out.push_back("table " + table + " = " + std::to_string(now.field_count) + " fields, " +
                  std::to_string(now.record_length) + " bytes");
  for (int f = 0; f < kFieldCount; ++f) {
    const std::string_view value = runtime_view::field_value(now.fields[f]);
    if (value != runtime_view::field_value(before.fields[f]))
      out.push_back(table + "." + std::to_string(f + 1) + " = " + language::string_literal(value));
  }
  const std::string_view line = runtime_view::record_line(now);
  if (line != runtime_view::record_line(before)) out.push_back("record " + table + " = " + language::string_literal(line));
}

}  // namespace

void StateSnapshot::take() {
  registers_ = runtime_view::registers();
  for (int t = 0; t < kTableCount; ++t) tables_[t] = *runtime_view::table(t + 1);
}

void StateSnapshot::changes_since(std::vector<std::string>& out) const {
  for (int t = 0; t < kTableCount; ++t) {
    const RecordTable& now = *runtime_view::table(t + 1);
    // Most commands change no table: bytes past a terminator may differ, so
    // equal bytes only prove there is nothing to look at.
    if (std::memcmp(&now, &tables_[t], sizeof now) != 0) table_changes(t + 1, tables_[t], now, out);
  }
  const runtime_view::Registers now = runtime_view::registers();
  register_change("ResultCode", registers_.result_code, now.result_code, out);
  register_change("InputFlags", registers_.input_flags, now.input_flags, out);
  register_change("BarcodeType", registers_.barcode_type, now.barcode_type, out);
}
