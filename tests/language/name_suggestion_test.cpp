// "did you mean": the nearest known name, and none when nothing is near.
#include "language/name_suggestion.h"

#include <gtest/gtest.h>

namespace {

TEST(NameSuggestion, TheNearestCandidateWithinAFewMistakes) {
  const struct {
    const char* word;
    std::vector<std::string> candidates;
    const char* closest;
  } cases[] = {
      {"ABCDEF", {"ABCDEX", "ABCDXX"}, "ABCDEX"},
      {"ABCDEF", {"ABCDXX", "ABCDEX"}, "ABCDEX"},
      {"txet", {"TEXT", "NEXT"}, "TEXT"},
      {"SCANER", {"KEYPAD", "SCANNER"}, "SCANNER"},
      {"QQQQQQ", {"TEXT", "INPUT"}, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(language::closest_name(c.word, c.candidates), c.closest) << c.word;
}

}  // namespace
