// Source errors: each with its position, all of them in one run, and no bytes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "language/assembler.h"

namespace {

// Assembles the source and returns its errors as the text a user would read, under the file name
// p.dcm. An empty result means the source assembled without errors, which the tests below use to
// check that a value exactly at a limit is accepted. Warnings are left out, so a source may raise
// some and still pass.
std::vector<std::string> errors_of(const std::string& source) {
  language::Assembly assembly = language::assemble(source);
  std::vector<std::string> errors;
  for (const language::Problem& problem : assembly.errors) errors.push_back(language::format_error("p.dcm", problem));
  // Checked here so that each source with an error also proves that no partial program comes out.
  // EXPECT_TRUE does not stop the test, so the errors are still returned and compared.
  if (!errors.empty()) {
    EXPECT_TRUE(assembly.file.empty());
  }
  return errors;
}

// One whole source and the single error it must give. Lines and columns count from 1, and the two
// blanks that open most sources put the command at column 3.
struct ErrorCase {
  const char* source;
  const char* error;
};

// One character more than the 39 a text buffer holds, and exactly the 40 an initial value may
// have.
const std::string kForty(40, 'x');

// The column is that of the offending part, not of the command. In the first case TEXT starts at
// 3, its operands at 8, 11 and 14, and the error names 14, where the open string begins. An
// unknown escape is reported at its backslash, 16 in the second case, but a NUL in a text at the
// opening quote. Many cases lie just past a limit: table 11 of 10, field 21 of 20, value 256 of
// 255, 9 menu items of 8. A rule about a DATADEF as a whole, such as having no field, points at
// the DATADEF itself.
const ErrorCase kErrorCases[] = {
    {"  TEXT 0, 0, \"abc", "p.dcm:1:14: error: unterminated string"},
    {"  TEXT 0, 0, \"a\\qb\"", "p.dcm:1:16: error: unknown escape \\q"},
    {"  TEXT 0, 0, \"a\\x4\"", "p.dcm:1:16: error: \\x must be followed by two hexadecimal digits"},
    {"  TEXT 0, 0, \"a\\0b\"", "p.dcm:1:14: error: a text cannot hold a NUL byte: it would end there"},
    {"  PUTDATA 11", "p.dcm:1:11: error: table number 11 is outside 1 to 10"},
    {"  PUTDATA 0", "p.dcm:1:11: error: table number 0 is outside 1 to 10"},
    {"  TEXT 0, 0, 1.21", "p.dcm:1:14: error: field number 21 is outside 1 to 20"},
    {"  IF 11.1 == \"\" GOTO @0", "p.dcm:1:6: error: table number 11 is outside 1 to 10"},
    {"  INPUT 0, 0, KEYPAD, 1.1, [KEY_F4, 12]", "p.dcm:1:37: error: key number 12 is above 11"},
    {"  INPUT 0, 0, KEYPAD, 1.1, [0]", "p.dcm:1:29: error: key number 0 cannot be in a key list: it ends the list"},
    {"  TEXT 256, 0, \"\"", "p.dcm:1:8: error: value 256 is outside 0 to 255"},
    {"  TEXT 0, 0, \"a\", 16", "p.dcm:1:19: error: value 16 is outside 0 to 15"},
    {"  TEXT 0, 0, 5", "p.dcm:1:14: error: expected a string, a field reference, a key name or KIND(n) but found the number 5: a text is written in quotes, \"5\""},
    {"  TEXT 0, 0, KIND(0x10)", "p.dcm:1:14: error: KIND() takes a kind without an item: 0x30, 0x40, ... 0xF0"},
    {"  GOTO nowhere", "p.dcm:1:8: error: label 'nowhere' is never defined"},
    {"  FROB 1", "p.dcm:1:3: error: unknown command 'FROB'"},
    {"  INPUT 0, 0, KEYBOARD, 1.1", "p.dcm:1:15: error: unknown name 'KEYBOARD' for an input mode"},
    {"  IF RESULT = 1 GOTO @0", "p.dcm:1:13: error: expected '==' or '!=' but found '=': IF compares with '=='"},
    {"  IF RESULT > 1 GOTO @0", "p.dcm:1:13: error: expected '==' or '!=' but found '>'"},
    {"  IF 1.1 > \"5\" GOTO @0",
     "p.dcm:1:10: error: expected '==', '!=', '<' or '<=' but found '>': IF has no '>'; for a > b write b < a, or NOT a <= b"},
    {"  IF \"5\" >= 1.1 GOTO @0",
     "p.dcm:1:10: error: expected '==', '!=', '<' or '<=' but found '>=': IF has no '>='; for a >= b write b <= a, or NOT a < b"},
    {"  IF CODE(65) GOTO @0", "p.dcm:1:6: error: condition code 65 has a form of its own"},
    {"  IF DATA @0", "p.dcm:1:11: error: expected GOTO but found @0: the form is IF [NOT] condition GOTO label"},
    {"  SET 1.1 = SYSTEM(2)", "p.dcm:1:13: error: system value 2 has a name of its own"},
    {"  SET 1.1 OP('+') \"1\"", "p.dcm:1:11: error: write the operator '+' itself"},
    {"  SET 1.1 = \"\\x05abc\"", "p.dcm:1:13: error: a text value cannot begin with the byte 5: bytes 1 to 31 begin a field reference or a system value"},
    {"  SET 1.1 = \"\\x1F\"", "p.dcm:1:13: error: a text value cannot begin with the byte 31: bytes 1 to 31 begin a field reference or a system value"},
    {"  LOAD \"F\", 1, \"\\x1E\"", "p.dcm:1:16: error: a text value cannot begin with the byte 30: bytes 1 to 30 begin a field reference"},
    {"  BEEP 1", "p.dcm:1:8: error: BEEP takes no operands, but the number 1 follows"},
    {"  CLEAR\n  FIELD NUMERIC, 0, 1, 0", "p.dcm:2:3: error: FIELD must follow DATADEF or another FIELD"},
    {"  DATADEF\n  NOP", "p.dcm:1:3: error: DATADEF needs at least one field"},
    {"  DATADEF\n  FIELD ALPHA, 0, 1\n  FIELD '=', 0", "p.dcm:3:9: error: field type '=' would be read as the initial value of the field before it"},
    {"  DATADEF\n  FIELD ALPHA, 0, 1\n  FIELD 0, 0", "p.dcm:3:9: error: field type 0 ends the field list: only the first field can have it"},
    {"  DATADEF\n  FIELD ALPHA, 0, 40", "p.dcm:2:9: error: field of width 40 is wider than the 39 characters it is formatted in"},
    {"  DATADEF\n  FIELD NUMERIC, 0, -20, 18", "p.dcm:2:9: error: field of width 40 is wider than the 39 characters it is formatted in"},
    {"  DATADEF\n  FIELD CONST, 0, \"a\"\nx: FIELD CONST, 0, \"b\"", "p.dcm:3:4: error: a label cannot stand between the fields of a DATADEF"},
    {"  DATADEF\n  FIELD DATE, DATE_YMD|FORMAT_PAD", "p.dcm:2:24: error: unknown name 'FORMAT_PAD' for a date format"},
    {"  MENU 0, 0, 1, [\"a\", \"\"]", "p.dcm:1:23: error: a menu item cannot be empty: an empty text ends the list"},
    {"  MENU 0, 0, 1, [\"1\", \"2\", \"3\", \"4\", \"5\", \"6\", \"7\", \"8\", \"9\"]",
     "p.dcm:1:17: error: a menu of 9 items has more than the 8 it holds"},
    {"  FIND 12, \"F\", 1.1", "p.dcm:1:8: error: expected a field reference or a string but found the number 12: a text is written in quotes, \"12\""},
    {"  GOTO @70000", "p.dcm:1:8: error: jump target 70000 is outside 0 to 65535"},
    {"  DB 0x100", "p.dcm:1:6: error: value 256 is outside 0 to 255"},
    {"  DB 12abc", "p.dcm:1:6: error: malformed number"},
    {"  TEXT 0, 0, 'ab'", "p.dcm:1:14: error: unterminated character literal"},
    {"  TEXT 0, 0 # x", "p.dcm:1:13: error: unexpected character '#'"},
};

// The whole list is compared, so a case also fails when its mistake sets off a second error
// further along the line.
TEST(AssemblerErrors, EachErrorIsReportedAtItsPosition) {
  for (const ErrorCase& c : kErrorCases) {
    SCOPED_TRACE(c.source);
    EXPECT_EQ(errors_of(c.source), std::vector<std::string>{c.error});
  }
}

// Tests both sides of two different limits: a text for display or comparison may have 39
// characters, the initial value of a field 40.
TEST(AssemblerErrors, TextsLongerThanTheirBuffersAreRefused) {
  EXPECT_EQ(errors_of("  TEXT 0, 0, \"" + kForty + "\""),
            std::vector<std::string>{"p.dcm:1:14: error: text of 40 characters is longer than the 39 its buffer holds"});
  // Dropping one x leaves 39 characters, the longest text that is accepted.
  EXPECT_TRUE(errors_of("  TEXT 0, 0, \"" + kForty.substr(1) + "\"").empty());
  EXPECT_EQ(errors_of("  DATADEF\n  FIELD ALPHA, 0, 3 = \"" + kForty + "y\""),
            std::vector<std::string>{"p.dcm:2:23: error: initial value of 41 characters is longer than the 40 its buffer holds"});
  // The field is 3 wide, yet an initial value of 40 characters passes: this limit does not depend
  // on the width.
  EXPECT_TRUE(errors_of("  DATADEF\n  FIELD ALPHA, 0, 3 = \"" + kForty + "\"").empty());
  EXPECT_EQ(errors_of("  IF 1.1 == \"" + kForty + "\" GOTO @0"),
            std::vector<std::string>{"p.dcm:1:13: error: text of 40 characters is longer than the 39 its buffer holds"});
}

TEST(AssemblerErrors, RecordLengthAbove255IsRefused) {
  std::string source = "  DATADEF\n";
  // Six such fields would come to 2 + 6 * 39 = 236 and stay below 255, so the seventh is the one
  // that crosses the limit. The error still stands at the DATADEF.
  for (int i = 0; i < 7; ++i) source += "  FIELD ALPHA, 0, 39\n";  // 2 + 7 * 39 = 275
  EXPECT_EQ(errors_of(source), std::vector<std::string>{"p.dcm:1:3: error: record length 275 is more than 255"});
}

TEST(AssemblerErrors, MoreThanTwentyFieldsAreRefused) {
  std::string source = "  DATADEF\n";
  // Empty constants reach the limit on the number of fields without also raising the error for the
  // record length.
  for (int i = 0; i < 21; ++i) source += "  FIELD CONST, 0, \"\"\n";
  EXPECT_EQ(errors_of(source), std::vector<std::string>{"p.dcm:1:3: error: DATADEF of 21 fields has more than the 20 a table holds"});
}

TEST(AssemblerErrors, LabelDefinedTwiceNamesTheFirstDefinition) {
  EXPECT_EQ(errors_of("a: NOP\nb:\na: NOP"),
            std::vector<std::string>{"p.dcm:3:1: error: label 'a' is defined twice (first on line 1)"});
}

TEST(AssemblerErrors, EveryErrorOfTheFileIsReportedInOneRunInSourceOrder) {
  const char* source =
      "start:  TEXT 0, 0, \"unterminated\n"
      "        GOTO missing\n"
      "        PUTDATA 12\n"
      "        INPUT 0, 0, KEYPAD, 1.25, [99]\n"
      "        GOTO start\n";
  EXPECT_EQ(errors_of(source), (std::vector<std::string>{
                                   "p.dcm:1:20: error: unterminated string",
                                   "p.dcm:2:14: error: label 'missing' is never defined",
                                   "p.dcm:3:17: error: table number 12 is outside 1 to 10",
                                   "p.dcm:4:29: error: field number 25 is outside 1 to 20",
                                   "p.dcm:4:36: error: key number 99 is above 11",
                               }));
}

TEST(AssemblerErrors, LabelsOnALineInErrorAreStillDefined) {
  // Otherwise a jump to it would add a second, misleading error.
  EXPECT_EQ(errors_of("here: FROB\n  GOTO here"), std::vector<std::string>{"p.dcm:1:7: error: unknown command 'FROB'"});
}

// The FIELD lines still count as following a DATADEF, though that DATADEF was refused. Otherwise
// each of them would add the error that FIELD must follow DATADEF.
TEST(AssemblerErrors, FieldsAfterADatadefInErrorAreNotReportedAgain) {
  EXPECT_EQ(errors_of("  DATADEF 1\n  FIELD CONST, 0, \"\"\n  FIELD CONST, 0, \"\""),
            std::vector<std::string>{"p.dcm:1:11: error: DATADEF takes no operands, but the number 1 follows: its fields follow on FIELD lines"});
}

TEST(AssemblerErrors, ProgramMustFitTheLoaderWithItsTrailer) {
  std::string source;
  for (int i = 0; i < 511; ++i) source += "  DB 0, 0, 0, 0, 0, 0, 0, 0\n";  // 4088 bytes
  EXPECT_EQ(errors_of(source),
            std::vector<std::string>{"p.dcm:511:1: error: the program does not fit: with this line it needs 4098 bytes "
                                     "including the ten trailer bytes, more than the 4096 the loader reads"});
  // With NOTRAILER all 4096 bytes may belong to the program: 512 * 8 is exactly the limit.
  std::string exact = source + "  DB 0, 0, 0, 0, 0, 0, 0, 0\n  NOTRAILER\n";  // 4096 bytes
  language::Assembly fits = language::assemble(exact);
  EXPECT_TRUE(fits.errors.empty());
  EXPECT_EQ(fits.file.size(), 4096u);
  // With the trailer, 510 * 8 + 6 = 4086 bytes are the most that fit, as 4086 + 10 is 4096.
  std::string short_enough;
  for (int i = 0; i < 510; ++i) short_enough += "  DB 0, 0, 0, 0, 0, 0, 0, 0\n";
  EXPECT_EQ(language::assemble(short_enough + "  DB 0, 0, 0, 0, 0, 0\n").file.size(), 4096u);
}

}  // namespace
