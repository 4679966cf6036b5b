#pragma once
// The arguments that send and receive share.
#include <cstdint>
#include <optional>
#include <string>

#include "command_line/option_reader.h"
#include "dctool/subcommands.h"
#include "host/transfer_line.h"

namespace dctool {

// What every transfer is given: FILE, --line PATH and --baud N.
struct TransferArguments {
  std::string file;
  std::string line;
  int32_t baud = host::kDefaultBaud;
};

// The rows of the shared options, for each transfer's table; its own options
// take other ids.
enum TransferOptionId { kLineOption = 100, kBaudOption };
inline constexpr command_line::OptionRow kLineRow = {
    kLineOption, "line", 'l', "PATH",
    "the serial line (a device, or the path dcterm --serial pty printed), opened exclusively; or tcp:HOST:PORT"};
inline constexpr command_line::OptionRow kBaudRow = {
    kBaudOption, "baud", 'b', "N",
    "150, 300, 600, 1200, 2400, 4800, 9600, 19200, 38400 or 57600 (default 9600, the terminal's until CONFIG "
    "sets another)"};

// Takes a shared option into out: false with a one-line reason in error when
// its value is wrong; options of other ids are left alone.
bool take_transfer_option(const command_line::GivenOption& given, TransferArguments& out, std::string& error);
// Takes the FILE operand, or tells why the arguments are not enough for a transfer.
std::optional<std::string> take_transfer_operands(const command_line::CommandLine& line, TransferArguments& out);

}  // namespace dctool
