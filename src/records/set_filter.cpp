// Placeholder until this subsystem is built.
#include "core/handlers.h"

void handle_set() {}
void handle_filter() {}
