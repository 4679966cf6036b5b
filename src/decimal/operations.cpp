#include "decimal/operations.h"

#include "decimal/scaled.h"

// The operations compute on the binary form of the parsed digits (scaled.h);
// each result is the one the digit string routines give, since every exact
// intermediate fits 128 bits and the only rounding is that of finish_decimal.

namespace {

// Width to which the dividend's digits are extended before dividing.
constexpr int16_t DIVIDEND_DIGITS = 36;

void write_empty(ResultBuffer out) {
  if (out.text.capacity > 0) out.text.data[0] = 0;
}

bool parse_both(DecimalOperand& x, DecimalOperand& y, const char* a, const char* b) {
  return parse_decimal(x, a) != 0 && parse_decimal(y, b) != 0;
}

// a + b, with b's sign turned for a subtraction (zero keeps its sign: it adds nothing).
int add_signed(ResultBuffer out, const char* a, const char* b, bool subtract) {
  DecimalOperand x;
  DecimalOperand y;
  if (!parse_both(x, y, a, b)) {
    write_empty(out);
    return 0;
  }
  const bool x_negative = x.sign < 0;
  const bool y_negative = (y.sign < 0) != subtract;
  const int scale = x.scale > y.scale ? x.scale : y.scale;
  const uint128 mx = static_cast<uint128>(x.magnitude) * ten_to(scale - x.scale);
  const uint128 my = static_cast<uint128>(y.magnitude) * ten_to(scale - y.scale);
  if (x_negative == y_negative) {
    finish_scaled(out.text, mx + my, scale, x_negative);
  } else if (my > mx) {
    finish_scaled(out.text, my - mx, scale, y_negative);
  } else {
    finish_scaled(out.text, mx - my, scale, x_negative);
  }
  return 1;
}

}  // namespace

int decimal_add(ResultBuffer out, const char* a, const char* b) { return add_signed(out, a, b, false); }

int decimal_sub(ResultBuffer out, const char* a, const char* b) { return add_signed(out, a, b, true); }

int decimal_mul(ResultBuffer out, const char* a, const char* b) {
  DecimalOperand x;
  DecimalOperand y;
  if (!parse_both(x, y, a, b)) {
    write_empty(out);
    return 0;
  }
  finish_scaled(out.text, static_cast<uint128>(x.magnitude) * y.magnitude, x.scale + y.scale,
                x.sign != y.sign);
  return 1;
}

int decimal_div(ResultBuffer out, const char* a, const char* b) {
  DecimalOperand x;
  DecimalOperand y;
  if (!parse_both(x, y, a, b) || y.magnitude == 0) {
    write_empty(out);
    return 0;
  }
  // The dividend's digits extended with zeros to 36 digits; the quotient is cut after its last digit.
  const int extension = DIVIDEND_DIGITS - x.length;
  const uint128 dividend = static_cast<uint128>(x.magnitude) * ten_to(extension);
  finish_scaled(out.text, dividend / y.magnitude, extension + x.scale - y.scale, x.sign != y.sign);
  return 1;
}
