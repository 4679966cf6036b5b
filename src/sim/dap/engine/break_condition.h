#pragma once
// Breakpoint conditions in the language of IF ("RESULT == 255", "EMPTY 1.2",
// `1.2 < "10"`, also "a > b" and "a >= b"): compiled by the assembler into
// the bytes of an IF condition and evaluated here on the runtime's state
// without moving pc or touching the runtime's buffers.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "language/assembler.h"

struct BreakCondition {
  std::vector<uint8_t> bytes;  // condition byte and its operands
};

// The compiled condition, or nothing with the assembler's message in error.
// The program's EQU names (symbols) may stand in it.
std::optional<BreakCondition> compile_condition(const std::string& text, std::string& error,
                                                const std::vector<language::Symbol>& symbols = {});
bool condition_holds(const BreakCondition& condition);
