#pragma once
// The files a run reads (program, script, test file), "-" standing for stdin.
// They are read with plain system calls: start-up so stays clear of the
// streams' locale set-up (a tenth of a millisecond and dozens of pages).
#include <cstddef>
#include <optional>
#include <string>

// The whole content, or nothing when it cannot be read.
std::optional<std::string> read_input(const std::string& path);
// At most size bytes from the start of a file; nothing when it cannot be read.
std::optional<std::string> read_file_head(const std::string& path, size_t size);
// The name messages give it: "<stdin>" for "-".
std::string input_name(const std::string& path);
