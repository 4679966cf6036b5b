/*
 * Turns decoded instructions and raw bytes back into lines of macro source. instruction_source
 * lays out whole lines, while operand_source gives the operands alone on one line; both hand the
 * operands to a Writer, which picks the notation by operand kind and calls itself for nested
 * parts. Jump targets are named by the caller's TargetNames function. Quoted text goes through
 * append_string_literal, so the escaping rules live in one place. Values without a name get a
 * numeric form such as SYSTEM(9) or CODE(9), so that no number is lost.
 */
#include "language/source_writer.h"

#include <cstdio>

#include "language/constant_names.h"

namespace language {

namespace cl = command_layout;

namespace {

std::string hex(int value) {
  char buffer[8];
  // The mask keeps the result at two digits, so it fits the buffer and append_string_literal can
  // cut off the "0x" and use the rest.
  std::snprintf(buffer, sizeof buffer, "0x%02X", value & 0xFF);
  return buffer;
}

std::string field_source(int table, int field) { return std::to_string(table) + "." + std::to_string(field); }

// Keeps only a reference to the target function, so a Writer must not outlive the call that
// received it.
class Writer {
 public:
  explicit Writer(const TargetNames& targets) : targets_(targets) {}

  std::string operand(const Operand& operand) {
    switch (operand.kind) {
      case OperandKind::FieldRef: return field_source(operand.table, operand.field);
      case OperandKind::JumpTarget: return targets_(operand.number);
      case OperandKind::FileName:
      case OperandKind::Text:
      case OperandKind::ScreenText:
      case OperandKind::Constant: return string_literal(operand.text);
      // The single option byte 1 has a name; other contents are written as a string so that the
      // bytes survive.
      case OperandKind::MenuOptions: return operand.text == "\x01" ? "ALLOW_F4" : string_literal(operand.text);
      case OperandKind::KeyList:
      case OperandKind::MenuItems: return list(operand);
      case OperandKind::ValueRef:
      case OperandKind::SetSource: return value(operand);
      case OperandKind::TextItem: return text_item(operand);
      default: return value_source(operand_names(operand.kind), operand.number);
    }
  }

  std::string value(const Operand& operand) {
    switch (operand.form) {
      case ValueForm::Field: return field_source(operand.table, operand.field);
      case ValueForm::Literal: return string_literal(operand.text);
      // System values leave this switch and are told apart by number below. Their arguments are
      // read with at(0), which throws when the part is absent.
      case ValueForm::System: break;
    }
    switch (operand.number) {
      case 1: return "FREE_DISK_KB";
      case 2: return "RECORD_LENGTH(" + std::to_string(operand.parts.at(0).number) + ")";
      case 3: return "FILE_SIZE(" + string_literal(operand.parts.at(0).text) + ")";
      default: return "SYSTEM(" + std::to_string(operand.number) + ")";
    }
  }

  std::string list(const Operand& operand) {
    std::string text = "[";
    for (const Operand& part : operand.parts) {
      // Longer than the opening bracket means an item is already there, so a comma is due. An
      // empty list gives "[]".
      if (text.size() > 1) text += ", ";
      // Needs this-> because the parameter hides the member function of the same name.
      text += this->operand(part);
    }
    return text + "]";
  }

  std::string text_item(const Operand& item) {
    int kind = item.number & cl::kTextKindMask;
    int attribute = item.number & cl::kTextAttributeMask;
    // The kind is written out only when there is no part; otherwise the part's own notation stands
    // for it. An attribute of 0 is left out.
    std::string text = item.parts.empty() ? "KIND(" + hex(kind) + ")" : operand(item.parts[0]);
    if (attribute != 0) text += ", " + value_source(NameSet::TextAttributes, attribute);
    return text;
  }

  // The number holds a condition code and a sense bit that inverts it. Codes 1 and 5 show the
  // inversion as "!=", the others as a leading NOT, so code 67 with the bit set reads "NOT a < b"
  // and never ">=".
  std::string condition(const Operand& condition) {
    int code = condition.number & cl::kConditionCodeMask;
    bool sense = (condition.number & cl::kConditionSense) != 0;
    const std::vector<Operand>& parts = condition.parts;
    static constexpr const char* kComparisons[] = {"==", "!=", "<", "<="};
    std::string text;
    switch (code) {
      case 1: return std::string("RESULT ") + (sense ? "!= " : "== ") + operand(parts.at(0));
      case 5: return std::string("BARCODE ") + (sense ? "!= " : "== ") + operand(parts.at(0));
      case 2: text = "DATA"; break;
      case 3: text = "EMPTY " + operand(parts.at(0)); break;
      case 4: text = "FILE " + operand(parts.at(0)); break;
      case 6: text = "FLAGS & " + operand(parts.at(0)); break;
      case 65:
      case 66:
      case 67:
      // Codes 65 to 68 index kComparisons from 0, so 67 picks "<". The table's order must follow
      // the codes.
      case 68: text = operand(parts.at(0)) + " " + kComparisons[code - 65] + " " + operand(parts.at(1)); break;
      default: text = "CODE(" + std::to_string(code) + ")"; break;
    }
    return sense ? "NOT " + text : text;
  }

  std::string set_operator(int value) {
    // The operator is stored as its character: 43 gives "+", while 37 is not in the set and gives
    // "OP(37)".
    if (std::string_view("=+-*/").find(static_cast<char>(value)) != std::string_view::npos && value != 0)
      return std::string(1, static_cast<char>(value));
    return "OP(" + std::to_string(value) + ")";
  }

