// Warnings: what a program that assembles will do at run time that its source
// does not show. The program is still produced.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dctool/assembler.h"

namespace {

// Returns the formatted warnings of a source that must assemble. An error fails the test with its
// own text, so a typing mistake in a test source does not pass for a missing warning. The output
// must have bytes, since warnings never hold the program back.
std::vector<std::string> warnings_of(const std::string& source) {
  dctool::Assembly assembly = dctool::assemble(source);
  for (const dctool::Problem& problem : assembly.errors) ADD_FAILURE() << dctool::format_error("p.dcm", problem);
  EXPECT_FALSE(assembly.file.empty());
  std::vector<std::string> warnings;
  for (const dctool::Problem& problem : assembly.warnings) warnings.push_back(dctool::format_warning("p.dcm", problem));
  return warnings;
}

// Table 1 of one alphanumeric field of width 13, table 2 of two fields.
const std::string kTables =
    "  DATADEF\n"
    "  FIELD ALPHA, FORMAT_PAD, 13\n"
    "  DATADEF\n"
    "  FIELD NUMERIC, 0, 5, 0\n"
    "  FIELD CONST, 0, \";\"\n";

// One command placed behind the table definitions, and the only warning it may cause.
struct WarningCase {
  const char* line;      // line 6, after kTables
  const char* warning;   // empty: none
};

// Positions follow the runtime's counting: a column of 16 or more moves on to the next rows, and
// rows start again after 7. So column 20, row 9 becomes column 4, row 10, and then row 2. For the
// last cell the width counts: a key label of 3 characters from column 13 fills 13 to 15 and
// scrolls, while from column 12 it ends at 14. Pairs of cases with and without a warning mark such
// borders. INPUT at column 16, row 6 starts on row 7 and so meets the editor's hints.
const WarningCase kWarningCases[] = {
    {"  INPUT 0, 1, KEYPAD, 1.7",
     "p.dcm:6:23: warning: field 1.7 does not exist: the DATADEF of table 1 on line 1 defines 1 field; it reads as empty"},
    {"  SET 2.1 + 2.3",
     "p.dcm:6:13: warning: field 2.3 does not exist: the DATADEF of table 2 on line 3 defines 2 fields; it reads as empty"},
    {"  TEXT 0, 2, 4.1",
     "p.dcm:6:14: warning: field 4.1 is in table 4, which is never defined (the program's 2 DATADEFs define tables 1 to 2): it reads as empty"},
    {"  LOAD \"ART\", 5, \"1\"",
     "p.dcm:6:15: warning: table 5 is never defined (the program's 2 DATADEFs define tables 1 to 2): at run time it has no fields and reads as empty"},
    {"  IF 3.1 == \"x\" GOTO @0",
     "p.dcm:6:6: warning: field 3.1 is in table 3, which is never defined (the program's 2 DATADEFs define tables 1 to 2): it reads as empty"},
    {"  TEXT 20, 9, \"off screen\"",
     "p.dcm:6:8: warning: column 20, row 9 is beyond the display's rows 0 to 7: the runtime shows it at column 4, row 2"},
    {"  TEXT 16, 7, \"x\"",
     "p.dcm:6:8: warning: column 16, row 7 is beyond the display (16 columns, 8 rows; a column of 16 or more continues on the following rows): nothing shows where the source says"},
    {"  TEXT 20, 2, \"x\"", ""},  // column 4 of row 3, as the runtime counts
    {"  TEXT 0, 1, \"seventeen letters\"",
     "p.dcm:6:8: warning: the text of 17 characters does not fit on row 1 from column 0: it continues on row 2"},
    {"  TEXT 0, 1, \"sixteen letters.\"", ""},
    {"  TEXT 13, 7, KEY_F4",
     "p.dcm:6:8: warning: the key label of 3 characters reaches the last cell (column 15, row 7): the display scrolls up one row"},
    {"  TEXT 12, 7, KEY_F4", ""},
    {"  TEXT 15, 7, KEY_ENTER",
     "p.dcm:6:8: warning: the key label of 1 character reaches the last cell (column 15, row 7): the display scrolls up one row"},
    {"  TEXT 10, 7, 1.1",
     "p.dcm:6:8: warning: the field 1.1 of 13 characters runs past the end of the display: the display scrolls up"},
    {"  INPUT 3, 7, SCANNER, 1.1",
     "p.dcm:6:9: warning: the entry field 1.1 of 13 characters reaches the last cell (column 15, row 7): the display scrolls up one row"},
    {"  INKEY 0, 8, [KEY_ENTER]",
     "p.dcm:6:9: warning: column 0, row 8 is beyond the display's rows 0 to 7: the runtime shows it at column 0, row 0"},
    {"  MENU 4, 6, 1, [\"one\", \"two\", \"three\"]",
     "p.dcm:6:32: warning: column 4, row 8 is beyond the display's rows 0 to 7: the runtime shows it at column 4, row 0"},
    // Typing into an alphanumeric or numeric field opens an editor, which
    // blanks row 7 up to column 14 for its hints; without the keypad, or for a
    // constant, none opens.
    {"  INPUT 0, 7, KEYPAD, 2.1",
     "p.dcm:6:9: warning: the entry field 2.1 lies on row 7, where the editor writes its key hints: typing blanks the field there"},
    {"  INPUT 16, 6, KEYPAD|SCANNER, 1.1",
     "p.dcm:6:9: warning: the entry field 1.1 lies on row 7, where the editor writes its key hints: typing blanks the field there"},
    {"  INPUT 0, 6, KEYPAD, 2.1", ""},
    {"  INPUT 0, 7, SCANNER, 2.1", ""},
    {"  INPUT 0, 7, KEYPAD, 2.2", ""},
    // The menu's hints take columns 1 to 3 of row 7, and 12 to 14 with ALLOW_F4.
    {"  MENU 0, 6, 1, [\"one\", \"two\"]",
     "p.dcm:6:25: warning: menu item 2 reaches row 7, where the menu writes its key hints: they overwrite part of it"},
    {"  MENU 8, 7, 1, [\"items\"], ALLOW_F4",
     "p.dcm:6:18: warning: menu item 1 reaches row 7, where the menu writes its key hints: they overwrite part of it"},
    {"  MENU 8, 7, 1, [\"items\"]", ""},
    {"  MENU 4, 7, 1, [\"items\"], ALLOW_F4", ""},
};

TEST(AssemblerWarnings, EachMistakeTheSourceShowsForCertainIsWarnedAtItsOperand) {
  for (const WarningCase& c : kWarningCases) {
    SCOPED_TRACE(c.line);
    std::vector<std::string> expected;
    // With an empty text the expected list stays empty, so an unwanted warning fails the case as
    // well.
    if (*c.warning) expected.push_back(c.warning);
    EXPECT_EQ(warnings_of(kTables + c.line + "\n  END\n"), expected);
  }
}

TEST(AssemblerWarnings, CommandsAfterGotoOrEndThatNoJumpReachesAreWarnedOncePerStretch) {
  EXPECT_EQ(warnings_of("top: BEEP\n  GOTO top\n  BEEP\n  CLEAR\n  END\n  BEEP\n"),
            (std::vector<std::string>{
                "p.dcm:3:3: warning: this command never runs: nothing jumps here, and the GOTO on line 2 does not go on",
            }));
  EXPECT_EQ(warnings_of("  END\n  BEEP\n"),
            std::vector<std::string>{"p.dcm:2:3: warning: this command never runs: nothing jumps here, and the END on line 1 does not go on"});
  // A jump by label or by offset reaches what follows; DB bytes may be code.
  EXPECT_TRUE(warnings_of("  GOTO there\nback: END\nthere: BEEP\n  GOTO back\n").empty());
  // The GOTO takes bytes 0 to 2, so offset 3 is the END right behind it, which is thereby reached
  // without a label.
  EXPECT_TRUE(warnings_of("  GOTO @3\n  END\n").empty());
  EXPECT_TRUE(warnings_of("  END\n  DB 0x12\n  BEEP\n").empty());
}

TEST(AssemblerWarnings, LabelsNeverUsedAreWarned) {
  // The first command runs without a label, so being at the start of the program does not count as
  // a use. The label again is named by the IF and draws nothing.
  EXPECT_EQ(warnings_of("start: BEEP\nagain: BEEP\n  IF DATA GOTO again\n  END\n"),
            std::vector<std::string>{"p.dcm:1:1: warning: label 'start' is never used: no GOTO or IF names it"});
}

TEST(AssemblerWarnings, NamesDefinedWithEquAndNeverUsedAreWarned) {
  // A use inside another EQU counts: width is read only by the definition of wider. The others are
  // used as a field width, a text operand and a jump target, which leaves spare alone.
  EXPECT_EQ(warnings_of("width EQU 4\nspare EQU 2.1\nname EQU 1.1\ntop EQU 0\nwider EQU width + 1\n"
                        "  DATADEF\n  FIELD ALPHA, 0, wider\n  TEXT 0, 0, name\n  IF DATA GOTO top\n  END\n"),
            std::vector<std::string>{"p.dcm:2:1: warning: 'spare' is defined with EQU and never used: no command reads it"});
}

// TEXT 0, 0, "ab" takes the seven bytes 0 to 6; BEEP is byte 7.
std::vector<std::string> jump_warnings(const std::string& jumps) {
  return warnings_of("top: TEXT 0, 0, \"ab\"\n  BEEP\n" + jumps +
                     "  IF DATA GOTO data\n  IF DATA GOTO end\n  END\ndata: DB 3, 0, 0\nend:\n");
}

TEST(AssemblerWarnings, JumpsIntoTheMiddleOfACommandAreWarned) {
  // Targets 1 and 6 are the second and the last byte of the TEXT. The third jump, top-0, is
  // written as an expression but lands on byte 0, where the command starts, so it must stay
  // without a warning.
  EXPECT_EQ(jump_warnings("  IF DATA GOTO top+1\n  IF DATA GOTO @6\n  IF DATA GOTO top-0\n"),
            (std::vector<std::string>{
                "p.dcm:3:16: warning: jump target 1 lands 1 byte into the command on line 1, which starts at 0: its operand bytes run as commands",
                "p.dcm:4:16: warning: jump target 6 lands 6 bytes into the command on line 1, which starts at 0: its operand bytes run as commands",
            }));
  // Each command's first byte, DB bytes and the trailer's END bytes are fine.
  EXPECT_TRUE(jump_warnings("  IF DATA GOTO top+7\n  IF DATA GOTO data+1\n  IF DATA GOTO end+3\n  IF DATA GOTO @0\n").empty());
}

TEST(AssemblerWarnings, AProgramWithErrorsReportsNoWarnings) {
  dctool::Assembly assembly = dctool::assemble("unused: TEXT 13, 7, KEY_F4\n  PUTDATA 11\n");
  EXPECT_EQ(assembly.errors.size(), 1u);
  EXPECT_TRUE(assembly.warnings.empty());
}

}  // namespace
