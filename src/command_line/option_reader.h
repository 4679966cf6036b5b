#pragma once
// The command lines of dcterm and dctool. Each command describes its options
// in one table; the table is read here over getopt_long, and the command's
// --help rows are made from it, so the two cannot disagree.
//
// Forms taken: --name VALUE, --name=VALUE, -n VALUE, -nVALUE, short flags
// together (-wq), operands anywhere, "--" ending the options, "-" as an
// operand. A long name must be written whole: an abbreviation is refused
// with the option it would have meant, so adding an option never changes
// what an existing command line does.
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace command_line {

struct OptionRow {
  int id;                 // the command's own name for the option
  const char* name;       // long form without "--"; nullptr makes the row a heading of the help
  char short_name;        // 0: none
  const char* value;      // placeholder of the value in the help ("FILE"); nullptr: takes none
  const char* help;       // the help text, lines separated by '\n'
  bool repeatable = false;  // a value given again adds to the others (-k, -W); else it is a mistake
  bool secret = false;      // its value may hold a password, so no message repeats it
};

struct GivenOption {
  const OptionRow* option;  // its row in the table read
  std::string value;      // empty for an option that takes none
  std::string written;    // as given: "--disk" or "-o"
};

struct CommandLine {
  std::vector<GivenOption> options;   // in the order given
  std::vector<std::string> operands;  // the other arguments, in order
};

// Reads arguments (those after the command's name). Nothing, with error set to
// one line, for an unknown or abbreviated option (with a "did you mean"), a
// missing or empty value, a value given to an option that takes none, or an
// option that takes a value given twice.
// Not reentrant: getopt_long keeps its state in globals.
std::optional<CommandLine> read_command_line(std::span<const OptionRow> table, const std::vector<std::string>& arguments,
                                             std::string& error);

// The rows of a --help: "  -o, --output FILE   the program file to write".
std::string option_help(std::span<const OptionRow> table);

// What a mistake prints on stderr: "COMMAND: MESSAGE", the usage line and a
// pointer to the full help ("try 'dctool asm --help'").
std::string mistake_text(const std::string& command, const std::string& usage, const std::string& message);

// "dcterm 0.1.0 (commit 7213e3a)": the project's version and the commit the
// build was configured from ("unknown" outside a git checkout).
std::string version_line(const std::string& program);

}  // namespace command_line
