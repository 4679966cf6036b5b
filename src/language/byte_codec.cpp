/*
 * Turns an Instruction into the bytes of a macro program and reads such bytes back. Encoding
 * appends to one buffer and recurses through the parts of nested operands. Decoding runs one
 * Decoder over the bytes behind the opcode, following the operand kinds that the command's layout
 * lists. No lengths are written, so a reader finds the end of an operand from its kind, a lead
 * byte or a closing zero; a change to one direction needs the matching change in the other. The
 * Decoder's overrun flag stays set once raised and is checked after the operands are read.
 */
#include "language/byte_codec.h"

namespace language {

namespace cl = command_layout;

namespace {

// The closing zero is the only end mark: "AB" becomes 41 42 00. A zero inside the text would end
// it early when it is read back.
void put_text(const std::string& text, Bytes& out) {
  out.insert(out.end(), text.begin(), text.end());
  out.push_back(0);
}

void encode_parts(const Operand& operand, Bytes& out) {
  for (const Operand& part : operand.parts) encode_operand(part, out);
}

// read_value tells the forms apart by the first byte alone: a table number from 1 to
// kValueRefLastTable means a field, kSystemValue a system value, anything else the first character
// of a literal.
void encode_value(const Operand& operand, Bytes& out) {
  switch (operand.form) {
    case ValueForm::Field:
      out.push_back(operand.table);
      out.push_back(operand.field);
      return;
    case ValueForm::System:
      out.push_back(cl::kSystemValue);
      out.push_back(static_cast<uint8_t>(operand.number));
      encode_parts(operand, out);
      return;
    case ValueForm::Literal:
      put_text(operand.text, out);
      return;
  }
}

}  // namespace

void encode_operand(const Operand& operand, Bytes& out) {
  switch (operand.kind) {
    case OperandKind::None: return;
    case OperandKind::FieldRef:
      out.push_back(operand.table);
      out.push_back(operand.field);
      return;
    case OperandKind::JumpTarget:
      // Low byte first: target 300 (0x012C) becomes 2C 01. Higher bits are dropped, so a target
      // must lie in 0 to 65535.
      out.push_back(static_cast<uint8_t>(operand.number & 0xFF));
      out.push_back(static_cast<uint8_t>((operand.number >> 8) & 0xFF));
      return;
    case OperandKind::FileName:
    case OperandKind::Text:
    case OperandKind::ScreenText:
    case OperandKind::MenuOptions:
    case OperandKind::Constant: put_text(operand.text, out); return;
    case OperandKind::KeyList:
    case OperandKind::MenuItems:
    case OperandKind::FieldList:
      encode_parts(operand, out);
      // The zero stands where the next element would begin, so a key number 0 or an empty menu
      // item would end the list on reading.
      out.push_back(0);
      return;
    case OperandKind::ValueRef:
    case OperandKind::SetSource: encode_value(operand, out); return;
    case OperandKind::Condition:
    case OperandKind::TextItem:
    case OperandKind::FieldDefinition:
      // The number goes first because the reader chooses the layout of the parts from it.
      out.push_back(static_cast<uint8_t>(operand.number));
      encode_parts(operand, out);
      return;
    case OperandKind::InitialValue:
      // An absent value takes no byte at all; the reader notices that the mark is missing.
      if (!operand.present) return;
      out.push_back(cl::kInitialValueMark);
      put_text(operand.text, out);
      return;
    default:  // the one-byte kinds
      out.push_back(static_cast<uint8_t>(operand.number));
      return;
  }
}

Bytes encode_instruction(const Instruction& instruction) {
  // The braces make a vector of one element, the opcode; parentheses would make opcode-many zero
  // bytes.
  Bytes out{instruction.opcode};
  for (const Operand& operand : instruction.operands) encode_operand(operand, out);
  return out;
}

namespace {

// Reads operands as the handlers do; running past the end marks the decoding
// as overrun and yields zero bytes from there on.
class Decoder {
 public:
  Decoder(const uint8_t* bytes, size_t size) : bytes_(bytes), size_(size) {}

  size_t position() const { return position_; }
  bool overrun() const { return overrun_; }

  // The zero returned past the end also stops the loops that wait for a closing zero, so truncated
  // input cannot keep them running. The position never moves beyond size_.
  uint8_t next() {
    if (position_ >= size_) {
      overrun_ = true;
      return 0;
    }
    return bytes_[position_++];
  }

  std::string text() { return text_from(next()); }

  // None entries fill unused places of the fixed-size layouts and are skipped. The operand in
  // which the bytes ran out is still added, so its content counts only if overrun() is false.
  template <size_t N>
  void read_all(const OperandKind (&kinds)[N], std::vector<Operand>& into) {
    for (OperandKind kind : kinds)
      if (kind != OperandKind::None && !overrun_) into.push_back(read(kind));
  }

