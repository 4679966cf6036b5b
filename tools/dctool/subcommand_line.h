#pragma once
// The command line of one dctool subcommand: its table of options (to which
// every subcommand adds -h/--help and -V/--version), read by the shared
// reader, and the help made from the table.
#include <optional>
#include <span>
#include <string>

#include "command_line/option_reader.h"
#include "dctool/subcommands.h"

namespace dctool {

struct SubcommandLine {
  const char* name;         // "asm"
  const char* synopsis;     // "dctool asm SOURCE [-o MACRO]": the usage line
  const char* description;  // what the command does, before the options
  std::span<const command_line::OptionRow> options;
  const char* epilogue;     // after the options (exit statuses); may be empty
};

// The exit status when the arguments end the run: 0 after --help or
// --version (printed on stdout), 2 after a mistake (told on stderr, with the
// usage line). Otherwise line holds what was given.
std::optional<int> read_subcommand_line(const SubcommandLine& command, const Arguments& arguments,
                                        command_line::CommandLine& line);
// Tells a mistake found after reading and returns 2.
int usage_mistake(const SubcommandLine& command, const std::string& message);
std::string subcommand_help(const SubcommandLine& command);

}  // namespace dctool
