#pragma once
// The screen and keyboard primitives the commands talk to the operator with:
// a 16x8 display addressed by column and row (a column of 16 or more goes on
// on the following rows), key codes with their numbers and labels, and the
// symbology of a scan.
#include <cstdint>

#include "core/text.h"

constexpr uint8_t KEY_ENTER = 0x0D;
constexpr uint8_t KEY_CLR = 0x08;
constexpr uint8_t KEY_F1 = 0x86;
constexpr uint8_t KEY_F2 = 0x87;
constexpr uint8_t KEY_F3 = 0x88;
constexpr uint8_t KEY_F4 = 0x89;
constexpr uint8_t KEY_F4_RAW = 0x84;  // what a keyboard labelled ESC sends for F4
constexpr uint8_t KEY_DEBUG = 0x8D;
constexpr uint8_t KEY_DOWN = 0x10;
constexpr uint8_t KEY_UP = 0x11;
constexpr uint8_t KEY_NEXT = 0x12;
constexpr uint8_t KEY_PREV = 0x13;

constexpr uint8_t kKeyNumberCount = 12;  // key numbers 0 to 11
extern const uint8_t KeyCodeTable[kKeyNumberCount];
extern const char* const KeyNameTable[kKeyNumberCount];
// The key code of a key number; 0 (matching no key) for numbers above 11.
uint8_t key_code_of(uint8_t key_number);
// The label of a key number; the empty text for numbers above 11.
const char* key_name_of(uint8_t key_number);

constexpr int kSymbologyCount = 33;
extern const uint8_t SymbologyMap[kSymbologyCount];
// Codes above 32 give 0x80, the type of a symbology without one of its own.
uint8_t barcode_type_of(uint8_t symbology);

constexpr uint16_t WAIT_KEY = 0x01;
constexpr uint16_t WAIT_SCAN = 0x02;

void clear_screen();
void show_text(uint16_t column, uint16_t row, uint16_t highlight, const char* text);
uint8_t wait_key();
// A key code, or 0 when a barcode was read into buffer.
uint8_t wait_key_or_scan(uint16_t mode, TextBuffer buffer);
// show_text of a number in decimal.
void show_number(uint16_t column, uint16_t row, int32_t value);
