#pragma once
// The interpreter loop: fetch the opcode at pc, show the command trace while
// DebugMode is on, dispatch through the command table, stop at END.
#include <atomic>
#include <cstdint>

#include "core/opcodes.h"

constexpr uint8_t OP_NOP = 0;
constexpr uint8_t OP_END = command_layout::kEndOpcode;
// The command table's row of an opcode the loop dispatches, or nullptr for a
// byte that is no command (and for END, which the loop tests itself).
const command_layout::CommandLayout* find_opcode(uint8_t code);

// Commands to run before a run ends as at END; 0 for no limit (bounded runs).
extern uint32_t CommandLimit;

// The one hook for observers outside the runtime (trace, coverage, run limits,
// debugger): told the offset of each command before it runs, END included;
// nullptr for none, which costs the loop one test. Atomic so that a signal
// handler may set it.
using CommandObserver = void (*)(uint32_t offset);
extern std::atomic<CommandObserver> command_observer;
// The offset of the command running now (END's while the run ends), set
// after the hook is told; kNoCommand before the first.
constexpr uint32_t kNoCommand = UINT32_MAX;
extern uint32_t CommandOffset;

void run_program();
void toggle_debug();
void show_char_table();
