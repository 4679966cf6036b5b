#pragma once
// The files a run reads (program, script, test file), "-" standing for stdin.
#include <optional>
#include <string>

// The whole content, or nothing when it cannot be read.
std::optional<std::string> read_input(const std::string& path);
// The name messages give it: "<stdin>" for "-".
std::string input_name(const std::string& path);
