#pragma once
// Conversions between texts and 32-bit signed integers.
#include <cstdint>

#include "core/text.h"

// Room for "-2147483648" and the terminator.
constexpr int kIntegerTextSize = 12;
using IntegerText = char[kIntegerTextSize];

// Optional "-", then digits up to the first other character; wraps modulo 2^32.
int32_t text_to_long(const char* text);
void long_to_text(int32_t value, IntegerText& out);
// The decimal text fitted into exactly width characters, "0" in front; a
// longer number keeps its last width digits. Cut to the buffer's capacity.
void zero_pad_int(int32_t value, uint16_t width, TextBuffer out);
