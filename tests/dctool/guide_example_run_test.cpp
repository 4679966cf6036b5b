// The worked example of the guide, run as the guide says: its last program
// with the article file and the key script shown there gives the screens
// shown there and the DATA line.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "language/assembler.h"

namespace {

namespace fs = std::filesystem;

// The code blocks of a Markdown file with the given fence tag, in order.
std::vector<std::string> blocks(const std::string& path, const std::string& tag) {
  // A file that cannot be opened gives an empty list, which the test turns into a failure of its
  // own.
  std::ifstream in(path);
  std::vector<std::string> found;
  std::string line;
  bool inside = false;
  while (std::getline(in, line)) {
    // The closing fence is tested before anything else inside a block, so it is never added to the
    // text.
    if (inside && line.rfind("```", 0) == 0) inside = false;
    else if (inside) found.back() += line + "\n";
    else if (line == "```" + tag) {
      inside = true;
      // The empty string is added at the opening fence, so found.back() is this block for the
      // lines that follow, and a block without lines still counts.
      found.emplace_back();
    }
  }
  return found;
}

std::string read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Continues behind each replacement, so inserted text is not searched again.
std::string replace_all(std::string text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

TEST(GuideExample, TheLastStepRunsAsTheGuideShows) {
  const std::string guide = std::string(DCTERM_DOCS_DIR) + "/writing-programs.md";
  std::vector<std::string> programs = blocks(guide, "dcm");
  std::vector<std::string> texts = blocks(guide, "text");
  ASSERT_FALSE(programs.empty());
  ASSERT_FALSE(texts.empty());
  std::string article_file, menu_screen, quantity_screen;
  // The blocks are recognized by their content, not their position. If several match, the last one
  // wins, which suits a guide whose later steps repeat earlier screens.
  for (const std::string& text : texts) {
    // The guide shows the line end as visible signs followed by the block's own newline. All three
    // characters become one "\r\n", so "abc␍␊" and its newline turn into "abc\r\n".
    if (text.find("␍␊") != std::string::npos) article_file = replace_all(text, "␍␊\n", "\r\n");
    if (text.rfind("|Goods receiving |", 0) == 0) menu_screen = text;
    if (text.rfind("|Article:", 0) == 0) quantity_screen = text;
  }
  // These checks come before the folder is made, so a guide without the expected blocks fails with
  // nothing to remove.
  ASSERT_FALSE(article_file.empty());
  ASSERT_FALSE(menu_screen.empty());
  ASSERT_FALSE(quantity_screen.empty());

  std::string pattern = (fs::temp_directory_path() / "guide_example_XXXXXX").string();
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  const fs::path directory = pattern;
  fs::create_directories(directory / "disk");
  language::Assembly assembly = language::assemble(programs.back());
  ASSERT_TRUE(assembly.errors.empty());
  // The command below names no program, so the terminal runs the file MACRO on its disk. The
  // temporary streams are closed at the end of each statement, before the command starts.
  std::ofstream(directory / "disk" / "MACRO", std::ios::binary)
      .write(reinterpret_cast<const char*>(assembly.file.data()), static_cast<std::streamsize>(assembly.file.size()));
  std::ofstream(directory / "disk" / "ART", std::ios::binary) << article_file;
  // By position, the last text block of the guide is the key script.
  std::ofstream(directory / "keys") << texts.back();

  // The fixed clock keeps the run independent of the time of day. Standard error goes to a file so
  // that a wrong status can be reported with its message.
  std::string command = std::string(DCTERM_BINARY) + " --disk " + (directory / "disk").string() + " --script " +
                        (directory / "keys").string() + " --screens " + (directory / "screens").string() +
                        " --clock 2026-12-24T14:05:09 2>" + (directory / "err").string();
  int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << read(directory / "err");
  std::string screens = read(directory / "screens");
  // Searched for rather than compared, since the file may hold other screens before and after the
  // one shown.
  EXPECT_NE(screens.find(menu_screen), std::string::npos) << screens;
  EXPECT_NE(screens.find(quantity_screen), std::string::npos) << screens;
  // The whole file must be this one record: the article number, a semicolon, the quantity
  // right-justified in five places and "\r\n".
  EXPECT_EQ(read(directory / "disk" / "DATA"), "4006381333931;    5\r\n");
  // The comparisons above are EXPECTs, so the folder is removed even when one of them fails.
  fs::remove_all(directory);
}

}  // namespace
