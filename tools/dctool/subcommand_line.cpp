#include "dctool/subcommand_line.h"

#include <iostream>
#include <vector>

namespace dctool {

namespace {

enum Common { kHelp = -1, kVersion = -2 };
constexpr command_line::OptionRow kCommon[] = {
    {kHelp, "help", 'h', nullptr, "show this text"},
    {kVersion, "version", 'V', nullptr, "show the version of dctool and the commit it was built from"},
};

std::vector<command_line::OptionRow> full_table(const SubcommandLine& command) {
  std::vector<command_line::OptionRow> table(command.options.begin(), command.options.end());
  table.insert(table.end(), std::begin(kCommon), std::end(kCommon));
  return table;
}

std::string command_name(const SubcommandLine& command) { return std::string("dctool ") + command.name; }

}  // namespace

std::string subcommand_help(const SubcommandLine& command) {
  std::string text = std::string("usage: ") + command.synopsis + "\n\n" + command.description + "\n" +
                     command_line::option_help(full_table(command));
  if (*command.epilogue != 0) text += std::string("\n") + command.epilogue;
  return text;
}

int usage_mistake(const SubcommandLine& command, const std::string& message) {
  std::cerr << command_line::mistake_text(command_name(command), command.synopsis, message);
  return 2;
}

std::optional<int> read_subcommand_line(const SubcommandLine& command, const Arguments& arguments,
                                        command_line::CommandLine& line) {
  const std::vector<command_line::OptionRow> table = full_table(command);
  std::string error;
  std::optional<command_line::CommandLine> read = command_line::read_command_line(table, arguments, error);
  if (!read) return usage_mistake(command, error);
  for (command_line::GivenOption& given : read->options) {
    if (given.option->id == kHelp) return std::cout << subcommand_help(command), 0;
    if (given.option->id == kVersion) return std::cout << command_line::version_line("dctool") << "\n", 0;
    // The joined table ends here; the command's own rows stay.
    given.option = &command.options[static_cast<size_t>(given.option - table.data())];
  }
  line = std::move(*read);
  return std::nullopt;
}

}  // namespace dctool
