/*
 * Turns a condition text into the bytes of an IF condition and later evaluates those bytes.
 * compile_condition wraps the text in a tiny program, has it assembled and cuts the condition out
 * of the one command. condition_holds then switches on the first byte and reads the operands after
 * it through the runtime's view. The compiled bytes carry no names or source, so they can be
 * evaluated again and again without the assembler.
 */
#include "sim/dap/engine/break_condition.h"

#include <string_view>

#include "core/text.h"
#include "decimal/operands.h"
#include "language/assembler.h"
#include "records/record_file.h"
#include "records/tables.h"
#include "sim/observe/runtime_view.h"

namespace {

// The top bit of the first byte negates the condition and the other seven hold its code: 0xC1 is
// code 65, negated.
constexpr uint8_t kNotBit = 0x80;
constexpr char kTarget[] = "dcterm_breakpoint_target";  // the jump of the IF, dropped

// The field of a reference, read through the runtime's view; nullptr when it names none.
const FieldDef* field_of(uint8_t table, uint8_t field) {
  const RecordTable* t = runtime_view::table(table);
  return t != nullptr && field >= 1 && field <= kFieldCount ? &t->fields[field - 1] : nullptr;
}

// "a > b" is "b < a" and "a >= b" is "b <= a", which IF has: the operator is
// looked for outside quotes.
std::string with_less_than(const std::string& text) {
  bool quoted = false;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '"') quoted = !quoted;
    if (quoted || text[i] != '>') continue;
    const bool or_equal = i + 1 < text.size() && text[i + 1] == '=';
    const std::string left = text.substr(0, i);
    const std::string right = text.substr(i + (or_equal ? 2 : 1));
    return right + (or_equal ? " <= " : " < ") + left;
  }
  return text;
}

// Reads a ValueRef of the condition bytes: a field's value with its type, or a literal.
struct Value {
  std::string text;
  char type = 0;
};
// Moves at past what it read: two bytes for a field, or the literal and its closing zero. That
// lets compare read the second operand directly after the first. Past the end of the bytes it
// gives an empty value without a type.
Value read_value(const std::vector<uint8_t>& bytes, size_t& at) {
  if (at >= bytes.size()) return {};
  const uint8_t first = bytes[at];
  if (first >= 1 && first <= 30) {
    const uint8_t field = at + 1 < bytes.size() ? bytes[at + 1] : 0;
    at += 2;
    const FieldDef* def = field_of(first, field);
    return def == nullptr ? Value{} : Value{std::string(runtime_view::field_value(*def)), def->type};
  }
  Value v;
  while (at < bytes.size() && bytes[at] != 0) v.text += static_cast<char>(bytes[at++]);
  ++at;
  return v;
}

// One numeric side is enough to compare both as decimals, so a literal against an N field is
// compared by value. Code 68 takes the default branch; condition_holds passes only 65 to 68.
bool compare(uint8_t code, const std::vector<uint8_t>& bytes, size_t at) {
  const Value a = read_value(bytes, at);
  const Value b = read_value(bytes, at);
  const bool numeric = a.type == 'N' || b.type == 'N';
  const int r = numeric ? compare_decimal(a.text.c_str(), b.text.c_str()) : text_compare(a.text.c_str(), b.text.c_str());
  switch (code) {
    case 65: return r == 0;
    case 66: return r != 0;
    case 67: return r < 0;
    default: return r <= 0;
  }
}

// A reference that names no field counts as empty, and so does an N field whose value equals zero.
bool field_empty(const std::vector<uint8_t>& bytes) {
  const FieldDef* def = bytes.size() >= 3 ? field_of(bytes[1], bytes[2]) : nullptr;
  if (def == nullptr) return true;
  const std::string value(runtime_view::field_value(*def));
  return value.empty() || (def->type == 'N' && compare_decimal(value.c_str(), "0") == 0);
}

uint8_t byte_at(const std::vector<uint8_t>& bytes, size_t at) { return at < bytes.size() ? bytes[at] : 0; }


// The program's names for numbers and fields, as EQU lines before the condition.
std::string name_lines(const std::vector<language::Symbol>& symbols) {
  std::string lines;
  for (const language::Symbol& s : symbols) {
    // The label below already defines this name, so a symbol of the same name is left out.
    if (s.name == kTarget) continue;
    if (s.kind == language::SymbolKind::Number) lines += s.name + " EQU " + std::to_string(s.value) + "\n";
    if (s.kind == language::SymbolKind::Field)
      lines += s.name + " EQU " + std::to_string(s.value) + "." + std::to_string(s.field) + "\n";
  }
  return lines;
}

}  // namespace

std::optional<BreakCondition> compile_condition(const std::string& text, std::string& error,
                                                const std::vector<language::Symbol>& symbols) {
  // The IF jumps to its own label, so the source is complete without the program's code. The
  // symbols come first as EQU lines, which add no command to the count checked below.
  const std::string source = name_lines(symbols) + std::string(kTarget) + ":\n IF " + with_less_than(text) +
                             " GOTO " + kTarget + "\n";
  const language::Assembly assembly = language::assemble(source);
  if (!assembly.errors.empty()) {
    error = "not a condition of IF: " + assembly.errors.front().message;
    return std::nullopt;
  }
  // Four bytes are the least that leave something to keep: one opcode, one condition byte and a
  // two-byte target. A command of 7 bytes keeps its bytes 1 to 4. Text that assembles to more than
  // one command is refused.
  if (assembly.commands.size() != 1 || assembly.commands[0].size < 4) {
    error = "not a condition of IF";
    return std::nullopt;
  }
  const size_t size = assembly.commands[0].size;
  // The opcode and the jump target around the condition are not kept.
  return BreakCondition{std::vector<uint8_t>(assembly.file.begin() + 1, assembly.file.begin() + static_cast<long>(size) - 2)};
}

bool condition_holds(const BreakCondition& condition) {
  const std::vector<uint8_t>& b = condition.bytes;
  if (b.empty()) return true;
  const bool negated = (b[0] & kNotBit) != 0;
  const uint8_t code = b[0] & static_cast<uint8_t>(~kNotBit);
  bool holds = false;
  switch (code) {
    case 1: holds = runtime_view::registers().result_code == byte_at(b, 1); break;
    case 2: holds = data_file_nonempty() == 1; break;
    case 3: holds = field_empty(b); break;
    case 4: {
      std::string name;
      for (size_t i = 1; i < b.size() && b[i] != 0; ++i) name += static_cast<char>(b[i]);
      holds = file_size(name.c_str()) > 0;
      break;
    }
    case 5: holds = runtime_view::registers().barcode_type == byte_at(b, 1); break;
    // All bits of the operand must be set in the flags: with operand 6, flags 7 hold and flags 4
    // do not.
    case 6: holds = (runtime_view::registers().input_flags & byte_at(b, 1)) == byte_at(b, 1); break;
    case 65:
    case 66:
    case 67:
    case 68: holds = compare(code, b, 1); break;
    default: holds = false;
  }
  // Comparing with the negation flag inverts the result when the bit is set: 0xC1 with equal
  // operands gives true != true, which is false.
  return holds != negated;
}
