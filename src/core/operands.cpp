#include "core/operands.h"

#include "core/program_area.h"
#include "core/state.h"

namespace {
// pc stops just past the program, so it cannot wrap however long a run reads.
constexpr uint32_t kPastProgram = kProgramCapacity + 1;
const char kEmpty[1] = {0};
}  // namespace

uint8_t read_byte() {
  if (pc >= kProgramCapacity) {
    pc = kPastProgram;
    return 0;
  }
  return ProgramImage.program[pc++];
}

uint16_t read_jump_target() {
  const uint8_t low = read_byte();
  const uint8_t high = read_byte();
  return static_cast<uint16_t>(low | (high << 8));
}

const char* read_literal() {
  if (pc >= kProgramCapacity) {
    pc = kPastProgram;
    return kEmpty;
  }
  const char* text = reinterpret_cast<const char*>(ProgramImage.program + pc);
  // The reserved bytes behind the program are 0, so the text always ends
  // within the block; pc then lands past the program.
  while (pc < kProgramCapacity && ProgramImage.program[pc] != 0) ++pc;
  ++pc;
  return text;
}

FieldOperand read_field_ref() {
  FieldOperand ref;
  ref.table = read_byte();
  ref.field = read_byte();
  ref.def = field_at(ref.table, ref.field);
  return ref;
}

ValueOperand read_value_ref() {
  const uint32_t start = pc;
  const uint8_t first = read_byte();
  if (first >= 1 && first <= 30) {
    const uint8_t field = read_byte();
    FieldDef* def = field_at(first, field);
    if (def == nullptr) return ValueOperand{kEmpty, nullptr, 0};
    return ValueOperand{def->value, def, def->type};
  }
  if (first == 0) return ValueOperand{kEmpty, nullptr, 0};
  pc = start;
  return ValueOperand{read_literal(), nullptr, 0};
}
