#pragma once
// The files the subcommands read and write whole, "-" standing for
// standard input or output.
#include <optional>
#include <string>

#include "command_line/named_input.h"

namespace dctool {

// The content, or nothing with error set to "cannot read NAME: why" (not a
// regular file, or more than cap allows).
std::optional<std::string> read_input(const std::string& path, command_line::InputCap cap, std::string& error);
// False when the content cannot be written whole.
bool write_output(const std::string& path, const std::string& content);
// The name messages give the file: "standard input" or "standard output" for "-".
std::string input_name(const std::string& path);
std::string output_name(const std::string& path);

}  // namespace dctool
