#pragma once
// A table's record line: built from its fields, parsed back into them, and
// appended to the data file.
#include "records/tables.h"

// Fills the table's record_line from its fields and ends it with CR LF.
void build_record_line(RecordTable& table);
// Appends one line of text to the data file, durably and never in part.
void append_data_line(const char* text);
// Splits the table's record_line back into the values of its fields.
void parse_record_line(RecordTable& table);