  Operand read(OperandKind kind) {
    Operand operand;
    operand.kind = kind;
    switch (kind) {
      case OperandKind::None: break;
      case OperandKind::FieldRef:
        operand.table = next();
        operand.field = next();
        break;
      case OperandKind::JumpTarget: {
        // The low byte needs a statement of its own, because the order of two next() calls within
        // one sum is unspecified. 2C 01 gives 44 + 256 * 1 = 300.
        int low = next();
        operand.number = low + 256 * next();
        break;
      }
      case OperandKind::FileName:
      case OperandKind::Text:
      case OperandKind::ScreenText:
      case OperandKind::MenuOptions:
      case OperandKind::Constant: operand.text = text(); break;
      case OperandKind::KeyList: read_key_list(operand); break;
      case OperandKind::MenuItems: read_menu_items(operand); break;
      case OperandKind::ValueRef: read_value(operand, false); break;
      case OperandKind::SetSource: read_value(operand, true); break;
      case OperandKind::Condition: read_condition(operand); break;
      case OperandKind::TextItem: read_text_item(operand); break;
      case OperandKind::FieldList: read_field_list(operand); break;
      case OperandKind::FieldDefinition: read_field_definition(operand, next()); break;
      case OperandKind::InitialValue: read_initial_value(operand); break;
      // This operand is signed: FF reads as -1, and encoding -1 keeps the low byte FF.
      case OperandKind::IntDigits: operand.number = static_cast<int8_t>(next()); break;
      default: operand.number = next(); break;
    }
    return operand;
  }

 private:
  // Takes the first byte from the caller, which may already have examined it to tell a text from a
  // list end or another form.
  std::string text_from(uint8_t first) {
    std::string result;
    for (uint8_t c = first; c != 0 && !overrun_; c = next()) result.push_back(static_cast<char>(c));
    return result;
  }

  void read_key_list(Operand& operand) {
    for (uint8_t key = next(); key != 0; key = next()) {
      Operand part;
      part.kind = OperandKind::KeyNumber;
      part.number = key;
      operand.parts.push_back(part);
    }
  }

  void read_menu_items(Operand& operand) {
    for (uint8_t first = next(); first != 0 && !overrun_; first = next()) {
      Operand item;
      item.kind = OperandKind::Text;
      item.text = text_from(first);
      operand.parts.push_back(item);
    }
  }

  // Only a SET source may hold a system value; for a ValueRef the byte kSystemValue starts a
  // literal. A system value without a layout gets no parts, and reading goes on right after its
  // number.
  void read_value(Operand& operand, bool system_values) {
    uint8_t first = next();
    if (first >= 1 && first <= cl::kValueRefLastTable) {
      operand.form = ValueForm::Field;
      operand.table = first;
      operand.field = next();
    } else if (system_values && first == cl::kSystemValue) {
      operand.form = ValueForm::System;
      operand.number = next();
      if (const auto* layout = cl::find_system_value(static_cast<uint8_t>(operand.number)))
        read_all(layout->operands, operand.parts);
    } else {
      operand.form = ValueForm::Literal;
      operand.text = text_from(first);
    }
  }

  void read_condition(Operand& operand) {
    // The whole byte is kept, while only the masked bits choose the layout. The other bits thus
    // survive decoding and encoding.
    operand.number = next();
    if (const auto* layout = cl::find_condition(operand.number & cl::kConditionCodeMask))
      read_all(layout->operands, operand.parts);
  }

  void read_text_item(Operand& operand) {
    operand.number = next();
    if (const auto* layout = cl::find_text_kind(operand.number & cl::kTextKindMask))
      read_all(layout->operands, operand.parts);
  }

  // The type is passed in because read_field_list has to read it first to recognise the end of the
  // list.
  void read_field_definition(Operand& operand, uint8_t type) {
    operand.number = type;
    if (const auto* layout = cl::find_field_type(type)) read_all(layout->operands, operand.parts);
    else read_all(cl::kOtherFieldTypeLayout, operand.parts);
  }

  void read_field_list(Operand& operand) {
    // The first byte is taken as a type without comparing it with the end mark, so a decoded list
    // holds at least one field.
    uint8_t type = next();
    while (!overrun_) {
      Operand definition;
      definition.kind = OperandKind::FieldDefinition;
      read_field_definition(definition, type);
      operand.parts.push_back(definition);
      type = next();
      if (type == cl::kFieldListEnd) return;
    }
  }

  void read_initial_value(Operand& operand) {
    if (position_ >= size_) {
      overrun_ = true;
      return;
    }
    // Looks at the byte without taking it: if it is not the mark, it belongs to whatever follows,
    // such as the next field's type or the list end.
    operand.present = bytes_[position_] == cl::kInitialValueMark;
    if (!operand.present) return;
    next();
    operand.text = text();
  }

  const uint8_t* bytes_;
  size_t size_;
  size_t position_ = 0;
  bool overrun_ = false;
};

}  // namespace

std::optional<Decoded> decode_instruction(const uint8_t* bytes, size_t size) {
  if (size == 0) return std::nullopt;
  const cl::CommandLayout* layout = cl::find_command(bytes[0]);
  if (layout == nullptr) return std::nullopt;
  Decoder decoder(bytes + 1, size - 1);
  Decoded result;
  result.instruction.opcode = bytes[0];
  decoder.read_all(layout->operands, result.instruction.operands);
  if (decoder.overrun()) return std::nullopt;
  // The decoder starts behind the opcode, hence the 1: a lone jump target leaves position 2 and
  // gives size 3.
  result.size = decoder.position() + 1;
  return result;
}

}  // namespace language
