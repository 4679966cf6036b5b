/*
 * Holds the names of the warnings and decides which of them are shown. Command-line options change
 * a WarningSettings, which records only the names switched off, and shown_warnings filters a
 * finished list by it. silenced_names reads the names from a nowarn comment on a source line and
 * leaves checking and applying them to its caller.
 */
#include "language/warning_names.h"

#include <algorithm>

#include "language/name_suggestion.h"
#include "language/source_lexer.h"

namespace language {

// The names are matched exactly against those the warnings carry, so both places must change
// together. The count below follows the table by itself.
const WarningName kWarningNames[] = {
    {"undefined-table", "a table number that no DATADEF defines"},
    {"undefined-field", "a field its table does not have, or of a table never defined"},
    {"off-display", "a place beyond the display's 16 columns and 8 rows"},
    {"row-wrap", "a text that does not fit on its row and continues on the next"},
    {"display-scroll", "a text reaching the last cell of the display or past it: the display scrolls up"},
    {"hint-row", "an entry field or menu item on row 7, where the editor or the menu writes its key hints"},
    {"hint-row-left", "key hints on row 7 beside text an earlier screen left there"},
    {"jump-into", "a jump into the middle of a command or of DB bytes"},
    {"jump-past-end", "a jump beyond the last byte of the program"},
    {"unused-label", "a label no GOTO or IF names"},
    {"unused-name", "a name defined with EQU that no command reads"},
    {"unreachable", "a command that never runs"},
    {"unknown-warning", "a nowarn comment naming no warning"},
};
const size_t kWarningNameCount = sizeof kWarningNames / sizeof kWarningNames[0];

bool is_warning_name(std::string_view name) {
  return std::any_of(kWarningNames, kWarningNames + kWarningNameCount,
                     [&](const WarningName& known) { return name == known.name; });
}

std::vector<std::string> all_warning_names() {
  std::vector<std::string> names;
  for (size_t i = 0; i < kWarningNameCount; ++i) names.push_back(kWarningNames[i].name);
  return names;
}

// A bare "-W" is not an option, as no name follows it.
bool is_warning_option(std::string_view argument) { return argument.size() > 2 && argument.substr(0, 2) == "-W"; }

// "-Wno-row-wrap" adds row-wrap to the names switched off and "-Wrow-wrap" takes it out again, so
// the last option for a name wins. An unknown name fills error and leaves settings unchanged.
bool apply_warning_option(std::string_view argument, WarningSettings& settings, std::string& error) {
  std::string_view name = argument.substr(2);
  const bool off = name.substr(0, 3) == "no-";
  if (off) name.remove_prefix(3);
  if (!is_warning_option(argument) || !is_warning_name(name)) {
    error = "no warning is named '" + std::string(name) + "'" + did_you_mean(name, all_warning_names());
    return false;
  }
  if (off) settings.off.insert(std::string(name));
  else settings.off.erase(std::string(name));
  return true;
}

std::vector<Problem> shown_warnings(const std::vector<Problem>& warnings, const WarningSettings& settings) {
  std::vector<Problem> shown;
  // Keeps the order of the list; a warning is dropped only if its exact name is switched off.
  for (const Problem& warning : warnings)
    if (!settings.off.count(warning.warning)) shown.push_back(warning);
  return shown;
}

// Returns an empty list when the line has no nowarn comment, cannot be lexed, or names nothing.
// Lexing first keeps a semicolon inside a string from passing for a comment. For "; nowarn
// row-wrap, -Whint-row: fits" the result is row-wrap and hint-row.
std::vector<std::string> silenced_names(std::string_view line) {
  const LexedLine lexed = lex_line(line, 0);
  if (lexed.error) return {};
  // The last token's column counts from 1 and marks where the lexer stopped, which is the
  // semicolon if a comment follows.
  const size_t comment = static_cast<size_t>(lexed.tokens.back().column - 1);
  if (comment >= line.size() || line[comment] != ';') return {};
  std::string_view text = line.substr(comment + 1);
  // find_first_not_of gives npos when only blanks remain; min turns that into the full length, as
  // remove_prefix must not go past the end.
  text.remove_prefix(std::min(text.find_first_not_of(" \t"), text.size()));
  constexpr std::string_view kWord = "nowarn";
  if (text.substr(0, kWord.size()) != kWord) return {};
  text.remove_prefix(kWord.size());
  // The word must end here, so "nowarnings" does not count.
  if (!text.empty() && text[0] != ' ' && text[0] != '\t') return {};
  // A colon ends the names and leaves the rest free for a reason. Without one, npos keeps the
  // whole text.
  text = text.substr(0, text.find(':'));
  std::vector<std::string> names;
  while (true) {
    text.remove_prefix(std::min(text.find_first_not_of(" \t,\r"), text.size()));
    if (text.empty()) break;
    const size_t end = std::min(text.find_first_of(" \t,\r"), text.size());
    std::string_view name = text.substr(0, end);
    // Accepts a name as written on the command line, with its -W. Names are not checked against
    // the table here.
    if (name.substr(0, 2) == "-W") name.remove_prefix(2);
    names.emplace_back(name);
    text.remove_prefix(end);
  }
  return names;
}

}  // namespace language
