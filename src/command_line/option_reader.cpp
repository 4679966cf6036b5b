/*
 * Turns a table of options into the forms getopt_long wants, reads a command line with them, and
 * lays out the help from the same table. read_command_line() hands each getopt_long result to
 * take(), which either adds an option or operand to the Reading or words the mistake; repeated
 * values are looked for once everything has been read. The options found point at rows of the
 * caller's table, which must outlive the CommandLine. The text functions at the end only build
 * strings and leave printing to the caller.
 */
#include "command_line/option_reader.h"

#include <getopt.h>

#include <algorithm>

#include "command_line/build_version.h"
#include "language/name_suggestion.h"

namespace command_line {

namespace {

// getopt_long reports a long option as this plus its row, apart from any short form.
constexpr int kLongBase = 256;

bool is_option(const OptionRow& row) { return row.name != nullptr; }

// Operands returned in place ('-'), missing values told apart (':').
std::string short_forms(std::span<const OptionRow> table) {
  // A table with -o FILE and a flag -q gives "-:o:q".
  std::string forms = "-:";
  for (const OptionRow& row : table) {
    if (!is_option(row) || row.short_name == 0) continue;
    forms += row.short_name;
    if (row.value != nullptr) forms += ':';
  }
  return forms;
}

std::vector<option> long_forms(std::span<const OptionRow> table) {
  std::vector<option> forms;
  // The code carries the index in the whole table, headings counted, so that take() can go
  // straight back to the row: row 3 is reported as 259. Codes from 256 up cannot collide with a
  // short option's character.
  for (size_t i = 0; i < table.size(); ++i)
    if (is_option(table[i]))
      forms.push_back({table[i].name, table[i].value != nullptr ? required_argument : no_argument, nullptr,
                       kLongBase + static_cast<int>(i)});
  // getopt_long finds the end of the list by this all-zero entry.
  forms.push_back({nullptr, 0, nullptr, 0});
  return forms;
}

std::string long_name(const OptionRow& row) { return std::string("--") + row.name; }

std::string unknown_long(std::span<const OptionRow> table, const std::string& written) {
  // Cutting at '=' compares the name alone and keeps a value out of the message.
  const std::string name = written.substr(0, written.find('='));
  std::vector<std::string> names;
  for (const OptionRow& row : table)
    if (is_option(row)) names.push_back(long_name(row));
  return "unknown option '" + name + "'" + language::did_you_mean(name, names);
}

// take() asks only for characters getopt_long accepted from short_forms() of the same table, so it
// finds a row there.
const OptionRow* by_short_name(std::span<const OptionRow> table, int short_name) {
  for (const OptionRow& row : table)
    if (is_option(row) && row.short_name == short_name) return &row;
  return nullptr;
}

struct Reading {
  std::span<const OptionRow> table;
  // Pointers into strings held by read_command_line(), which must stay in place while getopt_long
  // runs.
  std::vector<char*> argv;
  CommandLine result;
};

// One result of getopt_long into the reading; false with error set for a mistake.
bool take(Reading& r, int got, std::string& error) {
  char** argv = r.argv.data();
  // Code 1 is an operand, reported in its place because the short forms begin with '-'.
  if (got == 1) return r.result.operands.emplace_back(optarg), true;
  if (got == ':') {
    const bool long_form = optopt >= kLongBase;
    const std::string written = long_form ? std::string(argv[optind - 1]) : std::string("-") + static_cast<char>(optopt);
    return error = written + " needs a value", false;
  }
  // optopt tells the mistakes apart: a row's code for a flag given a value, a character for an
  // unknown short option, 0 for a long name that matches nothing or several options.
  if (got == '?') {
    if (optopt >= kLongBase) return error = long_name(r.table[optopt - kLongBase]) + " takes no value", false;
    if (optopt != 0) return error = std::string("unknown option '-") + static_cast<char>(optopt) + "'", false;
    return error = unknown_long(r.table, argv[optind - 1]), false;
  }
  const OptionRow* row = got >= kLongBase ? &r.table[got - kLongBase] : by_short_name(r.table, got);
  std::string written = std::string("-") + static_cast<char>(got);
  if (got >= kLongBase) {
    // A value in the next argument has moved optind past it too.
    const bool separate = optarg != nullptr && optarg == argv[optind - 1];
    // After "--output FILE" optind is two past the option, after "--output=FILE" only one, since
    // optarg then points inside the same argument.
    written = argv[optind - (separate ? 2 : 1)];
    written = written.substr(0, written.find('='));
    // getopt_long accepts any unambiguous prefix, so "--out" arrives here as --output and is
    // refused by comparing the text as written.
    if (written != long_name(*row))
      return error = "unknown option '" + written + "' (did you mean " + long_name(*row) + "?)", false;
  }
  const std::string value = row->value != nullptr ? optarg : "";
  // An empty value would read as no option at all.
  if (row->value != nullptr && value.empty()) return error = written + " needs a value", false;
  r.result.options.push_back({row, value, written});
  return true;
}

// An option of one value given twice would silently lose the first.
std::string repeated_value(const CommandLine& line) {
  // Rows are compared, not spellings: "-o a --output b" gives "-o is given twice (as --output):
  // 'a' and 'b'; give it once". Flags may be repeated freely.
  for (size_t i = 0; i < line.options.size(); ++i)
    for (size_t j = 0; j < i; ++j)
      if (line.options[i].option == line.options[j].option && line.options[i].option->value != nullptr &&
          !line.options[i].option->repeatable) {
        const GivenOption& first = line.options[j];
        const GivenOption& again = line.options[i];
        const std::string as_again = again.written == first.written ? "" : " (as " + again.written + ")";
        const std::string values =
            first.option->secret ? "" : ": '" + first.value + "' and '" + again.value + "'";
        return first.written + " is given twice" + as_again + values + "; give it once";
      }
  return "";
}

}  // namespace

std::optional<CommandLine> read_command_line(std::span<const OptionRow> table, const std::vector<std::string>& arguments,
                                             std::string& error) {
  Reading r{table, {}, {}};
  // getopt_long takes writable char pointers, so it works on a copy of the arguments.
  std::vector<std::string> texts = arguments;
  static char program[] = "command";
  r.argv.push_back(program);
  for (std::string& text : texts) r.argv.push_back(text.data());
  r.argv.push_back(nullptr);
  const std::string shorts = short_forms(table);
  const std::vector<option> longs = long_forms(table);
  const int argc = static_cast<int>(r.argv.size() - 1);
  optind = 0;  // a fresh start for each reading
  // Silences getopt_long's own messages; take() words them instead.
  opterr = 0;
  for (int got; (got = getopt_long(argc, r.argv.data(), shorts.c_str(), longs.data(), nullptr)) != -1;)
    if (!take(r, got, error)) return std::nullopt;
  // After "--": operands all.
  for (int i = optind; i < argc; ++i) r.result.operands.emplace_back(r.argv[static_cast<size_t>(i)]);
  if (const std::string repeated = repeated_value(r.result); !repeated.empty()) return error = repeated, std::nullopt;
  return r.result;
}

namespace {

constexpr size_t kWidestLeft = 24;  // a longer option and value put its help on the next line
constexpr size_t kLineWidth = 79;

std::string left_part(const OptionRow& row, bool any_short) {
  // Four spaces stand in for "-o, ", so the long names line up when some options have a short
  // form.
  std::string left = row.short_name != 0 ? std::string("-") + row.short_name + ", " : any_short ? "    " : "";
  left += long_name(row);
  if (row.value != nullptr) left += std::string(" ") + row.value;
  return left;
}

// The help text filled into lines from column on ('\n' breaks a line too),
// the first line going on from where the option's own text ends.
std::string filled(std::string row, const char* help, size_t column) {
  const std::string indent(column, ' ');
  const auto line_length = [&] { return row.size() - (row.rfind('\n') == std::string::npos ? 0 : row.rfind('\n') + 1); };
  std::string word;
  const auto put_word = [&] {
    if (word.empty()) return;
    const bool line_begun = line_length() > column;
    // A word too wide for any line still gets a line of its own and runs past the width.
    if (line_begun && line_length() + 1 + word.size() > kLineWidth) row += "\n" + indent;
    else if (line_begun) row += ' ';
    row += word;
    word.clear();
  };
  for (const char* c = help;; ++c) {
    // The closing zero also flushes the last word. Runs of spaces collapse, because an empty word
    // is skipped.
    if (*c == 0 || *c == ' ' || *c == '\n') put_word();
    if (*c == 0) break;
    if (*c == '\n') row += "\n" + indent;
    else if (*c != ' ') word += *c;
  }
  return row;
}

}  // namespace

std::string option_help(std::span<const OptionRow> table) {
  const bool any_short =
      std::any_of(table.begin(), table.end(), [](const OptionRow& s) { return is_option(s) && s.short_name != 0; });
  size_t column = 0;
  // Capped, so one long option does not push all the help to the right. A widest left part of 17
  // characters gives column 21.
  for (const OptionRow& row : table)
    if (is_option(row)) column = std::max(column, std::min(left_part(row, any_short).size(), kWidestLeft));
  column += 4;  // two spaces before, two after
  std::string text;
  for (const OptionRow& row : table) {
    if (!is_option(row)) {
      // An empty heading is a blank line; another one gets a blank line before it unless it opens
      // the text.
      text += *row.help == 0 ? "\n" : std::string(text.empty() ? "" : "\n") + row.help + "\n";
      continue;
    }
    std::string line = "  " + left_part(row, any_short);
    // At column 28 a left part of 24 characters just fits (2 + 24 + 2); a longer one leaves its
    // help to the next line, indented to the same column as filled() expects.
    line += line.size() + 2 <= column ? std::string(column - line.size(), ' ') : "\n" + std::string(column, ' ');
    text += filled(line, row.help, column) + "\n";
  }
  return text;
}

std::string mistake_text(const std::string& command, const std::string& usage, const std::string& message) {
  return command + ": " + message + "\nusage: " + usage + "\ntry '" + command + " --help'\n";
}

// Ends without a newline, unlike mistake_text().
std::string version_line(const std::string& program) {
  return program + " " + kProjectVersion + " (commit " + kBuildCommit + ")";
}

}  // namespace command_line
