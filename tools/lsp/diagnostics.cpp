// Errors and warnings of the assembler as diagnostics, each over the word it
// names, a warning with its name as its code where it has one.
#include <algorithm>

#include "language/source_lexer.h"
#include "lsp/requests.h"

namespace lsp {

namespace {

constexpr int kError = 1;
constexpr int kWarning = 2;

// The token that starts at the problem's column, or one character.
Place problem_place(const SourceIndex& index, const language::Problem& problem) {
  const int line = std::max(problem.where.line, 1);
  const int column = std::max(problem.where.column, 1);
  if (static_cast<size_t>(line) > index.lines.size()) return {line, 1, 1};
  const language::LexedLine lexed = language::lex_line(index.lines[line - 1], line);
  for (const language::Token& token : lexed.tokens)
    if (token.column == column && token.end_column > column) return {line, column, token.end_column};
  const int length = static_cast<int>(index.lines[line - 1].size());
  return {line, column, column <= length ? column + 1 : column};
}

// The message as dctool asm writes it, and the warning's name if it ends with one.
Json diagnostic(const SourceIndex& index, const language::Problem& problem, bool warning) {
  std::string text = warning ? language::format_warning("", problem) : language::format_error("", problem);
  const std::string marker = warning ? "warning: " : "error: ";
  text = text.substr(text.find(marker) + marker.size());
  Json result = {{"range", range_json(index, problem_place(index, problem))},
                 {"severity", warning ? kWarning : kError},
                 {"source", "dctool"}};
  auto [message, name] = split_warning_name(text);
  if (!name.empty()) result["code"] = name;
  result["message"] = message;
  return result;
}

}  // namespace

std::pair<std::string, std::string> split_warning_name(std::string text) {
  const size_t open = text.rfind(" [-W");
  if (open == std::string::npos || text.back() != ']' || text.find(' ', open + 1) != std::string::npos)
    return {std::move(text), ""};
  std::string name = text.substr(open + 2, text.size() - open - 3);
  text.erase(open);
  return {std::move(text), std::move(name)};
}

Json diagnostics(const Document& document) {
  Json list = Json::array();
  const SourceIndex& index = document.index;
  if (document.too_large) {
    list.push_back({{"range", range_json(index, {1, 1, 1})}, {"severity", kError}, {"source", "dctool"},
                    {"message", "the text is larger than " + std::to_string(DocumentStore::kMaxTextBytes) +
                                    " bytes and is not checked"}});
  }
  for (const language::Problem& problem : index.assembly.errors) list.push_back(diagnostic(index, problem, false));
  for (const language::Problem& problem : index.assembly.warnings) list.push_back(diagnostic(index, problem, true));
  return {{"uri", document.uri}, {"version", document.version}, {"diagnostics", std::move(list)}};
}

}  // namespace lsp
