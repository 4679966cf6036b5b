#pragma once
// How messages name a command: "179 STOREDATA (stock.dcm:42)", the offset in
// decimal as the trace screens show it.
#include <cstdint>
#include <string>

#include "sim/observe/source_map.h"

// The command word of the opcode at offset ("END" past the program, "?" for
// a byte without a command).
const char* command_word_at(uint32_t offset);
std::string describe_command(uint32_t offset, const SourceMap& map);
// The offset of the command now running (a wait is named by the command
// that waits, not by where its operands have taken pc), else pc.
uint32_t running_command_or(uint32_t pc);
