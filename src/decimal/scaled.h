#pragma once
// Scaled integers: the binary form in which the operations compute. An
// operand's 18 digits fit 64 bits, and every exact intermediate of the four
// operations (at most 37 digits) fits 128, so the results match the digit
// string arithmetic digit for digit.
#include <cstdint>

#include "core/text.h"

using uint128 = unsigned __int128;

// 10^0 to 10^38, every power of ten that 128 bits hold.
constexpr int POWERS_OF_TEN_COUNT = 39;
struct PowersOfTen {
  uint128 value[POWERS_OF_TEN_COUNT];
  constexpr PowersOfTen() : value() {
    uint128 power = 1;
    for (int i = 0; i < POWERS_OF_TEN_COUNT; ++i, power *= 10) value[i] = power;
  }
};
inline constexpr PowersOfTen POWERS_OF_TEN{};

constexpr uint128 ten_to(int exponent) { return POWERS_OF_TEN.value[exponent]; }

// Writes the result text of magnitude * 10^-scale (scale 0 or more) with the
// sign, rounded and limited as finish_decimal does.
void finish_scaled(TextBuffer out, uint128 magnitude, int scale, bool negative);
