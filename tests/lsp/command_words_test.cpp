// Every command of the command table is known where editors show commands:
// the server's meanings (hover, completion) and the Vim syntax file.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>

#include "core/opcodes.h"
#include "lsp/command_meanings.h"

namespace {

// Collects the words of the lines that begin with "syntax keyword dcmCommand". There may be
// several such lines; the set joins them and drops repeats.
std::set<std::string> vim_commands() {
  // The path starts from a directory that the build passes in as a macro. A file that cannot be
  // opened gives no lines and so an empty set, which the test reports before it compares anything.
  std::ifstream file(std::string(DCTERM_DOCS_DIR) + "/../editors/vim/syntax/dcm.vim");
  std::set<std::string> words;
  std::string line;
  while (std::getline(file, line)) {
    std::istringstream fields(line);
    std::string syntax, keyword, group, word;
    fields >> syntax >> keyword >> group;
    if (syntax != "syntax" || keyword != "keyword" || group != "dcmCommand") continue;
    while (fields >> word) words.insert(word);
  }
  return words;
}

TEST(EditorCommandWords, EveryCommandHasAMeaningAFormAndItsVimKeyword) {
  const std::set<std::string> vim = vim_commands();
  ASSERT_FALSE(vim.empty()) << "no dcmCommand keywords read";
  for (const auto& layout : command_layout::kCommandLayouts) {
    const lsp::CommandMeaning* meaning = lsp::find_meaning(layout.name);
    // Stops here on a missing entry, because the next check dereferences the pointer.
    ASSERT_NE(meaning, nullptr) << layout.name;
    EXPECT_EQ(lsp::written_form(*meaning).substr(0, std::string_view(layout.name).size()), layout.name);
    EXPECT_TRUE(vim.count(layout.name)) << layout.name << " is missing from editors/vim/syntax/dcm.vim";
  }
  // The loop has shown that the table's names are all in the set, so an equal count leaves no room
  // for extra words.
  EXPECT_EQ(vim.size(), std::size(command_layout::kCommandLayouts)) << "a Vim command keyword the table lacks";
}

}  // namespace
