#pragma once
// A file's bytes read with plain system calls: start-up reads the script,
// the program and the head of MACRO this way, and so stays clear of the
// streams' locale set-up (a tenth of a millisecond and dozens of pages).
#include <cstddef>
#include <optional>
#include <string>

// The whole file, or nothing when it cannot be opened or read.
std::optional<std::string> read_file_text(const std::string& path);
// At most size bytes from its start; nothing when it cannot be opened or read.
std::optional<std::string> read_file_head(const std::string& path, size_t size);
