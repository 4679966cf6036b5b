// Placeholder until this subsystem is built.
#include "core/handlers.h"

void handle_delete() {}
void handle_load() {}
void handle_store() {}
