#pragma once
// Writes commands and data bytes as macro source, in the forms the assembler
// reads back to the same bytes.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "language/byte_codec.h"

namespace language {

// The source form of a jump target: a label, or @offset.
using TargetNames = std::function<std::string(int offset)>;

// One source line per command; DATADEF gives one more line per field.
std::vector<std::string> instruction_source(const Instruction& instruction, const TargetNames& targets);
// The operands of one command on one line, as the disassembler writes them;
// a DATADEF's fields as its FIELD lines joined by "; ".
std::string operand_source(const Instruction& instruction, const TargetNames& targets);
std::string data_source(const uint8_t* bytes, size_t size);
std::string string_literal(std::string_view bytes);
// The same, appended to text (the trace writes many).
void append_string_literal(std::string& text, std::string_view bytes);
// A command word and its operands in the columns of the disassembler's output.
std::string source_line(std::string_view word, std::string_view operands);

}  // namespace language
