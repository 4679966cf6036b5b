#pragma once
// The four operations on decimal texts, and the digit-string arithmetic
// (magnitudes: unsigned whole numbers as digit texts, most significant first).
//
// Every operation parses both operands before it writes its output, so the
// output may be the same buffer as an operand. Results are exact up to the one
// rounding of finish_decimal. On failure (an operand that is not a number, or
// division by zero) the output is the empty text and the result 0.
#include <cstdint>

#include "decimal/operands.h"

// The longest digit string the magnitude routines take as an operand.
constexpr int16_t MAGNITUDE_DIGITS = 36;

int decimal_add(ResultBuffer out, const char* a, const char* b);
int decimal_sub(ResultBuffer out, const char* a, const char* b);
int decimal_mul(ResultBuffer out, const char* a, const char* b);
int decimal_div(ResultBuffer out, const char* a, const char* b);

// Each writes its result without leading zeros (at least one digit). The
// lengths say how many digits of a and b to use; an operand longer than
// MAGNITUDE_DIGITS digits, shorter than one, or holding a non-digit, fails.
//
// A + B; returns the result's length, 0 only for an operand out of range.
int magnitude_add(DigitText& result, const char* a, int16_t la, const char* b, int16_t lb);
// A - B for A >= B; returns the result's length, or 0 and the empty text when B > A.
int magnitude_sub(DigitText& result, const char* a, int16_t la, const char* b, int16_t lb);
// A * B (la + lb at most 37); returns the result's length.
int magnitude_mul(DigitText& result, const char* a, int16_t la, const char* b, int16_t lb);
// Quotient and remainder of U / V, U longer than V (U may carry one leading
// "0" on top of MAGNITUDE_DIGITS); nonzero on success, or 0 and both empty
// when V is zero.
int magnitude_div(DigitText& quotient, DigitText& remainder, const char* u, int16_t m,
                  const char* v, int16_t n);
