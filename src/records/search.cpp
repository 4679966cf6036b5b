// Placeholder until this subsystem is built.
#include "core/handlers.h"

void handle_lookupv() {}
void handle_find() {}
