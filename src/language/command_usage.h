#pragma once
// How each command is written, for the messages that show a writer the form
// a line should have.
#include <cstdint>

namespace language {

struct CommandUsage {
  uint8_t opcode;
  const char* form;     // the command with its operands; [..] may be left out
  int least_operands;   // operands separated by commas (SET and IF: words)
  int most_operands;
};

// nullptr for an opcode the language has no command for.
const CommandUsage* find_command_usage(uint8_t opcode);

}  // namespace language
