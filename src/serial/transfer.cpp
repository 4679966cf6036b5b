// Placeholder until this subsystem is built.
#include "core/handlers.h"

void handle_send() {}
void handle_receive() {}
