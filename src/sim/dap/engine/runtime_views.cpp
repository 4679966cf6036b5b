/*
 * Turns the runtime's state into the JSON rows a debugger displays, and writes edits back.
 * scopes() hands out a reference number for each group, variables() expands such a number into
 * rows, and set_variable() takes the same number with a row's name; value_of() needs no number and
 * resolves a bare expression. Registers, settings and fields are read through runtime_view, while
 * edits go straight to the runtime's globals or a field's own buffer. One register table serves
 * listing, lookup and editing.
 */
#include "sim/dap/engine/runtime_views.h"

#include <cstdio>
#include <cstring>

#include "core/program_area.h"
#include "core/state.h"
#include "language/constant_names.h"
#include "decimal/operands.h"
#include "platform/terminal.h"
#include "records/tables.h"
#include "sim/observe/runtime_view.h"

using nlohmann::json;

namespace runtime_views {
namespace {

// The registers a person can read (through the runtime's view) and change
// (here, the one place that writes them), as the trace and IF name them.
struct Register {
  const char* name;
  const char* alias;  // the word of IF conditions, or ""
  long (*read)();
  // Each row sets exactly one of byte and word. set_variable() tests byte alone to choose both the
  // accepted range and the target, so a row with neither would write through null.
  uint8_t* byte;
  uint16_t* word;
};
// DebugMode has to stay last: variables() labels each row "byte" and then changes the type of the
// last one to "word".
const Register kRegisters[] = {
    {"ResultCode", "RESULT", [] { return static_cast<long>(runtime_view::registers().result_code); }, &ResultCode, nullptr},
    {"InputFlags", "FLAGS", [] { return static_cast<long>(runtime_view::registers().input_flags); }, &InputFlags, nullptr},
    {"BarcodeType", "BARCODE", [] { return static_cast<long>(runtime_view::registers().barcode_type); }, &BarcodeType, nullptr},
    {"DebugMode", "", [] { return static_cast<long>(runtime_view::debug_mode()); }, nullptr, &DebugMode},
};

// Settings carry no pointer to write through, so they can be shown and evaluated, but
// set_variable() refuses them.
struct Setting {
  const char* name;
  long (*get)();
};
const Setting kSettings[] = {
    {"BaudRate", [] { return static_cast<long>(runtime_view::settings().BaudRate); }},
    {"BaudRateSet", [] { return static_cast<long>(runtime_view::settings().BaudRateSet); }},
    {"UseChecksum", [] { return static_cast<long>(runtime_view::settings().UseChecksum); }},
    {"ProtocolMode", [] { return static_cast<long>(runtime_view::settings().ProtocolMode); }},
    {"Option3Value", [] { return static_cast<long>(runtime_view::settings().Option3Value); }},
    {"Option3Set", [] { return static_cast<long>(runtime_view::settings().Option3Set); }},
    {"AlphaKeyboard", [] { return static_cast<long>(runtime_view::settings().AlphaKeyboard); }},
    {"FirmwareSwitch", [] { return static_cast<long>(runtime_view::settings().FirmwareSwitch); }},
};

// A register without an alias has "": an empty name matches none.
bool same_word(const std::string& a, const char* b) { return !a.empty() && language::same_name(a, b); }

const Register* find_register(const std::string& name) {
  for (const Register& r : kRegisters)
    if (same_word(name, r.name) || same_word(name, r.alias)) return &r;
  return nullptr;
}

json variable(const std::string& name, const std::string& value, const std::string& type = "") {
  json v = {{"name", name}, {"value", value}, {"variablesReference", 0}};
  if (!type.empty()) v["type"] = type;
  return v;
}

std::string hex_byte(unsigned value) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%02x", value & 0xFFu);
  return text;
}

// "N 8.2, width 10, format 0x01": what DATADEF gave the field.
std::string field_type(const FieldDef& f) {
  std::string type(1, f.type);
  if (f.type == 'N') {
    // A negative int_digits marks a signed field and its magnitude is the digit count: -6 with 2
    // decimals gives "N 6.2 signed".
    type += " " + std::to_string(f.int_digits < 0 ? -f.int_digits : f.int_digits) + "." + std::to_string(f.decimals);
    if (f.int_digits < 0) type += " signed";
  }
  return type + ", width " + std::to_string(f.width) + ", format " + hex_byte(f.format);
}

// "1.2" (or "1.2 NAME", as variables show it) -> table 1, field 2.
bool parse_field_ref(const std::string& text, int& table, int& field) {
  // %n records how many characters were consumed and is not counted in the result, hence the test
  // for 2. For "1.2 QTY" used is 3 and text[3] is a space, so it passes; "1.2x" fails. The numbers
  // are not range-checked here, and both outputs may have changed even when the result is false.
  int used = 0;
  if (std::sscanf(text.c_str(), "%d.%d%n", &table, &field, &used) != 2) return false;
  return text[static_cast<size_t>(used)] == 0 || text[static_cast<size_t>(used)] == ' ';
}

// "1.3 QTY" when EQU names the field, else "1.3".
std::string field_name(int table, int field, const std::vector<language::Symbol>& symbols) {
  std::string name = std::to_string(table) + "." + std::to_string(field);
  for (const language::Symbol& s : symbols)
    if (s.kind == language::SymbolKind::Field && s.value == table && s.field == field) return name + " " + s.name;
  return name;
}

std::optional<long> parse_code(const std::string& text, long max) {
  char* end = nullptr;
  // Base 0 accepts "0x1F" as 31 and "010" as octal 8. An overflowing number comes back as LONG_MAX
  // or LONG_MIN, which the range test refuses. Empty text needs its own test, because strtol then
  // leaves end on the terminator, just as after a complete number.
  const long value = std::strtol(text.c_str(), &end, 0);
  if (text.empty() || *end != 0 || value < 0 || value > max) return std::nullopt;
  return value;
}

std::string unquoted(const std::string& text) {
  // The length test keeps a lone quote from counting as both the opening and the closing one.
  if (text.size() >= 2 && text.front() == '"' && text.back() == '"') return text.substr(1, text.size() - 2);
  return text;
}

bool table_defined(int index) { return index >= 0 && index < kTableCount && index < runtime_view::defined_tables(); }

std::string text(std::string_view view) { return std::string(view); }

}  // namespace

