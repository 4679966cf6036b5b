#pragma once
// A command of the byte code taken apart into its operands: the form the
// assembler builds from source and the disassembler builds from bytes. Its
// shape follows the operand layouts, so one encoder, one decoder and one set
// of checks serve both directions.
#include <cstdint>
#include <string>
#include <vector>

#include "core/opcodes.h"

namespace language {

using command_layout::OperandKind;

struct SourcePosition {
  int line = 0;    // from 1; 0 when the operand came from bytes
  int column = 0;  // from 1
};

// The three forms of a ValueRef or a SET source.
enum class ValueForm : uint8_t { Literal, Field, System };

struct Operand {
  OperandKind kind = OperandKind::None;
  // One-byte kinds, signed digits, a resolved jump target; for variable forms
  // the leading byte: condition byte, attribute byte, field type, system code.
  int number = 0;
  uint8_t table = 0;  // FieldRef and the field form of ValueRef and SetSource
  uint8_t field = 0;
  ValueForm form = ValueForm::Literal;
  bool present = true;        // InitialValue: whether '=' and a text follow
  std::string text;           // the bytes of a text, without its NUL
  std::string label;          // a jump target written by name
  std::vector<Operand> parts; // operands of a variable form, keys, menu items, field definitions
  SourcePosition where;
};

struct Instruction {
  uint8_t opcode = 0;
  std::vector<Operand> operands;
  SourcePosition where;
};

}  // namespace language
