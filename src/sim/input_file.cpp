#include "sim/input_file.h"

std::optional<std::string> read_input(const std::string& path, command_line::InputCap cap, const std::string& what,
                                      std::string& error) {
  std::string why;
  std::optional<std::string> content = command_line::read_named_input(path, cap, why);
  if (!content) error = "cannot read " + what + " " + input_name(path) + ": " + why;
  return content;
}

std::string input_name(const std::string& path) { return path == "-" ? "<stdin>" : path; }
