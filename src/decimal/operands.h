#pragma once
// Decimal operands: numbers held as text with at most 18 significant digits.
// Taking an operand text apart (parse_decimal), turning a computed digit
// string back into a result text (finish_decimal), and comparing two numbers.
//
// Operand texts: an optional "-" or "+", digits with at most one ".", nothing
// else; "", "-", "." read as zero. Result texts: "0.", "3.", "-2.5", ".05".
#include <cstddef>
#include <cstdint>

#include "core/text.h"

// Significant digits a number may have.
constexpr int16_t DECIMAL_DIGITS = 18;
// Room for the longest result text ("-" + 18 digits + ".") and its terminator.
constexpr size_t DECIMAL_RESULT_CAPACITY = 21;
// Working digit strings: up to 37 digits (a carry or a leading zero on top of
// 36) and the terminator.
constexpr size_t DIGIT_TEXT_CAPACITY = 38;
using DigitText = char[DIGIT_TEXT_CAPACITY];

// The parsed form of an operand: value = sign * digits * 10^-scale.
struct DecimalOperand {
  int16_t sign;                         // +1, or -1 only for a nonzero value written with "-"
  char digits[DECIMAL_DIGITS + 1];      // 1 to 18 digits, no leading zeros, no trailing fraction zeros
  int16_t length;                       // number of characters in digits
  int16_t integer_count;                // integer digits written (leading zeros dropped); 1 for zero
  int16_t scale;                        // fraction digits after trailing zeros are dropped
  uint64_t magnitude;                   // digits as a binary whole number (18 digits always fit)
};

// A caller's buffer for a result text. An array shorter than
// DECIMAL_RESULT_CAPACITY does not compile; a buffer given by pointer and
// size must be wrapped explicitly and is cut quietly to its capacity.
// Through a function pointer GCC turns an array argument into a pointer
// first, so such a call names the type: op(ResultBuffer(ScratchText), a, b).
struct ResultBuffer {
  TextBuffer text;
  template <size_t N>
  constexpr ResultBuffer(char (&buffer)[N]) : text(buffer) {
    static_assert(N >= DECIMAL_RESULT_CAPACITY, "a decimal result needs 21 bytes");
  }
  constexpr explicit ResultBuffer(TextBuffer buffer) : text(buffer) {}
};

// 1 and the parsed form, or 0 when the text is not an operand (operand is then unusable).
int parse_decimal(DecimalOperand& operand, const char* text);

// Turns the digit string of count digits (no leading zeros, or "0"), worth
// digits * 10^-scale with the given sign, into a result text in the same
// buffer: rounded half up to 18 digits and 18 fraction digits, or eighteen
// nines and a point when the magnitude reaches 10^18.
void finish_decimal(DigitText& digits, int16_t count, int16_t sign, int16_t scale);

// -1, 0 or 1 for a < b, a = b, a > b; 1 when either text is not an operand.
int16_t compare_decimal(const char* a, const char* b);

// Appends count copies of fill to text (none for a count of 0 or less), cut to the buffer.
void append_fill(TextBuffer text, int16_t count, char fill);
