#pragma once
// The interpreter loop: fetch the opcode at pc, show the command trace while
// DebugMode is on, dispatch through the opcode table, stop at END.
#include <cstdint>

using Handler = void (*)();

struct Opcode {
  uint8_t code;
  const char* name;
  Handler handler;  // nullptr for NOP, which does nothing
};

constexpr uint8_t OP_NOP = 0;
constexpr uint8_t OP_END = 0xFF;
extern const Opcode OpcodeTable[];
extern const int kOpcodeCount;
// The opcode table row of an opcode, or nullptr for a byte without a handler.
const Opcode* find_opcode(uint8_t code);

// Commands to run before a run ends as at END; 0 for no limit (bounded runs).
extern uint32_t CommandLimit;

// The one hook for observers outside the runtime (trace, coverage, run limits,
// debugger): told the offset of each command before it runs, END included;
// nullptr for none.
using CommandObserver = void (*)(uint32_t offset);
extern CommandObserver command_observer;

void run_program();
void toggle_debug();
void show_char_table();
