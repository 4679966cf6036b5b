/*
 * Packs data bits, stop bits, parity and baud rate into one byte for fw_serial_init: the line
 * format in the low four bits, the baud code from bit 4 up.
 */
#include "serial/line_config.h"

#include "platform/firmware.h"

namespace {
struct BaudCode {
  int32_t rate;
  uint8_t code;
};
constexpr BaudCode kBaudCodes[] = {
    {150, 1},  {300, 2},  {600, 3},   {1200, 4},  {2400, 5},
    {4800, 6}, {9600, 7}, {19200, 8}, {38400, 9}, {57600, 10},
};
constexpr uint8_t kUnknownRateCode = 7;  // any other rate runs at 9600
}  // namespace

uint8_t serial_configuration_byte(uint16_t data_bits, uint16_t stop_bits, char parity, int32_t baud_rate) {
  uint8_t byte = data_bits == 7 ? 0x00 : 0x01;
  if (stop_bits == 2) byte |= 0x02;
  if (parity == 'E') byte |= 0x0C;
  if (parity == 'O') byte |= 0x04;
  uint8_t code = kUnknownRateCode;
  for (const BaudCode& entry : kBaudCodes) {
    if (entry.rate == baud_rate) code = entry.code;
  }
  // 8 data bits, 1 stop bit and no parity at 9600 give 0x01 | (7 << 4) = 0x71.
  return static_cast<uint8_t>(byte | (code << 4));
}

void serial_configure(uint16_t data_bits, uint16_t stop_bits, char parity, int32_t baud_rate) {
  fw_serial_init(serial_configuration_byte(data_bits, stop_bits, parity, baud_rate));
}
