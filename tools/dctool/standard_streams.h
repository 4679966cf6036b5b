#pragma once
// The files the subcommands read and write whole, "-" standing for
// standard input or output.
#include <optional>
#include <string>

namespace dctool {

// The content, or nothing when it cannot be read (or standard input holds
// more than kInputLimit bytes).
std::optional<std::string> read_input(const std::string& path);
// False when the content cannot be written whole.
bool write_output(const std::string& path, const std::string& content);
// The name messages give the file: "standard input" or "standard output" for "-".
std::string input_name(const std::string& path);
std::string output_name(const std::string& path);

constexpr size_t kInputLimit = size_t{256} << 20;

}  // namespace dctool
