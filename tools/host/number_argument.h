#pragma once
// The number an option is given, for every dctool command.
#include <optional>
#include <string>

namespace host {

// A decimal number from low to high, the whole text; nothing otherwise.
std::optional<long> parse_number_argument(const std::string& text, long low, long high);

}  // namespace host
