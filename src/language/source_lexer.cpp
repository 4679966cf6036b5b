/*
 * Splits one source line into tokens, each with its columns. The lexer skips blanks, and the first
 * character of a token decides which method reads it; each method starts at position_ and leaves
 * it behind what it has read. Malformed input is thrown as a LexError, which lex_line turns into a
 * Problem while keeping the tokens before it. With or without an error, the list ends with a
 * default Token as end mark.
 */
#include "language/source_lexer.h"

#include <algorithm>
#include <cctype>

namespace language {

namespace {

// The cast is needed because the character tests of the C library are undefined for negative
// values, which bytes from 0x80 up can have as char.
bool is_name_start(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool is_name_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }
bool is_digit(char c) { return std::isdigit(static_cast<unsigned char>(c)); }

// -1 also for the '\0' that at() gives beyond the line, which ends the digit loops.
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Knows the column alone; lex_line adds the line number.
struct LexError {
  int column;
  std::string message;
};

class Lexer {
 public:
  // The line is held as a view and must outlive the lexer; the tokens hold copies of their text.
  Lexer(std::string_view line) : line_(line) {}

  // Tokens read so far; after an error, those before it.
  std::vector<Token> tokens;

  void run() {
    while (true) {
      while (at() == ' ' || at() == '\t' || at() == '\r') ++position_;
      // A ';' inside a string does not get here, since string() reads up to the closing quote. A
      // NUL byte in the line ends it like its real end.
      if (at() == 0 || at() == ';') break;
      tokens.push_back(token());
      // One past the last character: a name of 4 letters at column 3 ends at 7.
      tokens.back().end_column = column();
    }
    Token end;
    end.column = static_cast<int>(position_) + 1;
    end.end_column = end.column;
    tokens.push_back(end);
  }

 private:
  char at(size_t ahead = 0) const {
    // Gives '\0' beyond the end, so callers can look ahead without testing the length.
    return position_ + ahead < line_.size() ? line_[position_ + ahead] : '\0';
  }
  int column() const { return static_cast<int>(position_) + 1; }

  Token token() {
    Token token;
    token.column = column();
    char c = at();
    if (is_name_start(c)) {
      size_t start = position_;
      while (is_name_char(at())) ++position_;
      token.kind = TokenKind::Name;
      token.text = std::string(line_.substr(start, position_ - start));
    } else if (is_digit(c)) {
      number_or_field(token);
    } else if (c == '@') {
      ++position_;
      if (!is_digit(at())) throw LexError{token.column, "'@' must be followed by a program offset"};
      token.kind = TokenKind::Address;
      token.value = number();
    } else if (c == '"') {
      string(token);
    } else if (c == '\'') {
      character(token);
    } else {
      symbol(token);
    }
    return token;
  }

  // Far above any operand; keeps a long run of digits from overflowing.
  static constexpr long kNumberCeiling = 0xFFFFFF;

  long number() {
    int start = column();
    long value = 0;
    bool hex = at() == '0' && (at(1) == 'x' || at(1) == 'X');
    if (hex) {
      position_ += 2;
      if (hex_value(at()) < 0) throw LexError{start, "hexadecimal number without digits"};
      // Capped at each step: at most 0xFFFFFF goes into the multiplication, so the result stays
      // below 2^28 and fits a 32-bit long.
      for (; hex_value(at()) >= 0; ++position_) value = std::min(value * 16 + hex_value(at()), kNumberCeiling);
    } else {
      for (; is_digit(at()); ++position_) value = std::min(value * 10 + (at() - '0'), kNumberCeiling);
    }
    // Refuses 12AB as a whole instead of splitting it into a number and a name.
    if (is_name_char(at())) throw LexError{start, "malformed number"};
    return value;
  }

