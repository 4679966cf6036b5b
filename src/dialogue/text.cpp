// TEXT: one literal, field value or key label at a position on the display.
#include "core/handlers.h"
#include "core/opcodes.h"
#include "core/operands.h"
#include "core/screen.h"
#include "core/state.h"
#include "decimal/formats.h"
#include "dialogue/trace_line.h"
#include "records/date_time.h"

namespace {


// Where a reference names no field, TEXT works on a field that was never
// defined: it blanks nothing and shows the empty text.
const FieldDef kNoField{};

void compose_trace(uint8_t column, uint8_t row, uint8_t kind, uint8_t attribute) {
  text_copy(ScratchText, "TEXT");
  append_number(ScratchText, column);
  text_append_char(ScratchText, ',');
  append_number(ScratchText, row);
  text_append_char(ScratchText, ',');
  append_number(ScratchText, kind);
  text_append_char(ScratchText, ',');
  append_number(ScratchText, attribute);
}

void show_field_trace(const FieldOperand& ref, const FieldDef& field) {
  text_copy(ScratchText, "VAR ");
  const int32_t numbers[] = {ref.table - 1, ref.field - 1, field.width, field.int_digits,
                             field.decimals};
  for (size_t i = 0; i < sizeof numbers / sizeof numbers[0]; ++i) {
    if (i > 0) text_append_char(ScratchText, ',');
    append_number(ScratchText, numbers[i]);
  }
  show_text(0, 1, 0, ScratchText);
  wait_key();
}

// A date or time field holds the moment it was last shown.
void refresh_clock_field(FieldDef& field) {
  if (field.type == 'D') format_date(field.value, field.format);
  if (field.type == 'T') format_time(field.value, field.format);
}

void compose_field(uint16_t column, uint16_t row) {
  const FieldOperand ref = read_field_ref();
  if (ref.def != nullptr) refresh_clock_field(*ref.def);
  const FieldDef& field = ref.def != nullptr ? *ref.def : kNoField;
  if (DebugMode == 1) show_field_trace(ref, field);
  for (uint16_t i = 0; i < field.width; ++i) show_text(column + i, row, 0, " ");
  if (field.type == 'N')
    format_number(ScratchText, 0, field.int_digits, field.decimals, field.value);
  else
    text_copy(ScratchText, field.value);
}

}  // namespace

void handle_text() {
  uint16_t column = read_byte();
  uint16_t row = read_byte();
  const uint8_t attribute_byte = read_byte();
  const uint8_t kind = attribute_byte & command_layout::kTextKindMask;
  const uint8_t attribute = attribute_byte & command_layout::kTextAttributeMask;
  if (DebugMode == 1) {
    compose_trace(static_cast<uint8_t>(column), static_cast<uint8_t>(row), kind, attribute);
    clear_screen();
    show_text(0, 0, 0, ScratchText);
    column = 0;
    row = 2;
  }
  if (kind == command_layout::kTextLiteral) text_copy(ScratchText, read_literal());
  else if (kind == command_layout::kTextKeyLabel) text_copy(ScratchText, key_name_of(read_byte()));
  else if (kind == command_layout::kTextField) compose_field(column, row);
  // Any other kind has no item: ScratchText is shown as the last command left it.
  show_text(column, row, attribute, ScratchText);
  if (DebugMode == 1) wait_key();
}