// Inner quotes are not escaped; unquoted() removes just the outer pair, so a value shown this way
// survives being sent back.
std::string quoted(const std::string& text) { return "\"" + text + "\""; }

json scopes() {
  json list = json::array();
  list.push_back({{"name", "Runtime"}, {"variablesReference", kRuntimeScope}, {"expensive", false}});
  for (int t = 0; t < kTableCount; ++t) {
    if (!table_defined(t)) continue;
    // The label and runtime_view::table() count from 1, the reference from 0: index 2 is "Table 3"
    // with reference 12.
    list.push_back({{"name", "Table " + std::to_string(t + 1)},
                    {"variablesReference", kFirstTableScope + t},
                    {"namedVariables", runtime_view::table(t + 1)->field_count},
                    {"expensive", false}});
  }
  list.push_back({{"name", "Display"}, {"variablesReference", kDisplayScope}, {"expensive", false}});
  list.push_back({{"name", "Settings"}, {"variablesReference", kSettingsScope}, {"expensive", false}});
  return list;
}

json variables(int reference, const Terminal& terminal, const std::vector<language::Symbol>& symbols) {
  json list = json::array();
  if (reference == kRuntimeScope) {
    list.push_back(variable("pc", std::to_string(pc), "program offset"));
    for (const Register& r : kRegisters) list.push_back(variable(r.name, std::to_string(r.read()), "byte"));
    list.back()["type"] = "word";
    list.push_back(variable("DefinedTables", std::to_string(runtime_view::defined_tables()), "word"));
  } else if (reference == kDisplayScope) {
    const Display& d = terminal.display;
    for (int row = 0; row < Display::kRows; ++row) list.push_back(variable("row " + std::to_string(row), "|" + d.row_text(row) + "|"));
    list.push_back(variable("cursor", std::to_string(d.cursor_column()) + "," + std::to_string(d.cursor_row()) +
                                          (d.cursor_visible() ? " shown" : " hidden")));
  } else if (reference == kSettingsScope) {
    for (const Setting& s : kSettings) list.push_back(variable(s.name, std::to_string(s.get())));
    const SettingsBlock& settings = runtime_view::settings();
    // strnlen stops at the end of the array, so a StatusText that fills it without a terminator is
    // still read within bounds.
    list.push_back(variable("StatusText", quoted(text(std::string_view(settings.StatusText, strnlen(settings.StatusText, sizeof settings.StatusText))))));
  } else if (table_defined(reference - kFirstTableScope)) {
    const int t = reference - kFirstTableScope;
    const RecordTable& table = *runtime_view::table(t + 1);
    for (int f = 0; f < table.field_count && f < kFieldCount; ++f) {
      const FieldDef& field = table.fields[f];
      list.push_back(variable(field_name(t + 1, f + 1, symbols), quoted(text(runtime_view::field_value(field))),
                              field_type(field)));
    }
    list.push_back(variable("record line", quoted(text(runtime_view::record_line(table))),
                            "width " + std::to_string(table.record_length)));
  }
  return list;
}

