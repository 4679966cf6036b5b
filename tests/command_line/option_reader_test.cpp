// The option reader on the forms a command line takes, and its help rows.
#include "command_line/option_reader.h"

#include <gtest/gtest.h>

namespace {

using command_line::OptionRow;

enum Id { kDisk, kMono, kOutput, kQuiet };
constexpr OptionRow kTable[] = {
    {kDisk, "disk", 0, "DIR", "the disk"},
    {kMono, "mono", 0, nullptr, "no colours"},
    {0, nullptr, 0, nullptr, "Output:"},
    {kOutput, "output", 'o', "FILE", "where to write\nsecond line"},
    {kQuiet, "quiet", 'q', nullptr, "say less"},
};

// "id=value" per option, then "| operands", or the error.
std::string read(const std::vector<std::string>& arguments) {
  std::string error;
  const auto line = command_line::read_command_line(kTable, arguments, error);
  if (!line) return "error: " + error;
  std::string text;
  for (const auto& given : line->options) text += std::to_string(given.option->id) + "=" + given.value + " ";
  text += "|";
  for (const std::string& operand : line->operands) text += " " + operand;
  return text;
}

TEST(OptionReader, ReadsEveryFormAndRefusesMistakesWithOneLine) {
  const struct {
    std::vector<std::string> arguments;
    std::string read;
  } cases[] = {
      {{"--disk", "d", "--mono"}, "0=d 1= |"},
      {{"--disk=d=e"}, "0=d=e |"},
      {{"-o", "-", "-"}, "2=- | -"},
      {{"-oFILE", "-qo", "x"}, "2=FILE 3= 2=x |"},
      {{"a", "--mono", "b"}, "1= | a b"},
      {{"--mono", "--", "--disk", "-q"}, "1= | --disk -q"},
      {{"--disk", "--mono"}, "0=--mono |"},  // a value is taken as given
      {{"--dsik", "d"}, "error: unknown option '--dsik' (did you mean --disk?)"},
      {{"--dis=d"}, "error: unknown option '--dis' (did you mean --disk?)"},  // no abbreviations
      {{"--frobnicate"}, "error: unknown option '--frobnicate'"},
      {{"-x"}, "error: unknown option '-x'"},
      {{"--disk"}, "error: --disk needs a value"},
      {{"-o"}, "error: -o needs a value"},
      {{"--disk="}, "error: --disk needs a value"},
      {{"--disk", ""}, "error: --disk needs a value"},
      {{"--mono=yes"}, "error: --mono takes no value"},
  };
  for (const auto& c : cases) EXPECT_EQ(read(c.arguments), c.read) << c.arguments.front();
}

TEST(OptionReader, ReadsAgainFromTheStart) {
  EXPECT_EQ(read({"-q", "a"}), "3= | a");
  EXPECT_EQ(read({"-q", "a"}), "3= | a");
}

TEST(OptionReader, HelpRowsComeFromTheTable) {
  EXPECT_EQ(command_line::option_help(kTable),
            "      --disk DIR     the disk\n"
            "      --mono         no colours\n"
            "\n"
            "Output:\n"
            "  -o, --output FILE  where to write\n"
            "                     second line\n"
            "  -q, --quiet        say less\n");
  // Longer help is filled into lines of 79 columns at most.
  constexpr OptionRow kLong[] = {{0, "wide-option-name", 'w', "VALUE", "word word word word word word word word word "
                                                                        "word word word word word"}};
  EXPECT_EQ(command_line::option_help(kLong),
            "  -w, --wide-option-name VALUE\n"
            "                            word word word word word word word word word word\n"
            "                            word word word word\n");
}

TEST(OptionReader, AMistakeEndsWithTheUsageLineAndWhereTheHelpIs) {
  EXPECT_EQ(command_line::mistake_text("dctool asm", "dctool asm SOURCE", "no source file"),
            "dctool asm: no source file\nusage: dctool asm SOURCE\ntry 'dctool asm --help'\n");
}

}  // namespace
