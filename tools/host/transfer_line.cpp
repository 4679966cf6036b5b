#include "host/transfer_line.h"

#include <climits>

#include "host/address_lookup.h"
#include "host/number_argument.h"

namespace host {

std::optional<int32_t> parse_baud(const std::string& text) {
  const std::optional<long> rate = parse_number_argument(text, 1, INT32_MAX);
  if (!rate || !configuration_for_rate(static_cast<int32_t>(*rate))) return std::nullopt;
  return static_cast<int32_t>(*rate);
}

std::unique_ptr<FdSerialLine> open_transfer_line(const std::string& path, int32_t baud, std::string& error) {
  std::unique_ptr<FdSerialLine> line;
  if (const auto server = rfc2217_line_address(path)) line = Rfc2217Line::open(*server, error, look_up_tcp_address);
  else if (const auto address = tcp_line_address(path)) line = TcpLine::open(*address, error, look_up_tcp_address);
  else line = DeviceLine::open(path, error);
  if (line) line->configure(*configuration_for_rate(baud));
  return line;
}

}  // namespace host
