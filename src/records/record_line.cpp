// Placeholder until this subsystem is built.
#include "core/handlers.h"

void handle_putdata() {}
void handle_storedata() {}

#include "records/record_line.h"

void build_record_line(RecordTable&) {}
void append_data_line(const char*) {}
void parse_record_line(RecordTable&) {}
