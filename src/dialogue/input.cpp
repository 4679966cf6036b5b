// Placeholder until this subsystem is built.
#include "core/handlers.h"

void handle_input() {}
