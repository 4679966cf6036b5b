/*
 * Cuts a byte string into lines and turns code page 437 bytes into UTF-8 by table lookup. The two
 * steps share no state: cutting yields views into the caller's buffer, conversion a new string.
 */
#include "collect/line_text.h"

namespace dctool::collect {

namespace {

// Codes 128 to 255; below 128 the code page is ASCII.
constexpr const char* kUpperCp437[128] = {
    "Ç", "ü", "é", "â", "ä", "à", "å", "ç", "ê", "ë", "è", "ï", "î", "ì", "Ä", "Å",
    "É", "æ", "Æ", "ô", "ö", "ò", "û", "ù", "ÿ", "Ö", "Ü", "¢", "£", "¥", "₧", "ƒ",
    "á", "í", "ó", "ú", "ñ", "Ñ", "ª", "º", "¿", "⌐", "¬", "½", "¼", "¡", "«", "»",
    "░", "▒", "▓", "│", "┤", "╡", "╢", "╖", "╕", "╣", "║", "╗", "╝", "╜", "╛", "┐",
    "└", "┴", "┬", "├", "─", "┼", "╞", "╟", "╚", "╔", "╩", "╦", "╠", "═", "╬", "╧",
    "╨", "╤", "╥", "╙", "╘", "╒", "╓", "╫", "╪", "┘", "┌", "█", "▄", "▌", "▐", "▀",
    "α", "ß", "Γ", "π", "Σ", "σ", "µ", "τ", "Φ", "Θ", "Ω", "δ", "∞", "φ", "ε", "∩",
    "≡", "±", "≥", "≤", "⌠", "⌡", "÷", "≈", "°", "∙", "·", "√", "ⁿ", "²", "■", "\u00a0",
};

}  // namespace

// The views point into content, so its buffer must outlive them. "a\r\nb\n" gives a and b: a
// newline at the end opens no further line, while "\n\n" gives two empty ones.
std::vector<std::string_view> split_lines(std::string_view content) {
  std::vector<std::string_view> lines;
  while (!content.empty()) {
    const size_t end = content.find('\n');
    std::string_view line = content.substr(0, end);
    // Only one CR goes, the one right before the newline or the end.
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
    // Where char is signed, byte 0x82 would be negative and pass the test below as ASCII; as 130
    // it picks entry 2, é.
    const auto code = static_cast<unsigned char>(c);
    if (code < 128) out += c;
    else out += kUpperCp437[code - 128];
  }
  return out;
}

}  // namespace dctool::collect
