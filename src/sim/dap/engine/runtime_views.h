#pragma once
// The runtime's state as the debugger shows it: scopes of variables (the
// registers, one per defined record table, the display, the settings), the
// values behind a field reference or a register name, and the changes a
// person may make from the editor (a field's value, a register).
#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "language/assembler.h"

class Terminal;

namespace runtime_views {

constexpr int kRuntimeScope = 1;
constexpr int kDisplayScope = 2;
constexpr int kSettingsScope = 3;
constexpr int kFirstTableScope = 10;  // + table index 0 to 9

nlohmann::json scopes();
// The variables of a scope; an empty array for an unknown reference. A field
// that the program names with EQU is shown as "1.3 QTY".
nlohmann::json variables(int reference, const Terminal& terminal, const std::vector<language::Symbol>& symbols);
// Sets a variable of a scope from the editor's text; the new value, or
// nothing with why not in error.
std::optional<std::string> set_variable(int reference, const std::string& name, const std::string& value,
                                        std::string& error);
// "1.2" or a field's EQU name, "RESULT" (or a register's name), "pc": the value, or nothing.
std::optional<std::string> value_of(const std::string& expression, const std::vector<language::Symbol>& symbols);
// A field's value text as shown: in quotes.
std::string quoted(const std::string& text);

}  // namespace runtime_views
