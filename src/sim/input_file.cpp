#include "sim/input_file.h"

#include <fstream>
#include <iostream>
#include <sstream>

std::optional<std::string> read_input(const std::string& path) {
  std::ifstream file;
  if (path != "-") file.open(path, std::ios::binary);
  std::istream& in = path == "-" ? std::cin : file;
  std::ostringstream content;
  if (in) content << in.rdbuf();
  // An empty file leaves failbit set by the copy, yet was read.
  if (in.bad() || (path != "-" && !file.is_open())) return std::nullopt;
  return content.str();
}

std::string input_name(const std::string& path) { return path == "-" ? "<stdin>" : path; }
