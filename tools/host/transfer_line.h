#pragma once
// The host's end of a transfer: the serial line (or the host end of a dcterm
// pseudo-terminal) opened exclusively, raw, 8 data bits, no parity, 1 stop bit;
// or tcp:HOST:PORT, a connection to a serial device server or a terminal.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/serial_device.h"
#include "platform/serial_tcp.h"
#include "dctool/subcommands.h"

namespace dctool {

constexpr int32_t kDefaultBaud = 9600;  // the terminal's transfer rate until CONFIG sets another

// A rate of the terminal's table (150 to 57600), or nothing.
std::optional<int32_t> parse_baud(const std::string& text);
// What every transfer is given: FILE, --line PATH and --baud N.
struct TransferArguments {
  std::string file;
  std::string line;
  int32_t baud = kDefaultBaud;
};
// Takes arguments[i] (and the value after it) as one of the common arguments
// into out; false with a one-line reason in error when it is none of them or
// is wrong. A transfer's own options are to be tested before.
bool take_transfer_argument(const Arguments& arguments, size_t& i, TransferArguments& out, std::string& error);
// The reason why the arguments taken are not enough for a transfer, or nothing.
std::optional<std::string> missing_transfer_argument(const TransferArguments& arguments);

// Nothing, with a one-line reason in error, when the line cannot be had.
std::unique_ptr<FdSerialLine> open_transfer_line(const std::string& path, int32_t baud, std::string& error);

}  // namespace dctool
