#pragma once
// Readers of the operands at pc. They are where the bounds of the program
// bytes are enforced: an operand byte past the program reads as 0 (so a
// literal ends there) and pc never runs far beyond the program.
#include <cstdint>

#include "records/tables.h"

uint8_t read_byte();
// A JumpTarget: program offset, 16-bit little-endian.
uint16_t read_jump_target();
// A literal string; the text stays valid for the whole run.
const char* read_literal();

struct FieldOperand {
  uint8_t table;
  uint8_t field;
  FieldDef* def;  // nullptr when the numbers name no field
};
FieldOperand read_field_ref();

// A ValueRef: a field's value text with its type, or a literal without type.
struct ValueOperand {
  const char* text;
  FieldDef* field;  // nullptr for a literal or a reference that names no field
  char type;        // the field's type, 0 for a literal
};
ValueOperand read_value_ref();
