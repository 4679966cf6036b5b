// Completion: command words with their operand forms where a command goes;
// labels, EQU names, defined fields and the language's constants in operands.
#include <set>

#include "language/constant_names.h"
#include "language/source_lexer.h"
#include "lsp/command_meanings.h"
#include "lsp/descriptions.h"
#include "lsp/requests.h"

namespace lsp {

namespace {

// The protocol's CompletionItemKind values.
constexpr int kKeywordItem = 14;
// Shared by EQU names and the language's own named values.
constexpr int kConstantItem = 21;
constexpr int kFieldItem = 5;
constexpr int kReferenceItem = 18;

// An empty documentation is left out of the item instead of being sent as an empty string.
Json item(const std::string& label, int kind, const std::string& detail, const std::string& documentation = "") {
  Json entry = {{"label", label}, {"kind", kind}, {"detail", detail}};
  if (!documentation.empty()) entry["documentation"] = documentation;
  return entry;
}

// Whether the text before the cursor is labels and at most a part of a word.
bool at_command_word(std::string_view before) {
  // Only columns matter here, so any line number would do for the lexer.
  const language::LexedLine lexed = language::lex_line(before, 1);
  const std::vector<language::Token>& tokens = lexed.tokens;
  size_t at = 0;
  // Each round skips a name and its colon: in "LOOP: GO" at moves from 0 to 2 and leaves one
  // token, GO.
  while (at + 1 < tokens.size() && tokens[at].kind == language::TokenKind::Name &&
         tokens[at + 1].kind == language::TokenKind::Symbol && tokens[at + 1].text == ":")
    at += 2;
  const size_t left = tokens.size() - 1 - at;  // without the End token
  // Nothing but labels so far, so a command may start here, unless the lexer stopped at an error
  // such as text it could not read.
  if (left == 0) return !lexed.error;
  // The word must touch the cursor. After "GOT" the end column is 4, which is 3 + 1, so commands
  // are offered; after "GOTO " it is 5 but 6 is needed, so operands are.
  return left == 1 && tokens[at].kind == language::TokenKind::Name &&
         static_cast<size_t>(tokens[at].end_column) == before.size() + 1;
}

// EQU is left out because its line begins with the name being defined, not with the word itself.
void command_items(Json& items) {
  for (const CommandMeaning& meaning : all_meanings())
    if (std::string_view(meaning.word) != "EQU")
      items.push_back(item(meaning.word, kKeywordItem, std::string(written_form(meaning)), meaning.meaning));
}

void operand_items(const SourceIndex& index, Json& items) {
  // Occurrences include uses as well as definitions; taking only definitions keeps a label that is
  // used in ten places from being listed ten times.
  for (const Occurrence& occurrence : index.occurrences) {
    if (!occurrence.definition) continue;
    if (occurrence.kind == NameKind::Label)
      items.push_back(item(occurrence.key, kReferenceItem, label_description(index, occurrence.key)));
    if (occurrence.kind == NameKind::Constant)
      items.push_back(item(occurrence.key, kConstantItem, constant_description(index, occurrence.key)));
  }
  for (const TableInfo& table : index.tables)
    for (const FieldInfo& field : table.fields)
      items.push_back(item(field_key(field.table, field.field), kFieldItem,
                           field_description(index, field.table, field.field)));
  // A name can be in several sets. It is offered once, and its description gives the value in each
  // set.
  std::set<std::string> seen;
  for (language::NameSet set : all_name_sets())
    for (const language::NamedValue& named : language::named_values(set))
      if (seen.insert(named.name).second)
        items.push_back(item(named.name, kConstantItem, named_value_description(named.name)));
}

}  // namespace

Json completion(const Document& document, const Json& params) {
  const Json* position = member(params, "position");
  if (!position) throw RequestError(error_code::kInvalidParams, "no position");
  const SourceIndex& index = document.index;
  const SourcePoint point = source_point(index, *position);
  std::string_view line = point.line >= 1 && static_cast<size_t>(point.line) <= index.lines.size()
                              ? std::string_view(index.lines[point.line - 1])
                              : std::string_view();
  // Columns count from 1, so column - 1 characters precede the cursor; the minimum keeps a cursor
  // beyond the line's end from reaching outside the text.
  const std::string_view before = line.substr(0, std::min(line.size(), static_cast<size_t>(point.column - 1)));
  Json items = Json::array();
  if (at_command_word(before)) command_items(items);
  else operand_items(index, items);
  // The list is not narrowed by the part of the word already typed; as it is complete, the client
  // can filter it while typing goes on.
  return {{"isIncomplete", false}, {"items", std::move(items)}};
}

}  // namespace lsp
