/*
 * Gives observers const access to the runtime's globals: registers come back as a copied struct,
 * while tables, settings and text come back as references, pointers or views into live storage, so
 * what they show changes as the program runs.
 */
#include "sim/observe/runtime_view.h"

#include <cstring>

#include "core/program_area.h"
#include "core/state.h"

namespace runtime_view {

namespace {
std::string_view bounded(const char* text, size_t capacity) {
  // A buffer filled to its last byte has no terminator; the view then spans the whole capacity.
  const void* end = std::memchr(text, 0, capacity);
  return {text, end != nullptr ? static_cast<size_t>(static_cast<const char*>(end) - text) : capacity};
}
}  // namespace

Registers registers() { return Registers{ResultCode, InputFlags, BarcodeType}; }
uint16_t debug_mode() { return DebugMode; }
const SettingsBlock& settings() { return ProgramImage.settings; }
uint16_t defined_tables() { return DefinedTables; }
const RecordTable* table(int number) {
  return number >= 1 && number <= kTableCount ? &Tables[number - 1] : nullptr;
}
std::string_view field_value(const FieldDef& field) { return bounded(field.value, sizeof field.value); }
std::string_view record_line(const RecordTable& table) { return bounded(table.record_line, sizeof table.record_line); }
const uint8_t* program() { return ProgramImage.program; }
uint32_t program_capacity() { return kProgramCapacity; }

}  // namespace runtime_view
