#pragma once
// The names of the assembler's warnings, as shown in brackets behind each
// ("[-Wunused-label]"), switched off with -Wno-NAME and on again with -WNAME,
// and silenced on one line by a comment "; nowarn NAME".
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "language/operand_checks.h"

namespace language {

struct WarningName {
  const char* name;
  const char* meaning;  // one line, for --help and the docs
};

extern const WarningName kWarningNames[];
extern const size_t kWarningNameCount;

bool is_warning_name(std::string_view name);
std::vector<std::string> all_warning_names();

// The warnings a run shows: all but those switched off.
struct WarningSettings {
  std::set<std::string> off;
};

// True for an argument of the form -WNAME or -Wno-NAME.
bool is_warning_option(std::string_view argument);
// Takes -WNAME or -Wno-NAME; false, with error set, for a name no warning has.
bool apply_warning_option(std::string_view argument, WarningSettings& settings, std::string& error);
// The warnings of the list that the settings leave on.
std::vector<Problem> shown_warnings(const std::vector<Problem>& warnings, const WarningSettings& settings);

// The names a source line's comment silences: "; nowarn NAME[, NAME]...[: why]".
// Names not known are returned too, for a warning of their own.
std::vector<std::string> silenced_names(std::string_view line);

}  // namespace language
