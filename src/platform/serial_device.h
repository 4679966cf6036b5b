#pragma once
// A real serial line (a port or a USB serial adapter), or the host's end of
// a pseudo-terminal. The line is opened exclusively: TIOCEXCL keeps other
// programs from opening it, and an flock tells a second dcterm or dctool
// (which TIOCEXCL does not stop when it runs as root) that it is taken.
// It runs raw, without flow control, and is configured from the firmware's
// configuration byte: data bits, stop bits, parity and the baud code.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/serial_fd_line.h"

class DeviceLine : public FdSerialLine {
 public:
  // Closing puts back the settings the device had before it was opened.
  ~DeviceLine() override;

  // The line at path, raw at the speed it had; nothing, with a one-line
  // reason in error, when it cannot be opened or is in use.
  static std::unique_ptr<DeviceLine> open(const std::string& path, std::string& error);

 protected:
  void apply(uint8_t configuration) override;
  int queued_output(bool closing) override;
  void after_drain() override;

 private:
  DeviceLine(int fd, bool pseudo_terminal);
  struct SavedSettings;
  std::unique_ptr<SavedSettings> saved_;
  bool pseudo_terminal_;
  int32_t baud_rate_ = 9600;
  int bits_per_character_ = 10;
};

struct termios;
// Makes t raw, without flow control, and sets what the configuration byte
// says. (A pseudo-terminal keeps 8 data bits and no parity whatever it is given.)
void set_line_configuration(termios& t, uint8_t configuration);
// The baud rate of a configuration byte's baud code; nothing for a code
// outside the firmware's table.
std::optional<int32_t> baud_rate_of_configuration(uint8_t configuration);
// The configuration byte for 8 data bits, 1 stop bit, no parity at rate;
// nothing when the terminal has no such rate.
std::optional<uint8_t> configuration_for_rate(int32_t rate);

// What a configuration byte sets, for a line that is configured by message
// rather than by termios (a device server's port).
struct LineFraming {
  int32_t rate = 9600;
  int data_bits = 8;
  char parity = 'N';  // 'N', 'O' or 'E'
  int stop_bits = 1;
};
LineFraming framing_of_configuration(uint8_t configuration);
