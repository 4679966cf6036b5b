#pragma once
// The program area as the editor's disassembly and memory views see it:
// instructions decoded by the disassembler, raw bytes by offset. Memory
// references are program offsets written "0x0012".
#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

class SourceMap;

namespace program_memory {

std::string reference(uint32_t offset);
// "0x0012" (or a decimal number) -> 18.
std::optional<long> parse_reference(const std::string& text);
// count instructions from the one that holds reference + instruction_offset
// (a negative offset goes back); past either end the rows are marked invalid.
nlohmann::json disassemble(long address, long instruction_offset, long count, const SourceMap& map);
// The body of a readMemory response: base64 bytes of the program area.
nlohmann::json read(long address, long count);

}  // namespace program_memory
