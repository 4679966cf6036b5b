#include "host/transfer_line.h"

#include <climits>

#include "host/number_argument.h"

namespace dctool {

std::optional<int32_t> parse_baud(const std::string& text) {
  const std::optional<long> rate = parse_number_argument(text, 1, INT32_MAX);
  if (!rate || !configuration_for_rate(static_cast<int32_t>(*rate))) return std::nullopt;
  return static_cast<int32_t>(*rate);
}

bool take_transfer_argument(const Arguments& arguments, size_t& i, TransferArguments& out, std::string& error) {
  const std::string& argument = arguments[i];
  const bool has_value = i + 1 < arguments.size();
  if (argument == "--line" && has_value) {
    out.line = arguments[++i];
    return true;
  }
  if (argument == "--baud" && has_value) {
    const std::optional<int32_t> baud = parse_baud(arguments[++i]);
    if (!baud) return error = "--baud needs a rate of the terminal's table, not " + arguments[i], false;
    out.baud = *baud;
    return true;
  }
  if (!argument.empty() && argument[0] == '-') return error = "unknown option or missing value: " + argument, false;
  if (!out.file.empty()) return error = "more than one file", false;
  out.file = argument;
  return true;
}

std::optional<std::string> missing_transfer_argument(const TransferArguments& arguments) {
  if (arguments.file.empty()) return "no FILE";
  if (arguments.line.empty()) return "no --line";
  return std::nullopt;
}

std::unique_ptr<FdSerialLine> open_transfer_line(const std::string& path, int32_t baud, std::string& error) {
  std::unique_ptr<FdSerialLine> line;
  if (const auto address = tcp_line_address(path)) line = TcpLine::open(*address, error);
  else line = DeviceLine::open(path, error);
  if (line) line->configure(*configuration_for_rate(baud));
  return line;
}

}  // namespace dctool
