/*
 * Keeps the grid of cells that stands for the terminal's screen and updates it from output bytes.
 * In write, control characters move the cursor or count bells, a possible highlight sequence
 * collects in escape_, and the rest goes through put, which fills a cell and may scroll through
 * line_feed. Cells hold codes, not text; the text is made on reading, from a defined glyph or else
 * the code page table. put and line_feed do not mark their changes, so their public callers must
 * do it first.
 */
#include "platform/display.h"

#include <cstring>

namespace {

// Code page 437 for the codes the display shows as graphics.
constexpr const char* kCp437[256] = {
    " ", "☺", "☻", "♥", "♦", "♣", "♠", "•", "◘", "○", "◙", "♂", "♀", "♪", "♫", "☼",
    "►", "◄", "↕", "‼", "¶", "§", "▬", "↨", "↑", "↓", "→", "←", "∟", "↔", "▲", "▼",
    " ", "!", "\"", "#", "$", "%", "&", "'", "(", ")", "*", "+", ",", "-", ".", "/",
    "0", "1", "2", "3", "4", "5", "6", "7", "8", "9", ":", ";", "<", "=", ">", "?",
    "@", "A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M", "N", "O",
    "P", "Q", "R", "S", "T", "U", "V", "W", "X", "Y", "Z", "[", "\\", "]", "^", "_",
    "`", "a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m", "n", "o",
    "p", "q", "r", "s", "t", "u", "v", "w", "x", "y", "z", "{", "|", "}", "~", "⌂",
    "Ç", "ü", "é", "â", "ä", "à", "å", "ç", "ê", "ë", "è", "ï", "î", "ì", "Ä", "Å",
    "É", "æ", "Æ", "ô", "ö", "ò", "û", "ù", "ÿ", "Ö", "Ü", "¢", "£", "¥", "₧", "ƒ",
    "á", "í", "ó", "ú", "ñ", "Ñ", "ª", "º", "¿", "⌐", "¬", "½", "¼", "¡", "«", "»",
    "░", "▒", "▓", "│", "┤", "╡", "╢", "╖", "╕", "╣", "║", "╗", "╝", "╜", "╛", "┐",
    "└", "┴", "┬", "├", "─", "┼", "╞", "╟", "╚", "╔", "╩", "╦", "╠", "═", "╬", "╧",
    "╨", "╤", "╥", "╙", "╘", "╒", "╓", "╫", "╪", "┘", "┌", "█", "▄", "▌", "▐", "▀",
    "α", "ß", "Γ", "π", "Σ", "σ", "µ", "τ", "Φ", "Θ", "Ω", "δ", "∞", "φ", "ε", "∩",
    "≡", "±", "≥", "≤", "⌠", "⌡", "÷", "≈", "°", "∙", "·", "√", "ⁿ", "²", "■", " ",
};

// The arrows the runtime defines at start-up, recognised by their bitmaps.
struct KnownGlyph {
  uint8_t bitmap[7];
  const char* text;
};
constexpr KnownGlyph kKnownGlyphs[] = {
    {{0x08, 0x1C, 0x2A, 0x08, 0x08, 0x00, 0x00}, "↑"},
    {{0x08, 0x08, 0x2A, 0x1C, 0x08, 0x00, 0x00}, "↓"},
    {{0x10, 0x20, 0x7F, 0x20, 0x10, 0x00, 0x00}, "→"},
    {{0x04, 0x02, 0x7F, 0x02, 0x04, 0x00, 0x00}, "←"},
    {{0x10, 0x38, 0x54, 0x10, 0x1E, 0x00, 0x00}, "↵"},
};
// Stands for any bitmap not in the table, so a code once defined never falls back to the code
// page.
constexpr const char* kUnknownGlyph = "◊";

constexpr char kHighlightOn[4] = {0x1B, '7', 'r', '['};
constexpr char kHighlightOff[4] = {0x1B, '0', 'r', '['};

}  // namespace

// Highlighting, a half-read escape, the cursor's visibility and the defined glyphs outlast a
// clear.
void Display::clear() {
  mark_cells();
  for (auto& row : cells_) row.fill(Cell{});
  column_ = 0;
  row_ = 0;
}

void Display::set_cursor(int column, int row) {
  mark_cells();
  column_ = column < 0 ? 0 : (column >= kColumns ? kColumns - 1 : column);
  row_ = row < 0 ? 0 : (row >= kRows ? kRows - 1 : row);
}

void Display::line_feed() {
  if (row_ < kRows - 1) {
    ++row_;
    return;
  }
  // On the last row the contents move up and the cursor stays. The column is not touched here: LF
  // alone keeps it.
  for (int r = 0; r + 1 < kRows; ++r) cells_[r] = cells_[r + 1];
  cells_[kRows - 1].fill(Cell{});
}

void Display::put(uint8_t code) {
  cells_[row_][column_] = Cell{code, highlight_};
  // Wraps as soon as column 15 is filled, so a character put there in the last row scrolls at
  // once.
  if (++column_ == kColumns) {
    column_ = 0;
    line_feed();
  }
}

void Display::flush_escape() {
  // Shows the failed sequence as characters, including the byte that broke it: ESC 7 x fills three
  // cells.
  for (int i = 0; i < escape_length_; ++i) put(static_cast<uint8_t>(escape_[i]));
  escape_length_ = 0;
}

int Display::write(const char* bytes, size_t count) {
  mark_cells();
  int bells = 0;
  for (size_t i = 0; i < count; ++i) {
    const char c = bytes[i];
    if (escape_length_ > 0 || c == 0x1B) {
      escape_[escape_length_++] = c;
      // Compares only the bytes collected so far, so the beginning of either sequence stays
      // pending, even into the next call of write. A mismatch flushes and a fourth matching byte
      // completes, so escape_ cannot overflow.
      const bool on = std::memcmp(escape_, kHighlightOn, escape_length_) == 0;
      const bool off = std::memcmp(escape_, kHighlightOff, escape_length_) == 0;
      if (!on && !off) {
        flush_escape();
      } else if (escape_length_ == 4) {
        highlight_ = on;
        escape_length_ = 0;
      }
      continue;
    }
    switch (c) {
      case '\r': column_ = 0; break;
      case '\n': line_feed(); break;
      case '\b': if (column_ > 0) --column_; break;
      case '\a': ++bells; break;
      default: put(static_cast<uint8_t>(c));
    }
  }
  return bells;
}

void Display::define_glyph(uint8_t code, const uint8_t bitmap[7]) {
  // The glyph table lies outside what mark_cells marks, so the changed entry is marked by itself.
  mark_change(&defined_glyphs_[code], sizeof defined_glyphs_[code]);
  defined_glyphs_[code] = kUnknownGlyph;
  for (const auto& known : kKnownGlyphs) {
    if (std::memcmp(known.bitmap, bitmap, 7) == 0) defined_glyphs_[code] = known.text;
  }
}

const char* Display::code_page_text(uint8_t code) { return kCp437[code]; }

// row must be 0 to 7. The result shows 16 characters but can be longer in bytes, as many glyphs
// take two or three in UTF-8.
std::string Display::row_text(int row) const {
  std::string text;
  for (const Cell& c : cells_[row]) text += glyph_text(c.code);
  return text;
}
