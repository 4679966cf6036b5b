// DATADEF: defines the next record table from a list of field definitions.
#include "core/handlers.h"
#include "core/operands.h"
#include "core/program_area.h"
#include "core/screen.h"
#include "core/state.h"
#include "decimal/integer_text.h"
#include "records/date_time.h"
#include "records/tables.h"

namespace {

// Definitions that define nothing (an eleventh table, a twenty-first field)
// are read into this field, so that pc still moves past them.
FieldDef Discarded;

// The byte at pc, without moving past it.
uint8_t peek_byte() {
  return pc < kProgramCapacity ? ProgramImage.program[pc] : 0;
}

// An optional "=" and initial value of a numeric or alphanumeric field.
void read_initial_value(FieldDef& field) {
  if (peek_byte() != '=') return;
  ++pc;
  text_copy(field.value, read_literal());
}

void show_type_and_format(const FieldDef& field) {
  clear_screen();
  text_copy(ScratchText, "DATADEF   ");
  ScratchText[8] = field.type;
  ScratchText[9] = static_cast<char>(field.format);
  show_text(0, 0, 0, ScratchText);
}

void show_numeric_layout(const FieldDef& field) {
  IntegerText number;
  long_to_text(field.width, number);
  text_copy(ScratchText, number);
  text_append_char(ScratchText, ',');
  long_to_text(field.int_digits, number);
  text_append(ScratchText, number);
  text_append_char(ScratchText, ',');
  long_to_text(field.decimals, number);
  text_append(ScratchText, number);
  show_text(0, 1, 0, ScratchText);
}

void read_numeric(FieldDef& field, bool trace) {
  field.int_digits = static_cast<int8_t>(read_byte());
  field.decimals = read_byte();
  const int digits = field.int_digits < 0 ? -field.int_digits : field.int_digits;
  field.width = static_cast<uint8_t>(digits + field.decimals + (field.int_digits < 0 ? 1 : 0) +
                                     (field.decimals != 0 ? 1 : 0));
  read_initial_value(field);
  if (trace) show_numeric_layout(field);
}

void read_alphanumeric(FieldDef& field, bool trace) {
  field.width = read_byte();
  read_initial_value(field);
  if (trace) show_number(0, 1, field.width);
}

void read_constant(FieldDef& field, bool trace) {
  text_copy(field.value, read_literal());
  field.width = static_cast<uint8_t>(text_length(field.value));
  if (trace) show_text(0, 2, 0, field.value);
}

// Reads one field definition at pc into field; the trace only for fields
// that are defined.
void read_field_definition(FieldDef& field, bool trace) {
  field.type = static_cast<char>(read_byte());
  field.format = read_byte();
  field.width = 0;
  if (trace) show_type_and_format(field);
  switch (field.type) {
    case 'N': read_numeric(field, trace); break;
    case 'A': read_alphanumeric(field, trace); break;
    case 'C': read_constant(field, trace); break;
    case 'D':
      format_date(field.value, field.format);
      field.width = static_cast<uint8_t>(text_length(field.value));
      break;
    case 'T':
      format_time(field.value, field.format);
      field.width = static_cast<uint8_t>(text_length(field.value));
      break;
    default: break;  // an unknown type reads nothing more and takes no room
  }
  if (trace) wait_key();
}

}  // namespace

void handle_datadef() {
  // Past the tenth table nothing is defined and DefinedTables stays at 10,
  // so that it can never wrap round to an already defined table.
  RecordTable* table = DefinedTables < kTableCount ? table_at(static_cast<uint8_t>(DefinedTables + 1)) : nullptr;
  int16_t count = 0;
  int16_t length = 2;
  do {
    const bool defined = table != nullptr && count < kFieldCount;
    FieldDef& field = defined ? table->fields[count] : Discarded;
    read_field_definition(field, defined && DebugMode == 1);
    if (defined) {
      ++count;
      length = static_cast<int16_t>(length + field.width);
    }
  } while (peek_byte() != 0);
  read_byte();  // the terminator
  if (table == nullptr) return;
  table->field_count = count;
  table->record_length = length;
  table->record_line[0] = 0;
  ++DefinedTables;
}
