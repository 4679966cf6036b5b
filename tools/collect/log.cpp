#include "collect/log.h"

#include <cstdio>
#include <mutex>

namespace collect {

namespace {

std::mutex log_mutex;

// The length of the well-formed UTF-8 sequence at text[at] (1 to 4) that is
// no control character (C1 ones included), or 0.
size_t printable_sequence(const std::string& text, size_t at) {
  const auto byte = [&](size_t k) { return at + k < text.size() ? static_cast<unsigned char>(text[at + k]) : 0; };
  const unsigned char b = byte(0);
  if (b < 0x20 || b == 0x7F) return 0;
  if (b < 0x80) return 1;
  const size_t n = b >= 0xC2 && b <= 0xDF ? 2 : b >= 0xE0 && b <= 0xEF ? 3 : b >= 0xF0 && b <= 0xF4 ? 4 : 0;
  for (size_t k = 1; k < n; ++k)
    if ((byte(k) & 0xC0) != 0x80) return 0;
  // No C1 control, overlong form, surrogate or code above U+10FFFF.
  const unsigned char second = byte(1);
  if ((b == 0xC2 && second < 0xA0) || (b == 0xE0 && second < 0xA0) || (b == 0xED && second >= 0xA0) ||
      (b == 0xF0 && second < 0x90) || (b == 0xF4 && second >= 0x90))
    return 0;
  return n;
}

void write_line(FILE* out, const std::string& text) {
  const std::string line = "collect: " + log_text(text) + "\n";
  const std::lock_guard<std::mutex> lock(log_mutex);
  std::fwrite(line.data(), 1, line.size(), out);
  std::fflush(out);
}

}  // namespace

std::string log_text(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (size_t at = 0; at < text.size();) {
    const size_t n = printable_sequence(text, at);
    if (n > 0) {
      out.append(text, at, n);
      at += n;
      continue;
    }
    static constexpr char kHex[] = "0123456789abcdef";
    const auto b = static_cast<unsigned char>(text[at]);
    out += "\\x";
    out += kHex[b >> 4];
    out += kHex[b & 15];
    ++at;
  }
  return out;
}

void log_transfer(const std::string& text) { write_line(stdout, text); }
void log_error(const std::string& text) { write_line(stderr, text); }

}  // namespace collect
