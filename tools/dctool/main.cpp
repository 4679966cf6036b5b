// dctool: the macro program tools. Each subcommand is one row of the table
// below and one file of its own.
#include <iostream>
#include <string_view>
#include <vector>

#include "command_line/option_reader.h"
#include "dctool/subcommands.h"
#include "language/name_suggestion.h"

namespace {

// run gets only the arguments behind the command's name, and its result becomes the exit status of
// the process.
struct Subcommand {
  std::string_view name;
  std::string_view summary;
  int (*run)(const dctool::Arguments& arguments);
};

// The table drives the dispatch, the usage text and the suggestions for a mistyped name, so a new
// command needs only its row here. The usage lists the rows in this order.
constexpr Subcommand kSubcommands[] = {
    {"asm", "assemble macro source into a MACRO file", dctool::asm_command},
    {"dis", "write a MACRO file back as macro source", dctool::dis_command},
    {"bind", "write a program into a copy of the runtime executable", dctool::bind_command},
    {"send", "send a file to the terminal's RECEIVE over a serial line", dctool::send_command},
    {"receive", "receive the terminal's SEND over a serial line, checksum verified", dctool::receive_command},
    {"collect", "take the SEND transfers of many terminals into an inbox and a database", dctool::collect_command},
    {"lsp", "the language server for editors, on standard input and output", dctool::lsp_command},
};

constexpr char kSynopsis[] = "dctool COMMAND [ARGUMENTS]";

void show_usage(std::ostream& out) {
  out << "usage: " << kSynopsis << "\n\ncommands:\n";
  // Pads each name to ten columns: asm gets seven spaces, collect three. A name must stay shorter
  // than ten characters, since the subtraction is unsigned and would wrap for a longer one.
  for (const Subcommand& subcommand : kSubcommands)
    out << "  " << subcommand.name << std::string(10 - subcommand.name.size(), ' ') << subcommand.summary << "\n";
  out << "\n'dctool COMMAND --help' describes a command.\n"
         "\n"
         "  -h, --help     show this text\n"
         "  -V, --version  show the version of dctool and the commit it was built from\n";
}

int mistake(const std::string& message) {
  std::cerr << command_line::mistake_text("dctool", kSynopsis, message);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::string_view name = argc > 1 ? argv[1] : "";
  if (name == "-h" || name == "--help" || name == "help") {
    show_usage(std::cout);
    return 0;
  }
  if (name == "-V" || name == "--version") {
    std::cout << command_line::version_line("dctool") << "\n";
    return 0;
  }
  // A match means that argv[1] exists, so argv + 2 is at most argv + argc; "dctool dis" alone
  // passes an empty list.
  for (const Subcommand& subcommand : kSubcommands)
    if (subcommand.name == name) return subcommand.run(dctool::Arguments(argv + 2, argv + argc));
  // No row has an empty name, so a missing argument and an empty one both arrive here.
  if (name.empty()) return mistake("no command given");
  std::vector<std::string> names;
  for (const Subcommand& subcommand : kSubcommands) names.emplace_back(subcommand.name);
  return mistake("unknown command '" + std::string(name) + "'" + language::did_you_mean(name, names));
}
