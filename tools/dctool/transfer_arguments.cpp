#include "dctool/transfer_arguments.h"

namespace dctool {

bool take_transfer_option(const command_line::GivenOption& given, TransferArguments& out, std::string& error) {
  if (given.option->id == kLineOption) out.line = given.value;
  if (given.option->id != kBaudOption) return true;
  const std::optional<int32_t> baud = host::parse_baud(given.value);
  if (!baud) return error = given.written + " needs a rate of the terminal's table, not " + given.value, false;
  out.baud = *baud;
  return true;
}

std::optional<std::string> take_transfer_operands(const command_line::CommandLine& line, TransferArguments& out) {
  if (line.operands.size() > 1) return "more than one file";
  if (line.operands.empty()) return "no FILE";
  out.file = line.operands.front();
  if (out.line.empty()) return "no --line";
  return std::nullopt;
}

}  // namespace dctool
