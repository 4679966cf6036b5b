#pragma once
// The serial line description turned into the firmware's configuration byte.
#include <cstdint>

// Builds the configuration byte (data bits, stop bits, parity, baud code) and
// hands it to fw_serial_init.
void serial_configure(uint16_t data_bits, uint16_t stop_bits, char parity, int32_t baud_rate);
// The configuration byte alone.
uint8_t serial_configuration_byte(uint16_t data_bits, uint16_t stop_bits, char parity, int32_t baud_rate);
