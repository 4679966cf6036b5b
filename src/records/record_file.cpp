// Placeholder until this subsystem is built.
#include "core/handlers.h"

void handle_delete() {}
void handle_load() {}
void handle_store() {}

#include "records/record_file.h"

int32_t file_size(const char*) { return -1; }
int delete_file(const char*) { return 0; }
int32_t data_file_size() { return -1; }
int data_file_nonempty() { return 0; }
