#pragma once
// The variables of a macro program: ten record tables of up to twenty typed
// fields, each table with the text of one record.
#include <cstdint>

constexpr int kTableCount = 10;
constexpr int kFieldCount = 20;
constexpr int kValueSize = 41;        // 40 characters and the terminator
constexpr int kRecordLineSize = 256;  // one record of at most 255 bytes and the terminator
constexpr int kMinRecordLength = 2;    // CR LF alone
constexpr int kMaxRecordLength = kRecordLineSize - 1;

struct FieldDef {
  char type;            // 'N' numeric, 'A' alphanumeric, 'C' constant, 'D' date, 'T' time
  uint8_t format;       // format flags, by type
  uint8_t width;        // characters the field occupies in the record line
  int8_t int_digits;    // numeric: integer digits; negative marks a signed field
  uint8_t decimals;     // numeric: fraction digits
  char value[kValueSize];
};

struct RecordTable {
  int16_t field_count;
  int16_t record_length;  // 2 + the widths of all fields (the 2 are CR LF)
  FieldDef fields[kFieldCount];
  char record_line[kRecordLineSize];
};

extern RecordTable Tables[kTableCount];
extern uint16_t DefinedTables;  // tables defined so far by DATADEF

// The table of a table number 1 to 10, or nullptr for any other number.
RecordTable* table_at(uint8_t table_number);
// The field of a table number 1 to 10 and a field number 1 to 20, or nullptr.
FieldDef* field_at(uint8_t table_number, uint8_t field_number);
// A table whose records fit its record line: record_length 2 to 255. Record
// files of any other table (undefined, or wider than a line) are not touched.
bool record_length_usable(const RecordTable& table);
// Makes every table undefined again and DefinedTables 0.
void reset_record_tables();
