#pragma once
// The one test of well-formed UTF-8 for every text the programs hand on to
// readers that insist on it (XML reports, logs, JSON): no overlong form, no
// surrogate, nothing above U+10FFFF.
#include <cstddef>
#include <string_view>

// The length (1 to 4) of the well-formed sequence at text[at], or 0.
inline size_t utf8_sequence_length(std::string_view text, size_t at) {
  const auto byte = [&](size_t k) { return at + k < text.size() ? static_cast<unsigned char>(text[at + k]) : 0; };
  const unsigned char b = byte(0);
  if (at >= text.size()) return 0;
  if (b < 0x80) return 1;
  const size_t n = b >= 0xC2 && b <= 0xDF ? 2 : b >= 0xE0 && b <= 0xEF ? 3 : b >= 0xF0 && b <= 0xF4 ? 4 : 0;
  for (size_t k = 1; k < n; ++k)
    if ((byte(k) & 0xC0) != 0x80) return 0;
  const unsigned char second = byte(1);
  if ((b == 0xE0 && second < 0xA0) || (b == 0xED && second >= 0xA0) || (b == 0xF0 && second < 0x90) ||
      (b == 0xF4 && second >= 0x90))
    return 0;
  return n;
}