std::optional<std::string> set_variable(int reference, const std::string& name, const std::string& value,
                                        std::string& error) {
  // A refused edit sets error and returns before anything is written.
  if (reference == kRuntimeScope) {
    const Register* r = find_register(name);
    if (r == nullptr) {
      error = name + " cannot be changed here";
      return std::nullopt;
    }
    const std::optional<long> code = parse_code(value, r->byte != nullptr ? 255 : 1);
    if (!code) {
      error = name + (r->byte != nullptr ? " takes a number from 0 to 255" : " takes 0 or 1");
      return std::nullopt;
    }
    if (r->byte != nullptr) *r->byte = static_cast<uint8_t>(*code);
    else *r->word = static_cast<uint16_t>(*code);
    return std::to_string(*code);
  }
  int table = 0, field = 0;
  const int t = reference - kFirstTableScope;
  // The one write to a field from outside the runtime: only fields that DATADEF defined.
  const bool defined = table_defined(t) && parse_field_ref(name, table, field) && table == t + 1 && field >= 1 &&
                       field <= runtime_view::table(table)->field_count;
  // The range checks come before these narrowing casts; otherwise table 257 would turn into table
  // 1. The name must also agree with the scope: reference 11 accepts "2.3 QTY" but not "1.3".
  FieldDef* def = defined ? field_at(static_cast<uint8_t>(table), static_cast<uint8_t>(field)) : nullptr;
  if (def == nullptr) {
    error = "only the registers and the fields of defined tables can be changed";
    return std::nullopt;
  }
  const std::string text = unquoted(value);
  // One byte is reserved for the terminator, which the memcpy below copies along with the text.
  if (text.size() >= kValueSize) {
    error = "a field holds at most " + std::to_string(kValueSize - 1) + " characters";
    return std::nullopt;
  }
  DecimalOperand operand{};
  // parse_decimal serves only as a test here, with 0 meaning not a number; the field keeps the
  // text as typed. Empty text is allowed even in a numeric field.
  if (def->type == 'N' && !text.empty() && parse_decimal(operand, text.c_str()) == 0) {
    error = "field " + name + " is numeric: '" + text + "' is not a number";
    return std::nullopt;
  }
  std::memcpy(def->value, text.c_str(), text.size() + 1);
  return quoted(text);
}

std::optional<std::string> value_of(const std::string& expression, const std::vector<language::Symbol>& symbols) {
  int table = 0, field = 0;
  // The loop runs on after a match, so the last field symbol of that name wins.
  for (const language::Symbol& s : symbols) {
    if (s.kind != language::SymbolKind::Field || s.name != expression) continue;
    table = static_cast<int>(s.value);
    field = s.field;
  }
  const bool one_word = expression.find(' ') == std::string::npos;
  // A non-zero table means that an EQU name matched, and the short circuit keeps the parser from
  // overwriting it. Once either form gives a field reference, the answer is that field's value or
  // nothing; registers and settings are not tried.
  if (table != 0 || (one_word && parse_field_ref(expression, table, field))) {
    const RecordTable* t = runtime_view::table(table);
    if (t == nullptr || table > runtime_view::defined_tables() || field < 1 || field > t->field_count) return std::nullopt;
    return quoted(text(runtime_view::field_value(t->fields[field - 1])));
  }
  if (same_word(expression, "pc")) return std::to_string(pc);
  if (const Register* r = find_register(expression)) return std::to_string(r->read());
  for (const Setting& s : kSettings)
    if (same_word(expression, s.name)) return std::to_string(s.get());
  return std::nullopt;
}

}  // namespace runtime_views
