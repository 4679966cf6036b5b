#pragma once
// The arguments that send and receive share.
#include <cstdint>
#include <optional>
#include <string>

#include "dctool/subcommands.h"
#include "host/transfer_line.h"

namespace dctool {

// What every transfer is given: FILE, --line PATH and --baud N.
struct TransferArguments {
  std::string file;
  std::string line;
  int32_t baud = host::kDefaultBaud;
};
// Takes arguments[i] (and the value after it) as one of the common arguments
// into out; false with a one-line reason in error when it is none of them or
// is wrong. A transfer's own options are to be tested before.
bool take_transfer_argument(const Arguments& arguments, size_t& i, TransferArguments& out, std::string& error);
// The reason why the arguments taken are not enough for a transfer, or nothing.
std::optional<std::string> missing_transfer_argument(const TransferArguments& arguments);

}  // namespace dctool
