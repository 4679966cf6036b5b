// Hover: what a command does and how it is written, what a field, table,
// label or constant stands for.
#include "lsp/command_meanings.h"
#include "lsp/descriptions.h"
#include "lsp/requests.h"

namespace lsp {

namespace {

// Gives the written form as a code block with the meaning below it. An unknown word gives an empty
// text, which hover_text uses to try another source and hover turns into no answer.
std::string command_text(std::string_view word) {
  const CommandMeaning* meaning = find_meaning(word);
  if (!meaning) return "";
  return "```dcm\n" + std::string(written_form(*meaning)) + "\n```\n" + meaning->meaning;
}

std::string hover_text(const SourceIndex& index, const Occurrence& occurrence) {
  int table = 0;
  int field = 0;
  switch (occurrence.kind) {
    case NameKind::Command: return command_text(occurrence.key);
    case NameKind::Keyword: {
      // A keyword may also be a command word; that meaning goes first, and the description of a
      // named value is the fallback.
      if (const std::string text = command_text(occurrence.key); !text.empty()) return text;
      return named_value_description(occurrence.key);
    }
    case NameKind::Label: return label_description(index, occurrence.key);
    case NameKind::Constant: return constant_description(index, occurrence.key);
    case NameKind::Table: {
      std::string text = table_description(index, std::atoi(occurrence.key.c_str()));
      // On the word DATADEF the table's definition wins over the command in SourceIndex::at, so
      // the command's own help is added here or it would not show.
      if (occurrence.definition) text += "\n\n" + command_text("DATADEF");
      return text;
    }
    case NameKind::Field:
      // split_field_key fills table and field from a key such as "2.3".
      if (!split_field_key(occurrence.key, table, field)) return "";
      return field_description(index, table, field);
  }
  return "";
}

}  // namespace

Json hover(const Document& document, const Json& params) {
  const Occurrence* occurrence = occurrence_at(document, params);
  if (!occurrence) return nullptr;
  const std::string text = hover_text(document.index, *occurrence);
  // A null result tells the client there is nothing to show, where an empty text could open an
  // empty box.
  if (text.empty()) return nullptr;
  return {{"contents", {{"kind", "markdown"}, {"value", text}}}, {"range", range_json(document.index, occurrence->place)}};
}

}  // namespace lsp
