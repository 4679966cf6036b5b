#pragma once
// An independent oracle for the decimal arithmetic: unsigned 256-bit integers
// in 32-bit limbs with binary long division, and the result rule stated on
// exact values (round to nearest, halves up, at most 18 digits and 18
// fraction digits; all nines from 10^18 up).
#include <array>
#include <cstdint>
#include <string>

namespace oracle {

struct Wide {
  std::array<uint32_t, 8> limb{};
};

Wide wide(uint64_t value);
bool is_zero(const Wide& a);
int compare(const Wide& a, const Wide& b);
Wide add(const Wide& a, const Wide& b);
Wide subtract(const Wide& a, const Wide& b);  // a >= b
Wide multiply(const Wide& a, const Wide& b);
Wide multiply_small(const Wide& a, uint32_t factor);
// a / b and a % b, b nonzero.
void divide(const Wide& a, const Wide& b, Wide& quotient, Wide& remainder);
Wide power_of_ten(int exponent);  // 0 to 76
int decimal_digits(const Wide& a);  // 1 for zero
std::string decimal_text(const Wide& a);
Wide from_digits(const std::string& digits);

// A signed exact value magnitude * 10^-scale.
struct Exact {
  Wide magnitude;
  int scale = 0;
  bool negative = false;
};

// The magnitude without trailing fraction zeros; zero without sign.
Exact normalised(Exact value);
Exact sum(const Exact& a, const Exact& b);
Exact negated(Exact value);
Exact product(const Exact& a, const Exact& b);
// The quotient the operations define: the dividend's digits extended to 36 and cut after the last.
Exact extended_quotient(const Exact& a, const Exact& b);
// The result text of an exact value, any scale (negative ones too).
std::string result_text(const Exact& value);

}  // namespace oracle
