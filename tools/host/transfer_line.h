#pragma once
// The host's end of a transfer: the serial line (or the host end of a dcterm
// pseudo-terminal) opened exclusively, raw, 8 data bits, no parity, 1 stop bit;
// or tcp:HOST:PORT, a connection to a serial device server or a terminal
// (HOST a host name or an IP address); or rfc2217://HOST:PORT, a device
// server's port set to the line's rate by Telnet Com Port Control.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/serial_device.h"
#include "platform/serial_rfc2217.h"
#include "platform/serial_tcp.h"

namespace host {

constexpr int32_t kDefaultBaud = 9600;  // the terminal's transfer rate until CONFIG sets another

// A rate of the terminal's table (150 to 57600), or nothing.
std::optional<int32_t> parse_baud(const std::string& text);
// Nothing, with a one-line reason in error, when the line cannot be had.
std::unique_ptr<FdSerialLine> open_transfer_line(const std::string& path, int32_t baud, std::string& error);

}  // namespace host
