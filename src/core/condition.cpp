// IF: tests a condition on the results of other commands, a field or a file,
// and jumps or goes on.
#include "core/control.h"
#include "core/handlers.h"
#include "core/operands.h"
#include "core/screen.h"
#include "core/state.h"
#include "decimal/integer_text.h"
#include "decimal/operands.h"
#include "records/record_file.h"

namespace {

constexpr uint8_t kSenseBit = 0x80;

enum Condition : uint8_t {
  RESULT_EQUALS = 1,      // byte: ResultCode equals it
  DATA_NONEMPTY = 2,      // DATA holds at least one byte
  FIELD_EMPTY = 3,        // FieldRef: empty value, or a numeric zero
  FILE_NONEMPTY = 4,      // file name: the file holds at least one byte
  BARCODE_EQUALS = 5,     // byte: BarcodeType equals it
  FLAGS_SET = 6,          // byte: every bit of it is set in InputFlags
  VALUES_EQUAL = 65,      // two ValueRefs
  VALUES_DIFFER = 66,
  VALUE_LESS = 67,
  VALUE_LESS_EQUAL = 68,
};

// The second operand of a comparison; the first goes to ScratchText.
char SecondOperand[kScratchSize];

bool field_empty() {
  const FieldOperand ref = read_field_ref();
  // A reference that names no field reads as an empty text.
  if (ref.def == nullptr) return true;
  const FieldDef& field = *ref.def;
  return field.value[0] == 0 || (field.type == 'N' && compare_decimal(field.value, "0") == 0);
}

bool compare_values(uint8_t code) {
  const ValueOperand first = read_value_ref();
  text_copy(ScratchText, first.text);
  const ValueOperand second = read_value_ref();
  text_copy(SecondOperand, second.text);
  const bool numeric = first.type == 'N' || second.type == 'N';
  const int r = numeric ? compare_decimal(ScratchText, SecondOperand)
                        : text_compare(ScratchText, SecondOperand);
  switch (code) {
    case VALUES_EQUAL: return r == 0;
    case VALUES_DIFFER: return r != 0;
    case VALUE_LESS: return r < 0;
    default: return r <= 0;
  }
}

// Reads the condition's operands and evaluates it; unknown codes never hold.
bool evaluate(uint8_t code) {
  switch (code) {
    case RESULT_EQUALS: return ResultCode == read_byte();
    case DATA_NONEMPTY: return data_file_nonempty() == 1;
    case FIELD_EMPTY: return field_empty();
    case FILE_NONEMPTY: return file_size(read_literal()) > 0;
    case BARCODE_EQUALS: return BarcodeType == read_byte();
    case FLAGS_SET: {
      const uint8_t mask = read_byte();
      return (InputFlags & mask) == mask;
    }
    case VALUES_EQUAL:
    case VALUES_DIFFER:
    case VALUE_LESS:
    case VALUE_LESS_EQUAL: return compare_values(code);
    default: return false;
  }
}

void show_condition(uint8_t code, int sense, bool result) {
  IntegerText number;
  long_to_text(code, number);
  text_copy(ScratchText, "IF ");
  text_append(ScratchText, number);
  text_append(ScratchText, sense == 1 ? ",1," : ",0,");
  text_append_char(ScratchText, result ? '1' : '0');
  clear_screen();
  show_text(0, 0, 0, ScratchText);
  wait_key();
}

}  // namespace

void handle_if() {
  const uint8_t condition = read_byte();
  const int sense = (condition & kSenseBit) != 0 ? 1 : 0;
  const uint8_t code = condition & static_cast<uint8_t>(~kSenseBit);
  const bool result = evaluate(code);
  if (DebugMode == 1) show_condition(code, sense, result);
  const uint16_t target = read_jump_target();
  if ((result ? 1 : 0) != sense) jump_to(target);
}
