#pragma once
// Splits one line of macro source into tokens.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "language/operand_checks.h"

namespace language {

enum class TokenKind {
  Name,       // command, constant, keyword or label
  Number,     // 12, 0x1F, and a character literal 'A'
  String,     // "text", its bytes with the escapes resolved
  FieldRef,   // 1.2: table, field
  Address,    // @1234: a jump target by offset
  Symbol,     // , [ ] ( ) | : = == != < <= & + - * /
  End,
};

struct Token {
  TokenKind kind = TokenKind::End;
  std::string text;  // a name as written, a string's bytes, a symbol
  long value = 0;    // Number, Address; the table of a FieldRef
  long field = 0;    // the field of a FieldRef
  int column = 0;    // from 1
  int end_column = 0;  // the column just past the token
};

struct LexedLine {
  std::vector<Token> tokens;  // always ends with an End token; after an error, those before it
  std::optional<Problem> error;
};

LexedLine lex_line(std::string_view line, int line_number);

}  // namespace language