  void number_or_field(Token& token) {
    bool hex = at() == '0' && (at(1) == 'x' || at(1) == 'X');
    token.kind = TokenKind::Number;
    token.value = number();
    // 3.5 becomes table 3, field 5. After a hexadecimal number, or without a digit behind it, the
    // point is left unread, and symbol() then refuses it.
    if (!hex && at() == '.' && is_digit(at(1))) {
      ++position_;
      token.kind = TokenKind::FieldRef;
      token.field = number();
    }
  }

  // One character of a string or character literal, escapes resolved.
  char literal_char(int start, const char* what) {
    char c = at();
    if (c == 0) throw LexError{start, std::string("unterminated ") + what};
    ++position_;
    if (c != '\\') return c;
    // position_ is already behind the backslash, so this points back at it. Errors in an escape
    // are reported there, unterminated literals at their opening quote.
    int escape_column = column() - 1;
    char e = at();
    // Moves on before the switch, so for \x the two digits are at(0) and at(1).
    ++position_;
    switch (e) {
      case '\\': return '\\';
      case '"': return '"';
      case '\'': return '\'';
      case 'n': return '\n';
      case 'r': return '\r';
      case 't': return '\t';
      case 'e': return '\x1B';
      case '0': return '\0';
      case 'x': {
        int high = hex_value(at()), low = hex_value(at(1));
        if (high < 0 || low < 0) throw LexError{escape_column, "\\x must be followed by two hexadecimal digits"};
        position_ += 2;
        return static_cast<char>(high * 16 + low);
      }
      case 0: throw LexError{start, std::string("unterminated ") + what};
      default: throw LexError{escape_column, std::string("unknown escape \\") + e};
    }
  }

  void string(Token& token) {
    int start = column();
    ++position_;
    token.kind = TokenKind::String;
    // An escaped quote is consumed by literal_char(), so this stops at a bare one.
    while (at() != '"') {
      if (at() == 0) throw LexError{start, "unterminated string"};
      token.text.push_back(literal_char(start, "string"));
    }
    ++position_;
  }

  void character(Token& token) {
    int start = column();
    ++position_;
    if (at() == '\'') throw LexError{start, "empty character literal"};
    token.kind = TokenKind::Number;
    // Through unsigned char, so '\xFF' gives 255 and not -1.
    token.value = static_cast<unsigned char>(literal_char(start, "character literal"));
    if (at() != '\'') throw LexError{start, "unterminated character literal"};
    ++position_;
  }

  void symbol(Token& token) {
    // '>' and '>=' are no operator of the language; read as symbols, they get
    // the parser's hint on the comparisons it has.
    static constexpr std::string_view kTwoCharacter[] = {"==", "!=", "<=", ">="};
    static constexpr std::string_view kOneCharacter = ",[]()|:=<>&+-*/";
    token.kind = TokenKind::Symbol;
    // Tried before the single characters, or "<=" would come out as '<' and '='. A lone '!' is in
    // neither list and is refused.
    for (std::string_view two : kTwoCharacter) {
      if (line_.substr(position_, 2) == two) {
        token.text = std::string(two);
        position_ += 2;
        return;
      }
    }
    if (kOneCharacter.find(at()) == std::string_view::npos) {
      // Printable characters are quoted in the message; others, such as control bytes, are given
      // by number.
      unsigned char c = static_cast<unsigned char>(at());
      throw LexError{column(), c >= 0x21 && c < 0x7F ? std::string("unexpected character '") + char(c) + "'"
                                                      : "unexpected byte " + std::to_string(c)};
    }
    token.text = std::string(1, at());
    ++position_;
  }

  std::string_view line_;
  size_t position_ = 0;
};

}  // namespace

LexedLine lex_line(std::string_view line, int line_number) {
  LexedLine result;
  Lexer lexer(line);
  try {
    lexer.run();
  } catch (const LexError& error) {
    result.error = Problem{{line_number, error.column}, error.message};
    Token end;
    // The end mark stands at the error, not at the end of the line, since nothing behind it was
    // read.
    end.column = error.column;
    lexer.tokens.push_back(end);
  }
  result.tokens = std::move(lexer.tokens);
  return result;
}

}  // namespace language
