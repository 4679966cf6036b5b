/*
 * Holds the record tables in one static array and marks each part as changed before a caller can
 * write to it.
 */
#include "records/tables.h"

#include <cstring>

#include "platform/change_marks.h"

RecordTable Tables[kTableCount] = {};
uint16_t DefinedTables = 0;

// Whoever is handed a table or a field may write it: it is marked.
RecordTable* table_at(uint8_t table_number) {
  if (table_number < 1 || table_number > kTableCount) return nullptr;
  RecordTable* table = &Tables[table_number - 1];
  mark_change(table, sizeof *table);
  return table;
}

FieldDef* field_at(uint8_t table_number, uint8_t field_number) {
  if (table_number < 1 || table_number > kTableCount || field_number < 1 || field_number > kFieldCount) return nullptr;
  // Numbers count from 1: table 10, field 20 is Tables[9].fields[19], and only that field is
  // marked.
  FieldDef* field = &Tables[table_number - 1].fields[field_number - 1];
  mark_change(field, sizeof *field);
  return field;
}

bool record_length_usable(const RecordTable& table) {
  return table.record_length >= kMinRecordLength && table.record_length <= kMaxRecordLength;
}

void reset_record_tables() {
  mark_change(Tables, sizeof Tables);
  // Leaves record_length at 0, below kMinRecordLength, so record_length_usable refuses every
  // table.
  std::memset(Tables, 0, sizeof Tables);
  DefinedTables = 0;
}
