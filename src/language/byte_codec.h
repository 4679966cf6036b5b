#pragma once
// Commands to bytes and back, following the operand layouts.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "language/instruction.h"

namespace language {

using Bytes = std::vector<uint8_t>;

// Jump targets must be resolved to numbers.
void encode_operand(const Operand& operand, Bytes& out);
Bytes encode_instruction(const Instruction& instruction);

struct Decoded {
  Instruction instruction;
  size_t size = 0;  // bytes taken, opcode included
};

// The command at bytes[0], read as its handler reads it; nothing when the
// byte is no opcode or the command does not end within size bytes.
std::optional<Decoded> decode_instruction(const uint8_t* bytes, size_t size);

}  // namespace language
