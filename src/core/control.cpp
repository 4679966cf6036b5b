// GOTO and the commands without operands.
#include "core/control.h"

#include "core/handlers.h"
#include "core/interpreter.h"
#include "core/operands.h"
#include "core/screen.h"
#include "core/state.h"
#include "decimal/integer_text.h"
#include "platform/firmware.h"

// Only pc changes here, so the fetch in run_program continues at target; a target of 4096 or more
// lies outside the program and fetches as END.
void jump_to(uint16_t target) {
  pc = target;
  if (DebugMode != 1) return;
  IntegerText digits;
  long_to_text(target, digits);
  text_copy(ScratchText, "GOTO ");
  // At its longest "GOTO 65535", 10 characters, so it fits ScratchText.
  text_append(ScratchText, digits);
  clear_screen();
  show_text(0, 0, 0, ScratchText);
  wait_key();
}

void handle_goto() { jump_to(read_jump_target()); }

void handle_clear() { clear_screen(); }

void handle_waitkey() { wait_key(); }

void handle_beep() { fw_beep(); }

void handle_debug() { toggle_debug(); }
