#include "lsp/frame_reader.h"

#include <cctype>
#include <cstdint>
#include <string_view>
#include <vector>

namespace lsp {

namespace {

constexpr std::string_view kLengthName = "content-length";

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

bool same_name(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != b[i]) return false;
  return true;
}

Frame failure(std::string why) { return Frame{false, "", std::move(why)}; }

}  // namespace

std::optional<size_t> parse_length(std::string_view digits, size_t limit) {
  if (digits.empty()) return std::nullopt;
  size_t value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    const size_t digit = static_cast<size_t>(c - '0');
    if (value > (limit - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

// The header lines up to the empty line, or nothing at the end of the input.
// An overlong block is read on to its end and reported in error.
std::optional<std::string> FrameReader::header_block(std::string& error) {
  std::string block;
  uint32_t last_four = 0;  // the last four bytes read, to find the empty line beyond the limit
  for (;;) {
    const int c = input_.sbumpc();
    if (c == std::char_traits<char>::eof()) return std::nullopt;
    last_four = (last_four << 8) | static_cast<uint8_t>(c);
    if (block.size() < kMaxHeaderBytes) block.push_back(static_cast<char>(c));
    else error = "a header longer than " + std::to_string(kMaxHeaderBytes) + " bytes";
    if (last_four == 0x0D0A0D0A) return block;
    // An empty line before any header is a stray line ending, not a frame.
    if (block == "\r\n") {
      block.clear();
      last_four = 0;
    }
  }
}

void FrameReader::skip(size_t count) {
  char scrap[4096];
  while (count > 0) {
    const std::streamsize n = input_.sgetn(scrap, static_cast<std::streamsize>(std::min(count, sizeof scrap)));
    if (n <= 0) return;
    count -= static_cast<size_t>(n);
  }
}

std::optional<Frame> FrameReader::next() {
  std::string error;
  std::optional<std::string> block = header_block(error);
  if (!block) return std::nullopt;
  if (!error.empty()) return failure(error);
  std::optional<size_t> length;
  bool seen = false;
  std::string_view rest = *block;
  while (!rest.empty()) {
    const size_t stop = rest.find("\r\n");
    const std::string_view line = rest.substr(0, stop);
    rest.remove_prefix(stop == std::string_view::npos ? rest.size() : stop + 2);
    const size_t colon = line.find(':');
    if (colon == std::string_view::npos) continue;
    if (!same_name(trimmed(line.substr(0, colon)), kLengthName)) continue;
    seen = true;
    // Past the limit the exact size does not matter; a number too big for any limit is no size.
    const std::string_view digits = trimmed(line.substr(colon + 1));
    length = parse_length(digits, SIZE_MAX);
    if (length && *length > kMaxBodyBytes) {
      skip(*length);
      return failure("a body of " + std::string(digits) + " bytes, more than " + std::to_string(kMaxBodyBytes));
    }
  }
  if (!seen) return failure("a header without Content-Length");
  if (!length) return failure("a Content-Length that is not a number");
  std::string body(*length, '\0');
  const std::streamsize got = input_.sgetn(body.data(), static_cast<std::streamsize>(*length));
  if (got != static_cast<std::streamsize>(*length)) return std::nullopt;
  return Frame{true, std::move(body), ""};
}

}  // namespace lsp
