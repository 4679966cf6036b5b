// Formatting: labels at the start of the line, command words in upper case
// in the columns the disassembler writes, operands as written, comments kept
// where they stand. Offered only where the program's bytes stay the same:
// the source is assembled before and after.
#include <cctype>

#include "language/source_lexer.h"
#include "language/source_writer.h"
#include "lsp/requests.h"

namespace lsp {

namespace {

using language::Token;
using language::TokenKind;

std::string_view trim(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
  return text;
}

// The bound check lets callers ask about one token past the last.
bool is_colon(const std::vector<Token>& tokens, size_t at) {
  return at < tokens.size() && tokens[at].kind == TokenKind::Symbol && tokens[at].text == ":";
}

// The code of a line in the writer's columns, the line's labels before it.
std::string code_text(std::string_view line, const std::vector<Token>& tokens, size_t code_end) {
  std::string labels;
  size_t at = 0;
  // A label takes two tokens, the name and its colon. Several labels on a line are joined by
  // single spaces, whatever spacing they had.
  while (at + 1 < tokens.size() && tokens[at].kind == TokenKind::Name && is_colon(tokens, at + 1)) {
    labels += (labels.empty() ? "" : " ") + tokens[at].text + ":";
    at += 2;
  }
  if (at >= tokens.size() || tokens[at].kind == TokenKind::End) return labels;
  std::string word = upper_case(tokens[at].text);
  std::string name;
  // In an EQU line the defined name comes first and the command word second. Stepping at onto EQU
  // makes the operands below start after it. Reading tokens[at + 1] relies on the End token
  // closing the list.
  if (tokens[at + 1].kind == TokenKind::Name && upper_case(tokens[at + 1].text) == "EQU") {
    name = tokens[at].text;
    word = "EQU";
    ++at;
  }
  // Columns count from 1 and offsets from 0, hence the - 1. The operands are cut from the line as
  // one piece, so their inner spacing and case survive; with none before code_end the view is
  // empty.
  const size_t operands_start = static_cast<size_t>(tokens[at + 1].column - 1);
  const std::string_view operands =
      operands_start < code_end ? trim(line.substr(operands_start, code_end - operands_start)) : std::string_view();
  std::string text = language::source_line(word, operands);
  const std::string prefix = name.empty() ? labels : name;
  if (prefix.empty()) return text;
  // A short prefix overwrites the start of the text, so the command word keeps its column: "loop:"
  // replaces the first 5 characters. From 8 characters on, the prefix pushes the word right, one
  // space after it. Both rely on source_line leaving the first 8 columns blank.
  if (prefix.size() < 8) return text.replace(0, prefix.size(), prefix);
  return prefix + " " + text.substr(8);
}

std::string format_line(std::string_view line) {
  const bool carriage_return = !line.empty() && line.back() == '\r';
  if (carriage_return) line.remove_suffix(1);
  const language::LexedLine lexed = language::lex_line(line, 1);
  // A line the lexer cannot read comes back as it was, carriage return included.
  if (lexed.error) return std::string(line) + (carriage_return ? "\r" : "");
  const std::vector<Token>& tokens = lexed.tokens;
  // The last token is End, so the one before it closes the code. Its end column is exclusive and
  // counts from 1: a word ending at column 13 gives offset 12. A line with End alone has no code.
  const size_t code_end = tokens.size() > 1 ? static_cast<size_t>(tokens[tokens.size() - 2].end_column - 1) : 0;
  // Searching from the end of the code keeps a semicolon inside a token from being taken for the
  // start of a comment.
  const size_t comment = line.find(';', code_end);
  std::string text = tokens.size() > 1 ? code_text(line, tokens, code_end) : "";
  if (comment != std::string_view::npos) {
    const std::string_view remark = trim(line.substr(comment));
    // A line with nothing but a comment keeps its indentation. After code, the comment returns to
    // its old offset if there is room: with the comment at 30, code of 20 characters is padded to
    // 30, while code of 34 gets one space and the comment follows.
    if (tokens.size() == 1) text = std::string(line.substr(0, comment));
    else if (text.size() < comment) text.resize(comment, ' ');
    else text += " ";
    text += remark;
  }
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.pop_back();
  return text + (carriage_return ? "\r" : "");
}

}  // namespace

Json formatting(const Document& document, const Json&) {
  const SourceIndex& index = document.index;
  if (!index.assembly.errors.empty())
    throw RequestError(error_code::kRequestFailed, "the source has errors: formatting waits until it assembles");
  std::vector<std::string> formatted;
  std::string text;
  for (const std::string& line : index.lines) {
    formatted.push_back(format_line(line));
    text += formatted.back() + "\n";
  }
  const language::Assembly after = language::assemble(text);
  // Compares the assembled bytes, so a rewritten line that still assembles but means something
  // else is refused as well.
  if (!after.errors.empty() || after.file != index.assembly.file)
    throw RequestError(error_code::kRequestFailed, "formatting would change the program's bytes: left as it is");
  Json edits = Json::array();
  for (size_t i = 0; i < formatted.size(); ++i) {
    // Sending edits for changed lines alone leaves the rest of the client's text untouched.
    if (formatted[i] == index.lines[i]) continue;
    // A carriage return belongs to the line's end for the client; it stays.
    std::string_view old_text = index.lines[i];
    std::string_view new_text = formatted[i];
    // format_line puts the carriage return back, so both texts end with it and both can drop it.
    if (!old_text.empty() && old_text.back() == '\r') {
      old_text.remove_suffix(1);
      new_text.remove_suffix(1);
    }
    const int line = static_cast<int>(i) + 1;
    const Place whole{line, 1, static_cast<int>(old_text.size()) + 1};
    edits.push_back({{"range", range_json(index, whole)}, {"newText", std::string(new_text)}});
  }
  return edits;
}

}  // namespace lsp
