#include "collect/line_text.h"

#include "platform/display.h"

namespace collect {

namespace {
constexpr unsigned char kNoBreakSpace = 255;
}

std::vector<std::string_view> split_lines(std::string_view content) {
  std::vector<std::string_view> lines;
  while (!content.empty()) {
    const size_t end = content.find('\n');
    std::string_view line = content.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    content.remove_prefix(end + 1);
  }
  return lines;
}

std::string utf8_from_cp437(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    const auto code = static_cast<unsigned char>(c);
    // Below 128 the code page is ASCII; above, the glyphs the display shows,
    // but for 255, which it shows as a blank: a text kept for readers must
    // not make it the space 32 is.
    if (code < 128) out += c;
    else if (code == kNoBreakSpace) out += "\xC2\xA0";  // U+00A0
    else out += Display::code_page_text(code);
  }
  return out;
}

}  // namespace collect
