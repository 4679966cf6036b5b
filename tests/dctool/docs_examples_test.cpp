// Every program example of the documentation (a code block marked dcm)
// assembles without an error or a warning, so the docs cannot go stale.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "language/assembler.h"
#include "language/warning_names.h"

namespace {

namespace fs = std::filesystem;

struct Example {
  std::string file;
  int line = 0;  // of the opening fence
  std::string source;
};

// Reads the file line by line with one piece of state, the example being filled. An unclosed block
// runs to the end of the file and is still returned; a file that cannot be opened gives no
// examples.
std::vector<Example> examples_in(const fs::path& path) {
  std::ifstream in(path);
  std::vector<Example> examples;
  std::string text;
  int number = 0;
  // Points into the vector, which is sound because push_back, which may move the elements, is
  // reached only while this is null.
  Example* open = nullptr;
  while (std::getline(in, text)) {
    ++number;
    if (open) {
      // Any line that starts with three backticks closes the block, while the opening line must be
      // exactly "```dcm"; a fence with further words on it is not taken as an example.
      if (text.rfind("```", 0) == 0) open = nullptr;
      else open->source += text + "\n";
    } else if (text == "```dcm") {
      examples.push_back({path.filename().string(), number, ""});
      open = &examples.back();
    }
  }
  return examples;
}

// Looks only at the .md files directly in the folder, not in subfolders. The iterator's order is
// unspecified, so callers must not depend on the order of the files.
std::vector<Example> all_examples() {
  std::vector<Example> examples;
  for (const auto& entry : fs::directory_iterator(DCTERM_DOCS_DIR)) {
    if (entry.path().extension() != ".md") continue;
    std::vector<Example> found = examples_in(entry.path());
    examples.insert(examples.end(), found.begin(), found.end());
  }
  return examples;
}

TEST(DocsExamples, EveryProgramExampleAssemblesCleanly) {
  std::vector<Example> examples = all_examples();
  // The language reference and the guide both carry examples.
  size_t reference = 0, guide = 0;
  for (const Example& example : examples) {
    // The comparison adds 1 or 0. The minimum counts checked below keep the test from passing on
    // an empty list, for instance after a file or the fence tag is renamed.
    reference += example.file == "macro-language.md";
    guide += example.file == "writing-programs.md";
  }
  EXPECT_GE(reference, 5u);
  EXPECT_GE(guide, 5u);
  for (const Example& example : examples) {
    // Adds the document and the line of its opening fence to each failure in this iteration; the
    // messages themselves only say "example".
    SCOPED_TRACE(example.file + ":" + std::to_string(example.line));
    language::Assembly assembly = language::assemble(example.source);
    for (const language::Problem& problem : assembly.errors) ADD_FAILURE() << language::format_error("example", problem);
    for (const language::Problem& problem : assembly.warnings)
      ADD_FAILURE() << language::format_warning("example", problem);
    EXPECT_FALSE(assembly.file.empty());
  }
}

}  // namespace

namespace {

// The listing shown in the reference, rebuilt from the source lines it lists.
TEST(DocsExamples, TheReferenceListingIsWhatTheAssemblerWrites) {
  std::ifstream in(std::string(DCTERM_DOCS_DIR) + "/macro-language.md");
  std::string text, shown, source;
  bool inside = false;
  // Zero-based columns of the listing's header: "line" starts at 37 and "source" at 43. The line
  // number is four wide, so its last digit stands at 37 + 3 = 40.
  constexpr size_t kLineNumberColumn = 37, kSourceColumn = 43;
  while (std::getline(in, text)) {
    if (!inside && text.rfind(" dec  hex  bytes", 0) == 0) inside = true;
    if (!inside) continue;
    if (text.rfind("```", 0) == 0) break;
    shown += text + "\n";
    // The length test comes first because it makes the index 40 valid. The header has the letter
    // "e" in that column, so it is not mistaken for a source line; the trailer's row is left out
    // by its text.
    bool numbered = text.size() > kSourceColumn && text.find("trailer") == std::string::npos &&
                    std::isdigit(static_cast<unsigned char>(text[kLineNumberColumn + 3]));
    // The current line is already part of shown, so the "symbols" heading and everything below it
    // add no source.
    if (numbered && shown.find("\nsymbols") == std::string::npos) source += text.substr(kSourceColumn) + "\n";
  }
  ASSERT_FALSE(source.empty());
  language::Assembly assembly = language::assemble(source);
  ASSERT_TRUE(assembly.errors.empty());
  // A round trip: the source cut out of the documented listing must give that listing again, down
  // to the spaces.
  EXPECT_EQ(language::format_listing(assembly, source), shown);
}

}  // namespace

namespace {

// The reference's table of warnings names each warning the assembler has, and no other.
TEST(DocsExamples, TheWarningsTableListsEveryWarningName) {
  std::ifstream in(std::string(DCTERM_DOCS_DIR) + "/macro-language.md");
  std::vector<std::string> listed;
  for (std::string line; std::getline(in, line);)
    if (line.rfind("| `", 0) == 0 && line.find("` | ") != std::string::npos) {
      // The name starts behind the three characters "| `" and runs to the next backtick: for "|
      // `a-b` | text" that is at 6, and 6 - 3 = 3 characters are taken.
      const std::string name = line.substr(3, line.find('`', 3) - 3);
      // Other tables of the document can have rows of the same shape, so unknown names are passed
      // over unless they look like a warning's name, with a hyphen and no space.
      if (language::is_warning_name(name)) listed.push_back(name);
      else if (name.find('-') != std::string::npos && name.find(' ') == std::string::npos) ADD_FAILURE() << name;
    }
  // Compares whole vectors, so the table must also keep the order of all_warning_names and list no
  // name twice.
  EXPECT_EQ(listed, language::all_warning_names());
}

}  // namespace