  std::string field_definition(const Operand& definition) {
    std::string text = value_source(NameSet::FieldTypes, definition.number);
    for (const Operand& part : definition.parts) {
      if (part.kind == OperandKind::InitialValue) {
        // An initial value that is present but empty is written as = "", which differs from having
        // none.
        if (part.present) text += " = " + string_literal(part.text);
      } else if (part.kind == OperandKind::FieldFormat) {
        // The names of formats depend on the field's type, so the type is passed along with the
        // format number.
        text += ", " + value_source(format_names(definition.number), part.number);
      } else {
        text += ", " + operand(part);
      }
    }
    return text;
  }

 private:
  const TargetNames& targets_;
};

// Operands that may be dropped from the end of a command when they hold nothing.
bool left_out_when_empty(const Operand& operand) {
  return (operand.kind == OperandKind::KeyList && operand.parts.empty()) ||
         (operand.kind == OperandKind::MenuOptions && operand.text.empty());
}

}  // namespace

std::string source_line(std::string_view word, std::string_view operands) {
  std::string text = "        " + std::string(word);
  if (operands.empty()) return text;
  // Operands start at column 18, counted from 0. Words of up to 9 characters are padded to it;
  // from 10 on, the text is already that long and gets a single space. Without operands the line
  // ends at the word, with no trailing blanks.
  if (text.size() < 18) text.resize(18, ' ');
  else text += " ";
  return text + std::string(operands);
}

std::string string_literal(std::string_view bytes) {
  std::string text;
  append_string_literal(text, bytes);
  return text;
}

void append_string_literal(std::string& text, std::string_view bytes) {
  text += '"';
  size_t plain = 0;  // the first byte of the run of plain ones not yet appended
  for (size_t i = 0; i < bytes.size(); ++i) {
    const char c = bytes[i];
    const unsigned char u = static_cast<unsigned char>(c);
    // Compared as unsigned, since bytes from 0x80 on can be negative as char. Plain bytes are only
    // counted here and copied as one run when an escape or the end comes.
    if (u >= 0x20 && u < 0x7F && c != '"' && c != '\\') continue;
    text.append(bytes.data() + plain, i - plain);
    // The next run starts behind the escaped byte, so if that byte is the last, the final append
    // adds nothing.
    plain = i + 1;
    if (c == '"' || c == '\\') {
      text += '\\';
      text += c;
    } else if (c == '\n') text += "\\n";
    else if (c == '\r') text += "\\r";
    else if (c == '\t') text += "\\t";
    else text += "\\x" + hex(u).substr(2);
  }
  text.append(bytes.data() + plain, bytes.size() - plain);
  text += '"';
}

// Mixes strings and hex bytes: printable runs of four or more become a string, shorter ones stay
// hex. The bytes of "ABCD" give "ABCD", while those of "ABC" followed by 0 give 0x41, 0x42, 0x43,
// 0x00. Quotes and backslashes end a run and come out as hex.
std::string data_source(const uint8_t* bytes, size_t size) {
  constexpr size_t kShortestString = 4;
  std::string text;
  size_t i = 0;
  while (i < size) {
    size_t run = 0;
    while (i + run < size && bytes[i + run] >= 0x20 && bytes[i + run] < 0x7F && bytes[i + run] != '"' &&
           bytes[i + run] != '\\')
      ++run;
    if (!text.empty()) text += ", ";
    if (run >= kShortestString) {
      text += string_literal(std::string_view(reinterpret_cast<const char*>(bytes + i), run));
      i += run;
    } else {
      // Takes one byte and measures again; the rest of a short run is shorter still and also ends
      // up as hex.
      text += hex(bytes[i++]);
    }
  }
  return source_line("DB", text);
}

std::string operand_source(const Instruction& instruction, const TargetNames& targets) {
  Writer writer(targets);
  const std::vector<Operand>& operands = instruction.operands;
  // Three commands have a syntax of their own instead of a comma-separated list: the condition
  // with its GOTO, the assignment, and DATADEF with its fields.
  switch (instruction.opcode) {
    case 0x05: return writer.condition(operands.at(0)) + " GOTO " + writer.operand(operands.at(1));
    case 0x07:
      return writer.operand(operands.at(0)) + " " + writer.set_operator(operands.at(1).number) + " " +
             writer.operand(operands.at(2));
    case 0xF0: {
      std::string text;
      for (const Operand& definition : operands.at(0).parts)
        text += (text.empty() ? "FIELD " : "; FIELD ") + writer.field_definition(definition);
      return text;
    }
    default: break;
  }
  // Only empty operands at the end are dropped. One followed by a written operand stays, since
  // leaving it out would shift those behind it.
  size_t count = operands.size();
  while (count > 0 && left_out_when_empty(operands[count - 1])) --count;
  std::string text;
  for (size_t i = 0; i < count; ++i) {
    if (i > 0) text += ", ";
    text += writer.operand(operands[i]);
  }
  return text;
}

std::vector<std::string> instruction_source(const Instruction& instruction, const TargetNames& targets) {
  const cl::CommandLayout* layout = cl::find_command(instruction.opcode);
  const std::string word = layout ? layout->name : "?";
  // Every command but DATADEF fits one line; DATADEF gets a line for its word and one more for
  // each field.
  if (instruction.opcode != 0xF0) return {source_line(word, operand_source(instruction, targets))};
  Writer writer(targets);
  std::vector<std::string> lines{source_line(word, "")};
  for (const Operand& definition : instruction.operands.at(0).parts)
    lines.push_back(source_line("FIELD", writer.field_definition(definition)));
  return lines;
}

}  // namespace language
