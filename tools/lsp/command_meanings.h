#pragma once
// What each command and source word does, in one line, as the language guide
// says it: for hover and completion.
#include <span>
#include <string_view>

namespace lsp {

struct CommandMeaning {
  const char* word;
  const char* form;     // for words that are no command; commands take theirs from the language
  const char* meaning;
};

// nullptr for a word that is no command nor one of DB, FIELD, NOTRAILER, EQU.
const CommandMeaning* find_meaning(std::string_view word);
// The operand form a word is written with.
std::string_view written_form(const CommandMeaning& meaning);
std::span<const CommandMeaning> all_meanings();

}  // namespace lsp
