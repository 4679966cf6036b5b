#include "host/number_argument.h"

#include <cstdlib>

namespace host {

std::optional<long> parse_number_argument(const std::string& text, long low, long high) {
  char* end = nullptr;
  const long n = std::strtol(text.c_str(), &end, 10);
  if (text.empty() || *end != 0 || n < low || n > high) return std::nullopt;
  return n;
}

}  // namespace host
