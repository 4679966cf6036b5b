/*
 * Translates between the names written in macro source and the numbers stored in the program, with
 * a constant table for each set of names. named_values selects the table; find_named_value
 * searches it by name, and value_source goes from a number back to source text. operand_names and
 * format_names choose the set from the operand kind or the field type. Table order matters,
 * because a search stops at its first match and flags are written in the order of their entries.
 */
#include "language/constant_names.h"

#include <cctype>
#include <cstdio>

namespace language {

namespace {

// The first name of a value is the one the disassembler writes.
constexpr NamedValue kKeys[] = {
    {"KEY_NONE", 0}, {"KEY_F4", 1},   {"KEY_ENTER", 2}, {"KEY_CLR", 3},
    {"KEY_F1", 4},   {"KEY_F2", 5},   {"KEY_F3", 6},    {"KEY_F4_ALT", 7},
    {"KEY_PREV", 8}, {"KEY_NEXT", 9}, {"KEY_UP", 10},   {"KEY_DOWN", 11},
};

constexpr NamedValue kTextAttributes[] = {{"NORMAL", 0}, {"INVERSE", 1}};

constexpr NamedValue kInputModes[] = {{"KEYPAD", 0x01}, {"SCANNER", 0x02}};

// Several names share a value here and all are accepted in source. Going back, 0 becomes RESULT_OK
// and 255 RESULT_FAILED, so reordering entries changes the disassembly. The key names are repeated
// because a lookup searches a single set.
constexpr NamedValue kResults[] = {
    {"RESULT_OK", 0},        {"RESULT_ACCEPTED", 0}, {"RESULT_FOUND", 0},
    {"KEY_F4", 1},           {"KEY_ENTER", 2},       {"KEY_CLR", 3},
    {"KEY_F1", 4},           {"KEY_F2", 5},          {"KEY_F3", 6},
    {"KEY_F4_ALT", 7},       {"KEY_PREV", 8},        {"KEY_NEXT", 9},
    {"KEY_UP", 10},          {"KEY_DOWN", 11},       {"RESULT_SCANNED", 254},
    {"RESULT_FAILED", 255},  {"RESULT_ABANDONED", 255}, {"RESULT_NOT_FOUND", 255},
};

constexpr NamedValue kBarcodes[] = {{"BARCODE_NONE", 0x00}, {"BARCODE_OTHER", 0x80}};

constexpr NamedValue kInputFlags[] = {{"FLAG_EAN13", 0x01}};

constexpr NamedValue kFilterModes[] = {{"REMOVE", 0}, {"KEEP", 1}};

constexpr NamedValue kConfigCodes[] = {
    {"CONFIG_BAUD_RATE", 1},       {"CONFIG_PROTOCOL", 2},        {"CONFIG_OPTION3", 3},
    {"CONFIG_ALPHA_KEYBOARD", 4},  {"CONFIG_FIRMWARE_SWITCH", 5}, {"CONFIG_STATUS_TEXT", 6},
};

// The values are the type letters themselves, the same ones format_names switches on.
constexpr NamedValue kFieldTypes[] = {
    {"NUMERIC", 'N'}, {"ALPHA", 'A'}, {"CONST", 'C'}, {"DATE", 'D'}, {"TIME", 'T'},
};

// Each flag has a bit of its own so that they can be joined. The first three agree with
// kJustifyFormats; FORMAT_COMMA and those after it are known only for numeric fields.
constexpr NamedValue kNumberFormats[] = {
    {"FORMAT_PAD", 0x01},   {"FORMAT_LEFT", 0x02},       {"FORMAT_ZERO_FILL", 0x04},
    {"FORMAT_COMMA", 0x08}, {"FORMAT_SIGN_AFTER", 0x10}, {"FORMAT_NO_POINT", 0x20},
};

constexpr NamedValue kJustifyFormats[] = {
    {"FORMAT_PAD", 0x01}, {"FORMAT_LEFT", 0x02}, {"FORMAT_ZERO_FILL", 0x04},
};

constexpr NamedValue kDateFormats[] = {
    {"DATE_YMD", 0x01},        {"DATE_SHORT_YEAR", 0x02}, {"DATE_NO_SEPARATOR", 0x04},
    {"DATE_YEAR_ONLY", 0x08},  {"DATE_MONTH_ONLY", 0x10}, {"DATE_DAY_ONLY", 0x20},
    {"DATE_MDY", 0x40},        {"DATE_SLASH", 0x80},
};

constexpr NamedValue kTimeFormats[] = {
    {"TIME_SECONDS", 0x01},      {"TIME_NO_SEPARATOR", 0x02}, {"TIME_HOURS_ONLY", 0x04},
    {"TIME_MINUTES_ONLY", 0x08}, {"TIME_SECONDS_ONLY", 0x10},
};

// The mask keeps the result at two digits: -1 gives 0xFF.
std::string hex_byte(int value) {
  char buffer[8];
  std::snprintf(buffer, sizeof buffer, "0x%02X", value & 0xFF);
  return buffer;
}

// Takes out the bits of each named flag and writes what is left in hex. Input mode 0x07 loses 0x01
// and 0x02, leaving 0x04, and becomes KEYPAD|SCANNER|0x04.
std::string flags_source(NameSet set, int value) {
  std::string result;
  int rest = value;
  for (const NamedValue& flag : named_values(set)) {
    if ((rest & flag.value) != flag.value) continue;
    if (!result.empty()) result += "|";
    result += flag.name;
    rest &= ~flag.value;
  }
  // A value of 0 matches no flag and is written as "0", so the result is never empty.
  if (rest != 0 || result.empty()) {
    if (!result.empty()) result += "|";
    result += rest == 0 ? "0" : hex_byte(rest);
  }
  return result;
}

}  // namespace

// The spans refer to static tables and stay valid. Numbers has an empty one, so a name lookup in
// it finds nothing and value_source falls through to a plain number.
std::span<const NamedValue> named_values(NameSet set) {
  switch (set) {
    case NameSet::Numbers: return {};
    case NameSet::Keys: return kKeys;
    case NameSet::TextAttributes: return kTextAttributes;
    case NameSet::InputModes: return kInputModes;
    case NameSet::Results: return kResults;
    case NameSet::Barcodes: return kBarcodes;
    case NameSet::InputFlags: return kInputFlags;
    case NameSet::FilterModes: return kFilterModes;
    case NameSet::ConfigCodes: return kConfigCodes;
    case NameSet::FieldTypes: return kFieldTypes;
    case NameSet::NumberFormats: return kNumberFormats;
    case NameSet::JustifyFormats: return kJustifyFormats;
    case NameSet::DateFormats: return kDateFormats;
    case NameSet::TimeFormats: return kTimeFormats;
  }
  return {};
}

// A new set of flags has to be listed here as well. Otherwise value_source looks for one entry
// equal to the whole value, and input mode 3 would come out as "3" instead of KEYPAD|SCANNER.
bool is_flag_set(NameSet set) {
  switch (set) {
    case NameSet::InputModes:
    case NameSet::InputFlags:
    case NameSet::NumberFormats:
    case NameSet::JustifyFormats:
    case NameSet::DateFormats:
    case NameSet::TimeFormats: return true;
    default: return false;
  }
}

// The casts matter where char is signed: toupper is undefined for negative values other than EOF.
bool same_name(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

// The optional keeps an unknown name apart from a name whose value is 0, such as KEY_NONE.
std::optional<int> find_named_value(NameSet set, std::string_view name) {
  for (const NamedValue& named : named_values(set))
    if (same_name(named.name, name)) return named.value;
  return std::nullopt;
}

// Names come first; the later cases only see values that the set has no name for.
std::string value_source(NameSet set, int value) {
  if (is_flag_set(set)) return flags_source(set, value);
  for (const NamedValue& named : named_values(set))
    if (named.value == value) return named.name;
  // Menu choices are character codes: 51 is written as '3'.
  if (set == NameSet::Results && value >= '1' && value <= '8') return std::string("'") + char(value) + "'";
  if (set == NameSet::Barcodes) return hex_byte(value);
  // Only printable characters are quoted: an unnamed type 88 becomes 'X'. A quote or backslash
  // would need escaping inside the literal, so 39 is written as the number 39.
  if (set == NameSet::FieldTypes && value > ' ' && value < 0x7F && value != '\'' && value != '\\')
    return std::string("'") + char(value) + "'";
  return std::to_string(value);
}

// Kinds that are not listed, including those that are no single byte, get Numbers and thus no
// names.
NameSet operand_names(command_layout::OperandKind kind) {
  using K = command_layout::OperandKind;
  switch (kind) {
    case K::InputMode: return NameSet::InputModes;
    case K::ConfigCode: return NameSet::ConfigCodes;
    case K::FilterMode: return NameSet::FilterModes;
    case K::ResultValue: return NameSet::Results;
    case K::BarcodeValue: return NameSet::Barcodes;
    case K::FlagMask: return NameSet::InputFlags;
    case K::KeyNumber: return NameSet::Keys;
    default: return NameSet::Numbers;
  }
}

// 'A' and 'C' share one set. An unknown type has no names, so its format is written as a number.
NameSet format_names(int field_type) {
  switch (field_type) {
    case 'N': return NameSet::NumberFormats;
    case 'A':
    case 'C': return NameSet::JustifyFormats;
    case 'D': return NameSet::DateFormats;
    case 'T': return NameSet::TimeFormats;
    default: return NameSet::Numbers;
  }
}

const char* set_description(NameSet set) {
  switch (set) {
    case NameSet::Numbers: return "a number";
    case NameSet::Keys: return "a key number";
    case NameSet::TextAttributes: return "a text attribute";
    case NameSet::InputModes: return "an input mode";
    case NameSet::Results: return "a result value";
    case NameSet::Barcodes: return "a barcode type";
    case NameSet::InputFlags: return "an input flag";
    case NameSet::FilterModes: return "a filter mode";
    case NameSet::ConfigCodes: return "a CONFIG code";
    case NameSet::FieldTypes: return "a field type";
    case NameSet::NumberFormats: return "a numeric field format";
    case NameSet::JustifyFormats: return "an alphanumeric field format";
    case NameSet::DateFormats: return "a date format";
    case NameSet::TimeFormats: return "a time format";
  }
  return "a number";
}

}  // namespace language
