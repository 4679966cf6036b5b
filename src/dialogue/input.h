#pragma once
// INPUT's helpers: the EAN-13 test of an entry or scanned code, and the
// keypad's alphanumeric mode.
#include <cstdint>

// 1 when text has exactly 13 characters and the last is the EAN-13 check
// digit of the first twelve; a character among those that is not a digit
// counts as 0.
uint8_t is_ean13(const char* text);
// INPUT's mode byte: bit 0 lets the keypad type an entry, bit 1 takes a scan.
constexpr uint8_t INPUT_KEYPAD = 0x01;
constexpr uint8_t INPUT_SCANNER = 0x02;

// Firmware setting 5: the keypad types letters (on) or digits (off).
void set_alpha_keyboard(uint8_t on);
