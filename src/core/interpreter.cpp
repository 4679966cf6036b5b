/*
 * Runs the byte code from offset 0 in one loop: each pass fetches the opcode at pc, finds its
 * table row and calls the handler, which leaves pc on the next command or a jump target. Handlers
 * share pc and DebugMode with the loop, so a change to either counts from the next pass. However
 * the loop ends, show_end runs last.
 */
#include "core/interpreter.h"

#include <array>

#include "core/opcodes.h"
#include "core/program_area.h"
#include "core/screen.h"
#include "core/state.h"
#include "core/text.h"
#include "decimal/integer_text.h"
#include "platform/dos.h"

uint32_t CommandLimit = 0;
std::atomic<CommandObserver> command_observer = nullptr;
uint32_t CommandOffset = kNoCommand;

namespace {

using command_layout::CommandLayout;

// Opcode -> row of the command table, so that dispatch is one lookup; END has
// no row, the loop stops at it.
constexpr std::array<const CommandLayout*, 256> kDispatch = [] {
  // Bytes without a command stay nullptr, which run_program reports as unknown; NOP has a row with
  // a null handler and does nothing.
  std::array<const CommandLayout*, 256> rows{};
  for (const CommandLayout& command : command_layout::kCommandLayouts)
    if (command.opcode != OP_END) rows[command.opcode] = &command;
  return rows;
}();

enum class TraceOutcome { Run, End };

void show_line(uint16_t row, const char* text) { show_text(0, row, 0, text); }

// F4 ends the run before the command executes. After KEY_DEBUG or '1' the command still runs;
// other keys have their codes shown until Enter.
TraceOutcome trace_command(uint8_t opcode, uint32_t offset) {
  clear_screen();
  show_line(0, "Command");
  show_number(0, 1, opcode);
  show_number(0, 2, static_cast<int32_t>(offset));
  uint8_t key = wait_key();
  if (key == KEY_F4) return TraceOutcome::End;
  if (key == KEY_DEBUG) {
    toggle_debug();
  } else if (key == '1') {
    show_char_table();
  } else {
    while (key != KEY_ENTER) {
      show_line(3, "Taste");
      show_number(0, 4, key);
      key = wait_key();
    }
  }
  return TraceOutcome::Run;
}

void show_unknown(uint8_t opcode, uint32_t offset) {
  clear_screen();
  show_line(0, "Unknown");
  show_line(1, "Command");
  show_number(0, 2, opcode);
  show_number(0, 3, static_cast<int32_t>(offset));
  wait_key();
}

void show_end() {
  clear_screen();
  mark_settings_change();
  text_copy(Settings.StatusText, "22220000");
  show_line(1, "End of program");
  wait_key();
}

// A pc of 4096 or more reads as END, so a jump past the program ends the run.
uint8_t fetch_opcode() {
  return pc < kProgramCapacity ? ProgramImage.program[pc] : OP_END;
}

}  // namespace

const CommandLayout* find_opcode(uint8_t code) { return kDispatch[code]; }

void run_program() {
  dos_register_program_counter(&pc);
  pc = 0;
  uint32_t commands = 0;
  for (;;) {
    // Told before the fetch, so an observer may move pc (a debugger stepping back).
    if (const CommandObserver observer = command_observer.load(std::memory_order_relaxed)) observer(pc);
    const uint32_t offset = CommandOffset = pc;
    if (fetch_opcode() == OP_END) break;
    // With a limit of 2 the third command ends the run. Unknown opcodes count too, which bounds
    // the restarts from offset 0.
    if (CommandLimit != 0 && commands++ >= CommandLimit) break;
    const uint8_t opcode = ProgramImage.program[pc++];
    if (DebugMode == 1 && trace_command(opcode, offset) == TraceOutcome::End) break;
    const CommandLayout* op = kDispatch[opcode];
    if (op == nullptr) {
      show_unknown(opcode, offset);
      pc = 0;
    } else if (op->handler != nullptr) {
      op->handler();
    }
  }
  show_end();
}

void toggle_debug() {
  uint8_t key;
  do {
    DebugMode = DebugMode == 0 ? 1 : 0;
    clear_screen();
    show_line(0, DebugMode == 1 ? "Debugging ON" : "Debugging OFF");
    key = wait_key();
  } while (key == KEY_DEBUG);
}

void show_char_table() {
  for (int n = 0; n <= 254; ++n) {
    if (n % 8 == 0) clear_screen();
    char code[4];
    zero_pad_int(n, 3, code);
    show_text(0, n % 8, 0, code);
    const char one[2] = {static_cast<char>(n), 0};
    show_text(4, n % 8, 0, one);
    // Pauses at n = 7, 15 and so on; the last page, 248 to 254, has only seven rows and is held by
    // the wait after the loop.
    if ((n + 1) % 8 == 0 && wait_key() == '1') break;
  }
  wait_key();
}
