#pragma once
// The runtime's state as observers outside it see it: read only, never
// written (the trace, and later the debugger, look through this alone).
#include <cstdint>
#include <string_view>

#include "core/program_area.h"
#include "records/tables.h"

namespace runtime_view {

struct Registers {
  uint8_t result_code = 0;
  uint8_t input_flags = 0;
  uint8_t barcode_type = 0;
};

Registers registers();
uint16_t debug_mode();
// The settings of the run (CONFIG changes them).
const SettingsBlock& settings();
uint16_t defined_tables();
// Table 1 to 10; nullptr for any other number.
const RecordTable* table(int number);
// The value of a field as the program sees it (up to its terminator).
std::string_view field_value(const FieldDef& field);
std::string_view record_line(const RecordTable& table);
// The program image and its capacity, for reading a command's operands.
const uint8_t* program();
uint32_t program_capacity();

}  // namespace runtime_view
