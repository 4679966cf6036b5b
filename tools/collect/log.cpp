#include "collect/log.h"

#include <cstdio>
#include <mutex>

#include "platform/utf8.h"

namespace collect {

namespace {

std::mutex log_mutex;

// The length of the well-formed UTF-8 sequence at text[at] (1 to 4) that is
// no control character (C1 ones included), or 0.
size_t printable_sequence(const std::string& text, size_t at) {
  const auto b = static_cast<unsigned char>(text[at]);
  if (b < 0x20 || b == 0x7F) return 0;
  if (b == 0xC2 && at + 1 < text.size() && static_cast<unsigned char>(text[at + 1]) < 0xA0) return 0;
  return utf8_sequence_length(text, at);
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
