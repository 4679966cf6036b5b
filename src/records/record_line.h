#pragma once
// A table's record line: built from its fields, parsed back into them, and
// appended to the data file.
#include <cstdint>

#include "records/tables.h"

// Fills the table's record_line with the formatted texts of its fields (PUTDATA).
void build_record_line(RecordTable& table);
// Appends text and CR LF to DATA as one line that is on the disk when the
// call returns, or leaves DATA as it was: never a part of a line.
void append_data_line(const char* text);
// Sets the values of the table's fields from its record_line.
void parse_record_line(RecordTable& table);

// Where field number index + 1 begins in the record line: the sum of the
// widths of the fields before it.
int32_t field_position(const RecordTable& table, int index);
// Sets the value of the one field at index from the record line, the field
// beginning at position, exactly as parse_record_line sets it.
void parse_record_field(RecordTable& table, int index, int32_t position);
