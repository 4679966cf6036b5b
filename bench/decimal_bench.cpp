// Text in, text out: parse both operands, compute, write the result text.
// dcterm's decimal operations against the same work on 128-bit scaled
// integers and on Boost.Multiprecision cpp_dec_float.
#include <benchmark/benchmark.h>

#include <boost/multiprecision/cpp_dec_float.hpp>
#include <cstdint>
#include <cstring>
#include <string>

#include "decimal/formats.h"
#include "decimal/operations.h"

namespace {

// Typical 18-digit operands of every shape (integer digits, fraction digits,
// both signs), chosen so that no product leaves the 18 integer digits.
struct Pair {
  const char* a;
  const char* b;
};
constexpr Pair PAIRS[] = {
    {"123456789.123456789", "987654321.987654321"},
    {"-98765432.1098765432", "12345678.9012345678"},
    {"987654321012.345678", "-0.00123456789012345"},
    {"555555.555555555555", "444444444.444444444"},
    {".123456789012345678", "7.65432109876543210"},
    {"-314159.265358979323", "-271828182.845904523"},
    {"1000000.00000000001", "99999999.9999999999"},
    {"42.4242424242424242", "-3.33333333333333333"},
};
constexpr size_t PAIR_COUNT = sizeof PAIRS / sizeof PAIRS[0];

// ---- 128-bit scaled integers: value = mantissa * 10^-scale ---------------------

using int128 = __int128;
using uint128 = unsigned __int128;

// The text -0.00123 becomes mantissa -123 with scale 5, since digits after the point are counted
// even when they are zeros.
struct Scaled {
  int128 mantissa;
  int scale;
};

// Holds 10^0 to 10^38, the last power of ten below 2^128. The multiplication after the final store
// exceeds 128 bits, which merely wraps because the type is unsigned; a signed type would make the
// constructor invalid as a constant expression.
struct Powers {
  uint128 value[39];
  constexpr Powers() : value() {
    uint128 power = 1;
    for (int i = 0; i < 39; ++i, power *= 10) value[i] = power;
  }
};
constexpr Powers POWERS{};

// The exponent must lie in 0 to 38; there is no range check.
uint128 power_of_ten(int exponent) { return POWERS.value[exponent]; }

// Accepts an optional sign, digits and at most one point. It returns false on any other character
// or on a 37th digit, leaving value unset. Leading zeros count as digits. The 36-digit limit keeps
// the mantissa below 10^36, well inside a signed 128-bit integer.
bool scaled_from_text(const char* text, Scaled& value) {
  bool negative = *text == '-';
  if (*text == '-' || *text == '+') ++text;
  // 64 bits take the first 19 digits; 128 bits the rest.
  uint64_t short_mantissa = 0;
  uint128 mantissa = 0;
  int scale = 0;
  bool point = false;
  int digits = 0;
  for (; *text != 0; ++text) {
    // The subtraction is unsigned, so characters below '0' wrap to large numbers and the single
    // test digit < 10 rejects everything that is not a digit.
    const unsigned digit = static_cast<unsigned char>(*text) - unsigned{'0'};
    if (digit < 10) {
      ++digits;
      if (digits <= 19) {
        short_mantissa = short_mantissa * 10 + digit;
      } else if (digits <= 36) {
        // The 20th digit carries the 64-bit prefix over into the wide mantissa; from the 21st on,
        // the wide mantissa continues by itself.
        mantissa = (digits == 20 ? short_mantissa : mantissa) * 10 + digit;
      } else {
        return false;
      }
      scale += point ? 1 : 0;
    } else if (*text == '.' && !point) {
      point = true;
    } else {
      return false;
    }
  }
  // With 19 digits or fewer the carry-over never happened, so the result is still only in
  // short_mantissa.
  if (digits <= 19) mantissa = short_mantissa;
  value.mantissa = negative ? -static_cast<int128>(mantissa) : static_cast<int128>(mantissa);
  value.scale = scale;
  return true;
}

// Converting before negating keeps even the most negative value defined, whose magnitude has no
// signed 128-bit counterpart.
uint128 magnitude_of(int128 value) {
  return value < 0 ? -static_cast<uint128>(value) : static_cast<uint128>(value);
}

// Zero counts as one digit. For 1000 the tests against 10, 100 and 1000 succeed and the one
// against 10000 fails, giving 4. The bound of 39 stops the search at the end of the table.
int digit_count(uint128 value) {
  int count = 1;
  while (count < 39 && value >= POWERS.value[count]) ++count;
  return count;
}

// At most 18 fraction digits, rounded half away from zero.
Scaled limited(Scaled value) {
  if (value.scale <= 18) return value;
  const uint128 unit = power_of_ten(value.scale - 18);
  const bool negative = value.mantissa < 0;
  const uint128 magnitude = magnitude_of(value.mantissa);
  // Adding half a unit to the magnitude rounds halves away from zero for both signs: mantissa 150
  // at scale 20 has unit 100, and (150 + 50) / 100 gives 2, while -150 gives -2.
  const uint128 rounded = (magnitude + unit / 2) / unit;
  value.mantissa = negative ? -static_cast<int128>(rounded) : static_cast<int128>(rounded);
  value.scale = 18;
  return value;
}

// Writes the digits around the point with no zero before it, so mantissa 5 with scale 3 becomes
// ".005". The buffer must hold the sign, point, digits, any filling zeros and the closing NUL.
void scaled_to_text(char* out, Scaled value) {
  const bool negative = value.mantissa < 0;
  uint128 magnitude = magnitude_of(value.mantissa);
  int scale = value.scale;
  // Trailing fraction zeros off, on 64 bits where the value fits.
  if ((magnitude >> 64) == 0) {
    uint64_t small = static_cast<uint64_t>(magnitude);
    while (scale > 0 && small != 0 && small % 10 == 0) {
      small /= 10;
      --scale;
    }
    magnitude = small;
  } else {
    // No test for zero is needed here: the magnitude starts at 2^64 or more, and dividing out
    // factors of ten cannot bring it to zero.
    while (scale > 0 && magnitude % 10 == 0) {
      magnitude /= 10;
      --scale;
    }
  }
  // Digits from the right in 19-digit chunks, so that the digit loop divides 64 bits.
  constexpr uint64_t CHUNK = 10000000000000000000u;
  char digits[48];
  char* first = digits + sizeof digits;
  while (magnitude >= CHUNK) {
    uint64_t chunk = static_cast<uint64_t>(magnitude % CHUNK);
    magnitude /= CHUNK;
    // A lower chunk always yields all 19 digits, because its leading zeros are inner zeros of the
    // whole number. Only the top part below drops them.
    for (int i = 0; i < 19; ++i, chunk /= 10) *--first = static_cast<char>('0' + chunk % 10);
  }
  uint64_t top = static_cast<uint64_t>(magnitude);
  do {
    *--first = static_cast<char>('0' + top % 10);
    top /= 10;
  } while (top != 0);
  const int length = static_cast<int>(digits + sizeof digits - first);
  char* p = out;
  if (negative && !(length == 1 && *first == '0')) *p++ = '-';
  // Mantissa 12345 with scale 3 has length 5, so two digits go before the point: "12.345". When
  // the scale reaches the length, no integer digits remain and the loop below fills the gap after
  // the point with zeros.
  const int integer = length > scale ? length - scale : 0;
  std::memcpy(p, first, static_cast<size_t>(integer));
  p += integer;
  *p++ = '.';
  for (int i = length; i < scale; ++i) *p++ = '0';
  std::memcpy(p, first + integer, static_cast<size_t>(length - integer));
  p[length - integer] = 0;
}

// The new scale must not be smaller than the old one, or the table index turns negative;
// scaled_add passes the larger of its two scales.
Scaled aligned(Scaled value, int scale) {
  value.mantissa *= static_cast<int128>(power_of_ten(scale - value.scale));
  value.scale = scale;
  return value;
}

// For 1.5 + 0.25 the mantissas 15 and 25 are aligned to scale 2 as 150 and 25, and their sum 175
// prints as "1.75". Returns 0 without touching out when an operand does not parse.
int scaled_add(char* out, const char* a, const char* b, bool subtract) {
  Scaled x;
  Scaled y;
  if (!scaled_from_text(a, x) || !scaled_from_text(b, y)) return 0;
  const int scale = x.scale > y.scale ? x.scale : y.scale;
  x = aligned(x, scale);
  y = aligned(y, scale);
  scaled_to_text(out, limited({subtract ? x.mantissa - y.mantissa : x.mantissa + y.mantissa, scale}));
  return 1;
}

int scaled_mul(char* out, const char* a, const char* b) {
  Scaled x;
  Scaled y;
  if (!scaled_from_text(a, x) || !scaled_from_text(b, y)) return 0;
  // Scales add without alignment: 1.5 * -0.25 is 15 * -25 = -375 at scale 3. Two 18-digit
  // mantissas give at most 36 digits, which fit; longer operands could overflow.
  scaled_to_text(out, limited({x.mantissa * y.mantissa, x.scale + y.scale}));
  return 1;
}

int scaled_div(char* out, const char* a, const char* b) {
  Scaled x;
  Scaled y;
  if (!scaled_from_text(a, x) || !scaled_from_text(b, y) || y.mantissa == 0) return 0;
  const bool negative = (x.mantissa < 0) != (y.mantissa < 0);
  const uint128 mx = magnitude_of(x.mantissa);
  const uint128 my = magnitude_of(y.mantissa);
  const int extension = 37 - digit_count(mx);  // as many quotient digits as 128 bits allow
  // The extended dividend stays below 10^37, so it fits. For 1 / 3 the extension is 36 and the
  // quotient is 36 threes at scale 36, which limited cuts to 18. The division truncates, but that
  // cannot alter the later rounding, as dropped digits never lift a value to the halfway point.
  const int128 quotient = static_cast<int128>(mx * power_of_ten(extension) / my);
  scaled_to_text(out, limited({negative ? -quotient : quotient, x.scale + extension - y.scale}));
  return 1;
}

// ---- Boost.Multiprecision cpp_dec_float ---------------------------------------

using Multiprecision = boost::multiprecision::number<boost::multiprecision::cpp_dec_float<40>,
                                                     boost::multiprecision::et_off>;

template <typename Operation>
void multiprecision_run(char* out, const char* a, const char* b, Operation operation) {
  const Multiprecision x(a);
  const Multiprecision y(b);
  // Rounds to 18 fraction digits, the same limit that the integer version applies.
  const std::string text = operation(x, y).str(18, std::ios_base::fixed);
  std::memcpy(out, text.c_str(), text.size() < 63 ? text.size() + 1 : 63);
}

// ---- the benchmarks -----------------------------------------------------------

template <typename Run>
void run_pairs(benchmark::State& state, Run run) {
  char out[64];
  size_t i = 0;
  for (auto _ : state) {
    const Pair& pair = PAIRS[i];
    // Wrapping by comparison keeps a division out of the timed loop. Each iteration handles one
    // pair, so the reported time averages over the different operand shapes.
    i = i + 1 == PAIR_COUNT ? 0 : i + 1;
    // Using the result and then clobbering memory keeps the compiler from discarding the call or
    // its writes to out.
    benchmark::DoNotOptimize(run(out, pair.a, pair.b));
    benchmark::ClobberMemory();
  }
}

// The size 64 must match the out array in run_pairs.
ResultBuffer result_buffer(char* out) { return ResultBuffer(TextBuffer(out, 64)); }

void dcterm_add(benchmark::State& state) {
  run_pairs(state, [](char* out, const char* a, const char* b) {
    return decimal_add(result_buffer(out), a, b);
  });
}
void dcterm_sub(benchmark::State& state) {
  run_pairs(state, [](char* out, const char* a, const char* b) {
    return decimal_sub(result_buffer(out), a, b);
  });
}
void dcterm_mul(benchmark::State& state) {
  run_pairs(state, [](char* out, const char* a, const char* b) {
    return decimal_mul(result_buffer(out), a, b);
  });
}
void dcterm_div(benchmark::State& state) {
  run_pairs(state, [](char* out, const char* a, const char* b) {
    return decimal_div(result_buffer(out), a, b);
  });
}
void dcterm_format_number(benchmark::State& state) {
  run_pairs(state, [](char* out, const char* a, const char*) {
    format_number(TextBuffer(out, 64), FORMAT_PAD, -12, 4, a);
    // A character of the output serves as the result that run_pairs consumes; the second operand
    // is not used.
    return out[0];
  });
}

void int128_add(benchmark::State& state) {
  run_pairs(state, [](char* out, const char* a, const char* b) { return scaled_add(out, a, b, false); });
}
void int128_sub(benchmark::State& state) {
  run_pairs(state, [](char* out, const char* a, const char* b) { return scaled_add(out, a, b, true); });
}
// scaled_mul and scaled_div already have the signature run_pairs calls, whereas scaled_add needs a
// lambda to fix its subtract flag.
void int128_mul(benchmark::State& state) { run_pairs(state, scaled_mul); }
void int128_div(benchmark::State& state) { run_pairs(state, scaled_div); }

void multiprecision_add(benchmark::State& state) {
  run_pairs(state, [](char* out, const char* a, const char* b) {
    multiprecision_run(out, a, b, [](const Multiprecision& x, const Multiprecision& y) { return x + y; });
    // multiprecision_run returns nothing, so the first output character stands in as the result.
    return out[0];
  });
}
void multiprecision_sub(benchmark::State& state) {
  run_pairs(state, [](char* out, const char* a, const char* b) {
    multiprecision_run(out, a, b, [](const Multiprecision& x, const Multiprecision& y) { return x - y; });
    return out[0];
  });
}
void multiprecision_mul(benchmark::State& state) {
  run_pairs(state, [](char* out, const char* a, const char* b) {
    multiprecision_run(out, a, b, [](const Multiprecision& x, const Multiprecision& y) { return x * y; });
    return out[0];
  });
}
void multiprecision_div(benchmark::State& state) {
  run_pairs(state, [](char* out, const char* a, const char* b) {
    multiprecision_run(out, a, b, [](const Multiprecision& x, const Multiprecision& y) { return x / y; });
    return out[0];
  });
}

}  // namespace

// Registration order is grouped by operation, so the three implementations of each appear next to
// one another in the report.
BENCHMARK(dcterm_add);
BENCHMARK(int128_add);
BENCHMARK(multiprecision_add);
BENCHMARK(dcterm_sub);
BENCHMARK(int128_sub);
BENCHMARK(multiprecision_sub);
BENCHMARK(dcterm_mul);
BENCHMARK(int128_mul);
BENCHMARK(multiprecision_mul);
BENCHMARK(dcterm_div);
BENCHMARK(int128_div);
BENCHMARK(multiprecision_div);
BENCHMARK(dcterm_format_number);

BENCHMARK_MAIN();
