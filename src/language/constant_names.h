#pragma once
// The named constants of the macro language. Each operand that a name may
// stand for has its own set, so a name means one thing where it is written and
// the disassembler can choose the name that fits the operand.
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/opcodes.h"

namespace language {

enum class NameSet {
  Numbers,          // no names
  Keys,             // KeyNumber: KEY_F4, KEY_ENTER, ...
  TextAttributes,   // NORMAL, INVERSE
  InputModes,       // KEYPAD, SCANNER (flags)
  Results,          // values of ResultCode
  Barcodes,         // values of BarcodeType
  InputFlags,       // FLAG_EAN13 (flags)
  FilterModes,      // KEEP, REMOVE
  ConfigCodes,      // CONFIG_BAUD_RATE, ...
  FieldTypes,       // NUMERIC, ALPHA, CONST, DATE, TIME
  NumberFormats,    // FORMAT_PAD ... FORMAT_NO_POINT (flags)
  JustifyFormats,   // FORMAT_PAD, FORMAT_LEFT, FORMAT_ZERO_FILL (flags)
  DateFormats,      // DATE_... (flags)
  TimeFormats,      // TIME_... (flags)
};

struct NamedValue {
  const char* name;
  int value;
};

std::span<const NamedValue> named_values(NameSet set);
// Flag sets combine with '|' and are written as their bits.
bool is_flag_set(NameSet set);
// Names compare without regard to case.
std::optional<int> find_named_value(NameSet set, std::string_view name);
// The source form of a value: its name, its flags joined by '|', a character
// literal for menu choices, or a number.
std::string value_source(NameSet set, int value);
// The names a one-byte operand may be written with.
NameSet operand_names(command_layout::OperandKind kind);
// What a name of the set stands for: "a key number", "a CONFIG code", ...
const char* set_description(NameSet set);
// The format flags that a field type reads.
NameSet format_names(int field_type);
bool same_name(std::string_view a, std::string_view b);

}  // namespace language
