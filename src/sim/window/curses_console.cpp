// The curses console: raw keys without echo, Esc without the usual wait for
// an escape sequence, Alt as Esc followed by the key, colours unless mono.
#define NCURSES_WIDECHAR 1
#if __has_include(<ncursesw/curses.h>)
#include <ncursesw/curses.h>
#else
#include <curses.h>
#endif
#include <langinfo.h>
#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <cstring>

#include "sim/window/console.h"

namespace {

// Long enough for the bytes of one escape sequence to arrive together, short
// enough that a lone Esc (the terminal's F4) answers at once.
constexpr int kEscapeDelayMs = 25;

// Pairs a curses key code with the host key name that the key map looks up.
struct CursesKey {
  int code;
  const char* name;
};
// Apart from "Resize", which reports a new window size, these names must be spelt as
// is_host_key_name takes them, or a key map file could not bind the key.
constexpr CursesKey kCursesKeys[] = {
    {KEY_UP, "Up"},        {KEY_DOWN, "Down"},   {KEY_LEFT, "Left"}, {KEY_RIGHT, "Right"},
    {KEY_PPAGE, "PgUp"},   {KEY_NPAGE, "PgDn"},  {KEY_HOME, "Home"}, {KEY_END, "End"},
    {KEY_IC, "Insert"},    {KEY_DC, "Delete"},   {KEY_ENTER, "Enter"},
    {KEY_BACKSPACE, "Backspace"}, {KEY_RESIZE, "Resize"},
};

struct CharacterKey {
  wint_t code;
  const char* name;
};
// character_name searches this table before it tries the Ctrl range, so codes 8, 9, 10 and 13
// become Backspace, Tab and Enter and not C-h, C-i, C-j and C-m.
constexpr CharacterKey kCharacterKeys[] = {
    {'\r', "Enter"}, {'\n', "Enter"}, {0x7F, "Backspace"}, {0x08, "Backspace"},
    {'\t', "Tab"},   {' ', "Space"},  {0x1B, "Esc"},
};

std::string function_key_name(int code) {
  for (int n = 1; n <= 12; ++n)
    if (code == KEY_F(n)) return "F" + std::to_string(n);
  // A key found in neither list gives "", which a caller of read_key cannot tell from a timeout.
  for (const CursesKey& k : kCursesKeys)
    if (code == k.code) return k.name;
  return "";
}

std::string character_name(wint_t code) {
  for (const CharacterKey& k : kCharacterKeys)
    if (code == k.code) return k.name;
  // Ctrl with a letter arrives as 1 to 26: code 17 gives 'a' + 16, so "C-q".
  if (code >= 1 && code <= 26) return std::string("C-") + static_cast<char>('a' + code - 1);
  if (code > 0x20 && code < 0x7F) return std::string(1, static_cast<char>(code));
  return "";
}

// Asks about the locale in force, so the answer changes with each successful setlocale.
bool locale_is_utf8() {
  const char* codeset = nl_langinfo(CODESET);
  return codeset != nullptr && (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
}

// Numbering starts at 1 because curses keeps pair 0 for the terminal's default colours.
enum Pair : short { kFramePair = 1, kDisplayPair, kAlertPair, kLabelPair };

// Owns the curses screen. The curses calls in here work on the current screen, so set_term must
// have chosen it before the console is used.
class CursesConsole : public Console {
 public:
  CursesConsole(SCREEN* screen, bool colours, bool ascii) : screen_(screen), colours_(colours), ascii_(ascii) {}
  // The terminal has to leave curses mode before its screen is freed, hence restore first.
  ~CursesConsole() override {
    restore();
    delscreen(screen_);
  }

  std::string read_key(int timeout_ms) override {
    // Set again on each call, because the Esc branch below leaves the timeout at 0.
    timeout(timeout_ms);
    wint_t code = 0;
    const int kind = get_wch(&code);
    if (kind == ERR) return "";
    // Key codes and character codes overlap in value, so the kind decides which table applies.
    if (kind == KEY_CODE_YES) return function_key_name(static_cast<int>(code));
    if (code != 0x1B) return character_name(code);
    // Alt sends Esc and the key together.
    timeout(0);
    wint_t next = 0;
    const int next_kind = get_wch(&next);
    // Esc with 'x' right behind it becomes "M-x"; a lone Esc finds nothing waiting and stays
    // "Esc".
    if (next_kind == OK && next > 0x20 && next < 0x7F) return std::string("M-") + static_cast<char>(next);
    if (next_kind != ERR) unget_wch(next);
    return "Esc";
  }

  int input_descriptor() const override { return STDIN_FILENO; }
  int width() const override { return COLS; }
  int height() const override { return LINES; }
  bool ascii() const override { return ascii_; }

  void draw(const Canvas& canvas) override {
    // erase blanks the curses buffer without forcing a full repaint, so refresh sends just what
    // differs from the screen.
    erase();
    // The canvas may have been laid out for another window size, so both sizes bound the loops.
    for (int row = 0; row < canvas.height && row < LINES; ++row)
      for (int column = 0; column < canvas.width && column < COLS; ++column) {
        const CanvasCell& cell = canvas.cells[row][column];
        attrset(attributes(cell.style));
        mvaddstr(row, column, cell.text.c_str());
      }
    attrset(A_NORMAL);
    // Writing cells moves the curses cursor, so it is placed after the last of them.
    if (canvas.cursor) {
      move(canvas.cursor->row, canvas.cursor->column);
      curs_set(1);
    } else {
      curs_set(0);
    }
    refresh();
  }

  void bell() override { beep(); }
  // curscr is the curses picture of the physical screen; the flag on it makes the next refresh
  // start from a cleared one.
  void invalidate() override { clearok(curscr, TRUE); }

  void restore() override {
    // The destructor calls this again after an explicit restore; the flag makes the second call do
    // nothing.
    if (ended_) return;
    ended_ = true;
    curs_set(1);
    endwin();
  }

 private:
  // Without colours, Highlight, Alert and LegendLabel still stand out by reverse or bold, while
  // Frame and Display look plain.
  attr_t attributes(CellStyle style) const {
    const auto pair = [this](Pair p) { return colours_ ? COLOR_PAIR(p) : A_NORMAL; };
    switch (style) {
      case CellStyle::Plain: return A_NORMAL;
      case CellStyle::Frame: return pair(kFramePair);
      case CellStyle::Display: return pair(kDisplayPair);
      case CellStyle::Highlight: return pair(kDisplayPair) | A_REVERSE;
      case CellStyle::Status: return A_NORMAL;
      case CellStyle::Alert: return pair(kAlertPair) | A_REVERSE | A_BOLD;
      case CellStyle::LegendLabel: return pair(kLabelPair) | A_BOLD;
      case CellStyle::LegendKeys: return A_NORMAL;
    }
    return A_NORMAL;
  }

  SCREEN* screen_;
  bool colours_;
  bool ascii_;
  bool ended_ = false;
};

void start_colours() {
  start_color();
  // Background -1 means the terminal's own, which curses accepts only once use_default_colors has
  // succeeded.
  const short background = use_default_colors() == OK ? -1 : COLOR_BLACK;
  init_pair(kFramePair, COLOR_CYAN, background);
  init_pair(kDisplayPair, COLOR_BLACK, COLOR_GREEN);
  init_pair(kAlertPair, COLOR_RED, background);
  init_pair(kLabelPair, COLOR_YELLOW, background);
}

}  // namespace

// The order counts: the locale is settled before newterm, as curses takes its character handling
// from it, and the key modes need the new screen to be current.
std::unique_ptr<Console> open_curses_console(bool mono, std::string& error) {
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    error = "the interactive terminal needs a terminal window; use --script FILE for a headless run";
    return nullptr;
  }
  std::setlocale(LC_CTYPE, "");
  // A failed setlocale leaves the locale as it was, so the second check below decides whether the
  // window is limited to ASCII.
  if (!locale_is_utf8()) std::setlocale(LC_CTYPE, "C.UTF-8");
  const bool ascii = !locale_is_utf8();
  SCREEN* screen = newterm(nullptr, stdout, stdin);
  if (screen == nullptr) {
    error = "curses cannot drive this terminal (TERM=" + std::string(getenv("TERM") ? getenv("TERM") : "") + ")";
    return nullptr;
  }
  set_term(screen);
  set_escdelay(kEscapeDelayMs);
  // Raw mode delivers Ctrl-C, Ctrl-Q and Ctrl-S as characters, which the default key map binds,
  // instead of letting the terminal driver act on them.
  raw();
  noecho();
  nonl();
  // Without keypad mode an arrow key would arrive as the separate bytes of its escape sequence,
  // not as one KEY_ code.
  keypad(stdscr, TRUE);
  curs_set(0);
  const bool colours = !mono && has_colors();
  if (colours) start_colours();
  return std::make_unique<CursesConsole>(screen, colours, ascii);
}
