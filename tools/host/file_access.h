#pragma once
// Whole files in and out, for the subcommands.
#include <optional>
#include <string>

#include "language/byte_codec.h"

namespace host {

std::optional<std::string> read_file(const std::string& path);
bool write_file(const std::string& path, const std::string& content);
bool write_file(const std::string& path, const language::Bytes& content);

}  // namespace host
