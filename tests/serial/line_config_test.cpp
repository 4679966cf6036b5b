/*
 * Checks the firmware byte built from data bits, stop bits, parity and rate.
 */
#include <gtest/gtest.h>

#include "serial/line_config.h"

namespace {

TEST(SerialConfiguration, BuildsTheFirmwareByte) {
  struct Case {
    uint16_t data_bits, stop_bits;
    char parity;
    int32_t baud;
    uint8_t byte;
  };
  // Unlisted values fall back: rate 100 gives 0x71 like 9600, and 9 data bits with parity 'x' give
  // the low digit of 8 and 'N'.
  const Case cases[] = {
      {8, 1, 'N', 19200, 0x81}, {8, 1, 'N', 100, 0x71},  {7, 2, 'E', 1200, 0x4E},
      {8, 1, 'O', 4800, 0x65},  {8, 1, 'N', 9600, 0x71}, {8, 1, 'N', 38400, 0x91},
      {8, 1, 'N', 150, 0x11},   {8, 1, 'N', 57600, 0xA1}, {9, 1, 'x', 300, 0x21},
  };
  for (const Case& c : cases)
    EXPECT_EQ(serial_configuration_byte(c.data_bits, c.stop_bits, c.parity, c.baud), c.byte) << c.baud;
}

}  // namespace
