#include "dctool/standard_streams.h"

#include <cstdio>

#include "host/file_access.h"

namespace dctool {

std::optional<std::string> read_input(const std::string& path, command_line::InputCap cap, std::string& error) {
  std::string why;
  std::optional<std::string> content = command_line::read_named_input(path, cap, why);
  if (!content) error = "cannot read " + input_name(path) + ": " + why;
  return content;
}

bool write_output(const std::string& path, const std::string& content) {
  if (path != "-") return host::write_file(path, content);
  return std::fwrite(content.data(), 1, content.size(), stdout) == content.size() && std::fflush(stdout) == 0;
}

std::string input_name(const std::string& path) { return path == "-" ? "standard input" : path; }
std::string output_name(const std::string& path) { return path == "-" ? "standard output" : path; }

}  // namespace dctool
