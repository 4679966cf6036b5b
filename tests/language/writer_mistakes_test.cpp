// The mistakes a new writer makes most often, each a line of the language
// guide's examples edited as a writer gets it wrong: the message names the
// line and points at the fix, and the line as the guide writes it assembles.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "language/assembler.h"

namespace {

// The mistaken line goes on line 5, between a table and the label it may jump to.
std::string program_with(const std::string& line) {
  // The four lines above the inserted one fix its number at 5 and define fields 1.1 to 1.3 for it
  // to use. The last line gives jumps a target and refers to itself, so done is a used label even
  // when the inserted line does not jump.
  return "        DATADEF\n"
         "        FIELD   ALPHA, FORMAT_PAD|FORMAT_LEFT, 13\n"
         "        FIELD   CONST, 0, \";\"\n"
         "        FIELD   NUMERIC, FORMAT_PAD, 5, 0 = \"0\"\n" +
         line + "\ndone:   GOTO done\n";
}

// Keeps the errors in the order they were reported, with position and text as a user reads them.
// An accepted program gives an empty list; warnings are left to the caller.
std::vector<std::string> errors_of(const std::string& source) {
  std::vector<std::string> errors;
  for (const language::Problem& problem : language::assemble(source).errors)
    errors.push_back(language::format_error("p.dcm", problem));
  return errors;
}

struct Mistake {
  const char* right;  // as the guide writes it
  const char* wrong;  // as a writer gets it wrong
  // The complete formatted line with file name, line and column, compared as a whole.
  const char* error;
};

// Columns count from 1. Eight spaces of indent put the command at 9, and a command padded to eight
// characters puts its first operand at 17, which is where BEEP's surplus 3 is reported. In the row
// with Article, the two numbers and their commas push the word to 23. The position marks the first
// token that does not fit: for PUTDATA 1, 3 that is the comma at 18, not the 3 after it. For next
// without its colon it is column 1, since the word is then read as a command.
const Mistake kMistakes[] = {
    {"        TEXT    0, 0, \"Article:\"", "        TEXT    0, 0, Article",
     "p.dcm:5:23: error: 'Article' is no key name: a text is written in quotes, \"Article\""},
    {"        SET     1.3 = \"5\"", "        SET     1.3 = 5",
     "p.dcm:5:23: error: expected a field reference or a string but found the number 5: a text is written in quotes, \"5\""},
    {"        LOAD    \"ART\", 1, \"2\"", "        LOAD    ART, 1, \"2\"",
     "p.dcm:5:17: error: expected a string but found 'ART': a text is written in quotes, \"ART\""},
    {"        BEEP", "        BEEP    3", "p.dcm:5:17: error: BEEP takes no operands, but the number 3 follows"},
    {"        PUTDATA 1", "        PUTDATA 1, 3",
     "p.dcm:5:18: error: PUTDATA takes 1 operand (PUTDATA table), but ',' follows"},
    {"        SET     1.3 + \"1\"", "        SET     1.3 = 1.3 + \"1\"",
     "p.dcm:5:27: error: SET takes one operator and one source (SET t.f operator source), but '+' follows: "
     "to combine two values write two lines, SET t.f = first and SET t.f + second"},
    {"        IF      RESULT == KEY_F4 GOTO done", "        IF      RESULT = KEY_F4 GOTO done",
     "p.dcm:5:24: error: expected '==' or '!=' but found '=': IF compares with '=='"},
    {"        IF      RESULT == KEY_F4 GOTO done", "        IF      RESULT == KEY_F4 done",
     "p.dcm:5:34: error: expected GOTO but found 'done': the form is IF [NOT] condition GOTO label"},
    {"        GOTO    done", "        GOTO    dnoe", "p.dcm:5:17: error: label 'dnoe' is never defined (did you mean done?)"},
    {"next:   GOTO    next", "next    GOTO    next",
     "p.dcm:5:1: error: unknown command 'next': a label is followed by ':' (next:)"},
    {"        TEXT    0, 1, \"x\"", "        TXET    0, 1, \"x\"",
     "p.dcm:5:9: error: unknown command 'TXET' (did you mean TEXT?)"},
    {"        INPUT   0, 1, KEYPAD|SCANNER, 1.1, [KEY_F4]", "        INPUT   0, 1, KEYPAD|SCANER, 1.1, [KEY_F4]",
     "p.dcm:5:30: error: unknown name 'SCANER' for an input mode (did you mean SCANNER?)"},
    {"        INPUT   0, 1, KEYPAD|SCANNER, 1.1, [KEY_F4]", "        INPUT   0, 1, KEYPAD|SCANNER, 1.1, KEY_F4",
     "p.dcm:5:44: error: expected '[' but found 'KEY_F4': a list is written in brackets, [KEY_F4, KEY_ENTER]"},
    {"        TEXT    0, 1, \"x\"", "        TEXT    0 1 \"x\"",
     "p.dcm:5:19: error: expected ',' but found the number 1: operands are separated by commas"},
    {"        FIND    \"4711\", \"ART\", 1.1", "        FIND    \"4711\", \"ART\", 1",
     "p.dcm:5:32: error: expected a field reference such as 1.2 but found the number 1: a field is written as table.field"},
};

TEST(WriterMistakes, EachNamesItsLineAndPointsAtTheFixThatAssembles) {
  for (const Mistake& mistake : kMistakes) {
    // Names the row in a failure, as the messages alone would not show which line was being
    // assembled.
    SCOPED_TRACE(mistake.wrong);
    // A list with one entry also demands that the mistake cause no follow-up errors, here or on
    // the lines around it.
    EXPECT_EQ(errors_of(program_with(mistake.wrong)), std::vector<std::string>{mistake.error});
    // Uses the same surrounding program as the wrong line, so the edited line is the only
    // difference between refusal and success.
    language::Assembly right = language::assemble(program_with(mistake.right));
    EXPECT_TRUE(right.errors.empty());
    // The corrected line has to pass without warnings too. Extending program_with with something
    // that draws a warning would therefore break all rows at once.
    EXPECT_TRUE(right.warnings.empty());
  }
}

}  // namespace
