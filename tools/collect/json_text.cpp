/*
 * Turns arbitrary bytes into one quoted JSON literal in a single pass. ASCII is copied or escaped
 * byte by byte; anything higher goes to sequence_length, whose answer decides between copying the
 * whole sequence and replacing one byte.
 */
#include "collect/json_text.h"

namespace collect {

namespace {

// The length of the well-formed UTF-8 sequence at text[at] (2 to 4), or 0.
size_t sequence_length(const std::string& text, size_t at) {
  // Past the end it yields 0, which is no continuation byte, so a sequence cut off by the end of
  // the text is refused without reading beyond it.
  const auto byte = [&](size_t k) { return at + k < text.size() ? static_cast<unsigned char>(text[at + k]) : 0; };
  const unsigned char b = byte(0);
  // C0 and C1 could only start overlong forms, and F5 upwards lies beyond U+10FFFF.
  const size_t n = b >= 0xC2 && b <= 0xDF ? 2 : b >= 0xE0 && b <= 0xEF ? 3 : b >= 0xF0 && b <= 0xF4 ? 4 : 0;
  for (size_t k = 1; k < n; ++k)
    if ((byte(k) & 0xC0) != 0x80) return 0;
  const unsigned char second = byte(1);
  // The second byte rules out overlong forms (after E0, F0), surrogates (after ED) and values
  // above U+10FFFF (after F4).
  if ((b == 0xE0 && second < 0xA0) || (b == 0xED && second >= 0xA0) || (b == 0xF0 && second < 0x90) ||
      (b == 0xF4 && second >= 0x90))
    return 0;
  return n;
}

// Writes exactly four hex digits, so code must fit 16 bits: 0x2028 gives 2, 0, 2, 8.
void append_escape(std::string& out, unsigned code) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += "\\u";
  for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(code >> shift) & 15];
}

}  // namespace

std::string json_string(const std::string& bytes) {
  std::string out = "\"";
  for (size_t at = 0; at < bytes.size();) {
    const auto b = static_cast<unsigned char>(bytes[at]);
    if (b < 0x80) {
      if (b == '"' || b == '\\') out += '\\', out += static_cast<char>(b);
      else if (b < 0x20 || b == 0x7F || b == '<' || b == '>' || b == '&') append_escape(out, b);
      else out += static_cast<char>(b);
      ++at;
      continue;
    }
    const size_t n = sequence_length(bytes, at);
    if (n == 0) {
      append_escape(out, 0xFFFD);
      // Only one byte is skipped, so a valid character right after a broken start is still kept.
      ++at;
      continue;
    }
    // U+2028 and U+2029 end a line in older script parsers.
    if (n == 3 && b == 0xE2 && static_cast<unsigned char>(bytes[at + 1]) == 0x80 &&
        (static_cast<unsigned char>(bytes[at + 2]) & 0xFE) == 0xA8) {
      // The last byte is A8 or A9; its low bit picks U+2028 or U+2029.
      append_escape(out, 0x2028 + (static_cast<unsigned char>(bytes[at + 2]) & 1));
    } else {
      out.append(bytes, at, n);
    }
    at += n;
  }
  return out + "\"";
}

}  // namespace collect
