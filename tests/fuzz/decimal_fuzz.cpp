// The decimal routines on arbitrary texts, written into buffers of exactly
// their minimum size (so AddressSanitizer sees any write past them), and the
// four operations on operands built from the input against the oracle.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "decimal/formats.h"
#include "decimal/operands.h"
#include "decimal/operations.h"
#include "decimal/oracle.h"

namespace {

using Operation = int (*)(ResultBuffer, const char*, const char*);
// The order is a contract with expected(), which numbers its cases by the index in this table.
// Reordering one without the other compares an operation with the wrong oracle result.
constexpr Operation kOperations[] = {decimal_add, decimal_sub, decimal_mul, decimal_div};

// Arbitrary texts through every routine, each output on its own heap block.
void any_texts(const std::string& a, const std::string& b, uint8_t format, int8_t digits, uint8_t decimals) {
  // The results here are dropped on purpose: texts of this kind have no oracle value, so the calls
  // matter only for the memory they touch.
  DecimalOperand parsed;
  parse_decimal(parsed, a.c_str());
  compare_decimal(a.c_str(), b.c_str());
  for (Operation op : kOperations) {
    auto out = std::make_unique<char[]>(DECIMAL_RESULT_CAPACITY);
    op(ResultBuffer(TextBuffer(out.get(), DECIMAL_RESULT_CAPACITY)), a.c_str(), b.c_str());
  }
  // One block serves all three routines in turn, and size 1 leaves room for nothing but the
  // terminator.
  for (size_t size : {1u, 8u, 40u, 41u}) {
    auto out = std::make_unique<char[]>(size);
    out[0] = 0;
    format_number(TextBuffer(out.get(), size), format, digits, decimals, a.c_str());
    canonical_number(TextBuffer(out.get(), size), format, digits, decimals, a.c_str());
    justify_text(TextBuffer(out.get(), size), format, decimals, a.c_str());
  }
}

// An operand of up to 18 digits at some scale, with a written form.
struct Built {
  std::string text;
  oracle::Exact value;
};

// Reads at most 20 bytes: p[0] gives the digit count (0 to 18), p[1] the scale and the sign bits,
// and the rest one digit each. With p[0] = 3, p[1] = 0x82 and digit bytes 1, 2, 3, the scale is
// 130 % 4 = 2 and the text is "-1.23", held as digits 123 at scale 2.
Built build(const uint8_t* p) {
  const int counted = p[0] % 19;
  // The scale can equal the digit count, which leaves the integer part empty, as in ".5". No
  // digits force scale 0, because the text then becomes a single "0".
  const int scale = counted == 0 ? 0 : p[1] % (counted + 1);
  std::string digits;
  for (int i = 0; i < counted; ++i) digits += static_cast<char>('0' + p[2 + i] % 10);
  if (digits.empty()) digits = "0";
  const bool negative = p[1] & 0x80;
  std::string text = negative ? "-" : ((p[1] & 0x40) ? "+" : "");
  const std::string integer = digits.substr(0, digits.size() - scale);
  // Bit 0x20 adds a point even at scale 0, so forms such as "123." are tried too.
  text += integer + (scale > 0 || (p[1] & 0x20) ? "." : "") + digits.substr(digits.size() - scale);
  return Built{text, oracle::normalised(oracle::Exact{oracle::from_digits(digits), scale, negative})};
}

// Subtraction is checked as the sum with b negated. Division by zero expects the empty text.
std::string expected(int op, const Built& a, const Built& b) {
  switch (op) {
    case 0: return oracle::result_text(oracle::sum(a.value, b.value));
    case 1: return oracle::result_text(oracle::sum(a.value, oracle::negated(b.value)));
    case 2: return oracle::result_text(oracle::product(a.value, b.value));
    default:
      return oracle::is_zero(b.value.magnitude) ? "" : oracle::result_text(oracle::extended_quotient(a.value, b.value));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  // One operation byte and two operands of 20 bytes make 41, the least size at which build() stays
  // inside the input.
  if (size >= 41) {
    const Built a = build(data + 1), b = build(data + 21);
    const int op = data[0] % 4;
    char out[41];
    kOperations[op](ResultBuffer(out), a.text.c_str(), b.text.c_str());
    const std::string want = expected(op, a, b);
    if (want != out) {
      std::fprintf(stderr, "%s op%d %s: got '%s', oracle '%s'\n", a.text.c_str(), op, b.text.c_str(), out, want.c_str());
      std::abort();
    }
  }
  // The same input also goes through any_texts(): three bytes for format, digits and decimals,
  // then the texts.
  const std::string rest(reinterpret_cast<const char*>(data + 3), size - 3);
  const size_t split = rest.find('\0');
  const std::string a = rest.substr(0, split);
  // The first NUL ends a, and c_str() ends b at the next one. Without a NUL, a takes everything
  // and b is empty.
  const std::string b = split == std::string::npos ? "" : rest.substr(split + 1).c_str();
  any_texts(a, b, data[0], static_cast<int8_t>(data[1]), data[2]);
  return 0;
}
