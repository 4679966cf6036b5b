// SET: assignment and arithmetic on a field; FILTER: keeping or removing the
// characters of a field value that belong to a set.
#include "core/handlers.h"
#include "core/operands.h"
#include "core/screen.h"
#include "core/state.h"
#include "decimal/formats.h"
#include "decimal/integer_text.h"
#include "decimal/operations.h"
#include "records/record_file.h"

namespace {

constexpr uint8_t kSystemValue = 31;
constexpr uint8_t kFreeDiskKb = 1;
constexpr uint8_t kRecordLength = 2;
constexpr uint8_t kFileSize = 3;
constexpr int16_t kSourceDigits = 18;
const char kNoText[1] = {0};

// A number of the system as the source text, composed in ScratchText. An
// unknown code reads nothing more and gives the empty text.
const char* system_value() {
  const uint8_t code = read_byte();
  int32_t number;
  switch (code) {
    case kFreeDiskKb: number = free_disk_kb(); break;
    case kRecordLength: {
      const RecordTable* table = table_at(read_byte());
      number = table != nullptr ? table->record_length : 0;
      break;
    }
    case kFileSize: number = file_size(read_literal()); break;
    default: return kNoText;
  }
  IntegerText digits;
  long_to_text(number, digits);
  text_copy(ScratchText, digits);
  return ScratchText;
}

// A value to be put into a numeric field in the destination's own reading,
// composed in ScratchText. A format that canonical_number does not take
// gives the empty text.
const char* as_number(const FieldDef& destination, const char* text) {
  text_copy(ScratchText, "");
  const int16_t digits = destination.int_digits < 0 ? -kSourceDigits : kSourceDigits;
  canonical_number(ScratchText, destination.format, digits, kSourceDigits, text);
  return ScratchText;
}

// The source operand of SET, in the form the destination takes it.
const char* read_source(const FieldDef* destination) {
  const uint32_t start = pc;
  if (read_byte() == kSystemValue) return system_value();
  pc = start;
  const ValueOperand value = read_value_ref();
  const bool to_number = destination != nullptr && destination->type == 'N';
  if (to_number && value.type != 'N') return as_number(*destination, value.text);
  return value.text;
}

void set_alphanumeric(FieldDef& field, uint8_t op, const char* source) {
  // A copy first: the source may be the field's own value ("+" onto itself).
  char text[kValueSize];
  text_copy(text, source);
  if (op == '=') {
    text_copy(field.value, text);
  } else if (op == '+') {
    text_append(field.value, text);
  }
  if (field.width < kValueSize - 1) field.value[field.width] = 0;
  if (DebugMode == 1) {
    show_text(0, 1, 0, source);
    show_text(0, 3, 0, field.value);
    wait_key();
  }
}

void set_numeric(FieldDef& field, uint8_t op, const char* source) {
  const bool trace = DebugMode == 1;
  if (trace && op != '=') show_text(0, 1, 0, field.value);
  if (trace) show_text(0, 3, 0, source);
  // The field is always the left operand. The operations read both operands
  // before writing ScratchText, which may hold the source.
  const ResultBuffer result(ScratchText);
  switch (op) {
    case '=': text_copy(field.value, source); break;
    case '+': decimal_add(result, field.value, source); text_copy(field.value, ScratchText); break;
    case '-': decimal_sub(result, field.value, source); text_copy(field.value, ScratchText); break;
    case '*': decimal_mul(result, field.value, source); text_copy(field.value, ScratchText); break;
    case '/': decimal_div(result, field.value, source); text_copy(field.value, ScratchText); break;
    default: break;  // an unknown operator leaves the value as it was
  }
  if (trace) {
    show_text(0, 5, 0, field.value);
    wait_key();
  }
}

bool in_set(const char* set, char c) {
  for (; *set != 0; ++set) {
    if (*set == c) return true;
  }
  return false;
}

}  // namespace

void handle_set() {
  const FieldOperand destination = read_field_ref();
  const uint8_t op = read_byte();
  if (DebugMode == 1) {
    clear_screen();
    show_text(0, 0, 0, "SET");
    const char op_text[2] = {static_cast<char>(op), 0};
    show_text(4, 0, 0, op_text);
  }
  const char* source = read_source(destination.def);
  if (destination.def == nullptr) return;
  FieldDef& field = *destination.def;
  if (field.type == 'A') {
    set_alphanumeric(field, op, source);
  } else if (field.type == 'N') {
    set_numeric(field, op, source);
  }
}

void handle_filter() {
  const FieldOperand target = read_field_ref();
  const char* set = read_literal();
  const bool keep = read_byte() == 1;
  if (target.def == nullptr) return;
  char* value = target.def->value;
  size_t kept = 0;
  for (size_t i = 0; value[i] != 0; ++i) {
    if (in_set(set, value[i]) == keep) value[kept++] = value[i];
  }
  value[kept] = 0;
}
