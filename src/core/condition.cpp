// IF: to be built with the records (placeholder reads the condition byte and target).
#include "core/handlers.h"
#include "core/operands.h"

void handle_if() {
  read_byte();
  read_jump_target();
}
