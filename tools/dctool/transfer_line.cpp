#include "transfer_line.h"

#include <climits>
#include <cstdlib>

namespace dctool {

std::optional<int32_t> parse_baud(const std::string& text) {
  char* end = nullptr;
  const long rate = std::strtol(text.c_str(), &end, 10);
  if (text.empty() || *end != 0 || rate <= 0 || rate > INT32_MAX) return std::nullopt;
  if (!configuration_for_rate(static_cast<int32_t>(rate))) return std::nullopt;
  return static_cast<int32_t>(rate);
}

std::unique_ptr<DeviceLine> open_transfer_line(const std::string& path, int32_t baud, std::string& error) {
  std::unique_ptr<DeviceLine> line = DeviceLine::open(path, error);
  if (line) line->configure(*configuration_for_rate(baud));
  return line;
}

}  // namespace dctool
