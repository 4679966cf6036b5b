/*
 * Keeps the record tables in static storage and turns table and field numbers that start at 1 into
 * pointers into it.
 */
#include "records/tables.h"

#include <cstring>

RecordTable Tables[kTableCount] = {};
uint16_t DefinedTables = 0;

RecordTable* table_at(uint8_t table_number) {
  if (table_number < 1 || table_number > kTableCount) return nullptr;
  return &Tables[table_number - 1];
}

FieldDef* field_at(uint8_t table_number, uint8_t field_number) {
  RecordTable* table = table_at(table_number);
  if (table == nullptr || field_number < 1 || field_number > kFieldCount) return nullptr;
  return &table->fields[field_number - 1];
}

bool record_length_usable(const RecordTable& table) {
  return table.record_length >= kMinRecordLength && table.record_length <= kMaxRecordLength;
}

void reset_record_tables() {
  // Zero bytes leave record_length 0, below kMinRecordLength, so record_length_usable refuses each
  // table until its length is set.
  std::memset(Tables, 0, sizeof Tables);
  DefinedTables = 0;
}
