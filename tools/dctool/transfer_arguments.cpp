#include "dctool/transfer_arguments.h"

namespace dctool {

bool take_transfer_argument(const Arguments& arguments, size_t& i, TransferArguments& out, std::string& error) {
  const std::string& argument = arguments[i];
  const bool has_value = i + 1 < arguments.size();
  if (argument == "--line" && has_value) {
    out.line = arguments[++i];
    return true;
  }
  if (argument == "--baud" && has_value) {
    const std::optional<int32_t> baud = host::parse_baud(arguments[++i]);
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

}  // namespace dctool
