#pragma once
// The files a run reads (program, script, test file), "-" standing for stdin.
#include <optional>
#include <string>

#include "command_line/named_input.h"

// The whole content, or nothing with error set to one line: "cannot read
// script NAME: a FIFO, not a regular file" (what is "script").
std::optional<std::string> read_input(const std::string& path, command_line::InputCap cap, const std::string& what,
                                      std::string& error);
// At most size bytes from the start of a regular file, however large;
// nothing when it cannot be read.
std::optional<std::string> read_file_head(const std::string& path, size_t size);
// The name messages give it: "<stdin>" for "-".
std::string input_name(const std::string& path);
