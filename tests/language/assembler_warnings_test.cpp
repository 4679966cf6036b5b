// Warnings: what a program that assembles will do at run time that its source
// does not show. The program is still produced.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "language/assembler.h"
#include "language/warning_names.h"

namespace {

// Assembles the source and returns its warnings as formatted text under the file name p.dcm. The
// source must have no errors: each one is recorded as a test failure, so a mistyped source cannot
// pass for one without warnings. The program must also come out, since a warning does not hold it
// back.
std::vector<std::string> warnings_of(const std::string& source) {
  language::Assembly assembly = language::assemble(source);
  for (const language::Problem& problem : assembly.errors) ADD_FAILURE() << language::format_error("p.dcm", problem);
  EXPECT_FALSE(assembly.file.empty());
  std::vector<std::string> warnings;
  for (const language::Problem& problem : assembly.warnings) warnings.push_back(language::format_warning("p.dcm", problem));
  return warnings;
}

// The warning a case of a table expects, or none for an empty text.
std::vector<std::string> expected_warnings(const char* warning) {
  // An empty text begins with its NUL, which reads as false. The pointer is read at once, so a
  // table must use "" and not a null pointer for no warning.
  return *warning ? std::vector<std::string>{warning} : std::vector<std::string>{};
}

// Table 1 of one alphanumeric field of width 13, table 2 of two fields.
const std::string kTables =
    "  DATADEF\n"
    "  FIELD ALPHA, FORMAT_PAD, 13\n"
    "  DATADEF\n"
    "  FIELD NUMERIC, 0, 5, 0\n"
    "  FIELD CONST, 0, \";\"\n";

struct WarningCase {
  const char* line;      // line 6, after kTables
  const char* warning;   // empty: none
};

// The display has 16 columns and 8 rows, and a position past its edge is carried over: column 20,
// row 9 is column 4 of row 10, and 10 - 8 gives row 2. Filling the last cell is enough to scroll,
// so a 3-character label fits at column 12 (12 to 14) but not at 13 (13 to 15). The third menu
// item from row 6 lands on row 8. Of the hint cases, "items" at column 8 covers 8 to 12 and meets
// the hints only when ALLOW_F4 adds columns 12 to 14; at column 4 it covers 4 to 8 and meets none.
const WarningCase kWarningCases[] = {
    {"  INPUT 0, 1, KEYPAD, 1.7",
     "p.dcm:6:23: warning: field 1.7 does not exist: the DATADEF of table 1 on line 1 defines 1 field; it reads as empty [-Wundefined-field]"},
    {"  SET 2.1 + 2.3",
     "p.dcm:6:13: warning: field 2.3 does not exist: the DATADEF of table 2 on line 3 defines 2 fields; it reads as empty [-Wundefined-field]"},
    {"  TEXT 0, 2, 4.1",
     "p.dcm:6:14: warning: field 4.1 is in table 4, which is never defined (the program's 2 DATADEFs define tables 1 to 2): it reads as empty [-Wundefined-field]"},
    {"  LOAD \"ART\", 5, \"1\"",
     "p.dcm:6:15: warning: table 5 is never defined (the program's 2 DATADEFs define tables 1 to 2): at run time it has no fields and reads as empty [-Wundefined-table]"},
    {"  IF 3.1 == \"x\" GOTO @0",
     "p.dcm:6:6: warning: field 3.1 is in table 3, which is never defined (the program's 2 DATADEFs define tables 1 to 2): it reads as empty [-Wundefined-field]"},
    {"  TEXT 20, 9, \"off screen\"",
     "p.dcm:6:8: warning: column 20, row 9 is beyond the display's rows 0 to 7: the runtime shows it at column 4, row 2 [-Woff-display]"},
    {"  TEXT 16, 7, \"x\"",
     "p.dcm:6:8: warning: column 16, row 7 is beyond the display (16 columns, 8 rows; a column of 16 or more continues on the following rows): nothing shows where the source says [-Woff-display]"},
    {"  TEXT 20, 2, \"x\"", ""},  // column 4 of row 3, as the runtime counts
    {"  TEXT 0, 1, \"seventeen letters\"",
     "p.dcm:6:8: warning: the text of 17 characters does not fit on row 1 from column 0: it continues on row 2 [-Wrow-wrap]"},
    {"  TEXT 0, 1, \"sixteen letters.\"", ""},
    {"  TEXT 13, 7, KEY_F4",
     "p.dcm:6:8: warning: the key label of 3 characters reaches the last cell (column 15, row 7): the display scrolls up one row [-Wdisplay-scroll]"},
    {"  TEXT 12, 7, KEY_F4", ""},
    {"  TEXT 15, 7, KEY_ENTER",
     "p.dcm:6:8: warning: the key label of 1 character reaches the last cell (column 15, row 7): the display scrolls up one row [-Wdisplay-scroll]"},
    {"  TEXT 10, 7, 1.1",
     "p.dcm:6:8: warning: the field 1.1 of 13 characters runs past the end of the display: the display scrolls up [-Wdisplay-scroll]"},
    {"  INPUT 3, 7, SCANNER, 1.1",
     "p.dcm:6:9: warning: the entry field 1.1 of 13 characters reaches the last cell (column 15, row 7): the display scrolls up one row [-Wdisplay-scroll]"},
    {"  INKEY 0, 8, [KEY_ENTER]",
     "p.dcm:6:9: warning: column 0, row 8 is beyond the display's rows 0 to 7: the runtime shows it at column 0, row 0 [-Woff-display]"},
    {"  MENU 4, 6, 1, [\"one\", \"two\", \"three\"]",
     "p.dcm:6:32: warning: column 4, row 8 is beyond the display's rows 0 to 7: the runtime shows it at column 4, row 0 [-Woff-display]"},
    // Typing into an alphanumeric or numeric field opens an editor, which
    // blanks row 7 up to column 14 for its hints; without the keypad, or for a
    // constant, none opens.
    {"  INPUT 0, 7, KEYPAD, 2.1",
     "p.dcm:6:9: warning: the entry field 2.1 lies on row 7, where the editor writes its key hints: typing blanks the field there [-Whint-row]"},
    {"  INPUT 16, 6, KEYPAD|SCANNER, 1.1",
     "p.dcm:6:9: warning: the entry field 1.1 lies on row 7, where the editor writes its key hints: typing blanks the field there [-Whint-row]"},
    {"  INPUT 0, 6, KEYPAD, 2.1", ""},
    {"  INPUT 0, 7, SCANNER, 2.1", ""},
    {"  INPUT 0, 7, KEYPAD, 2.2", ""},
    // The menu's hints take columns 1 to 3 of row 7, and 12 to 14 with ALLOW_F4.
    {"  MENU 0, 6, 1, [\"one\", \"two\"]",
     "p.dcm:6:25: warning: menu item 2 reaches row 7, where the menu writes its key hints: they overwrite part of it [-Whint-row]"},
    {"  MENU 8, 7, 1, [\"items\"], ALLOW_F4",
     "p.dcm:6:18: warning: menu item 1 reaches row 7, where the menu writes its key hints: they overwrite part of it [-Whint-row]"},
    {"  MENU 8, 7, 1, [\"items\"]", ""},
    {"  MENU 4, 7, 1, [\"items\"], ALLOW_F4", ""},
};

TEST(AssemblerWarnings, EachMistakeTheSourceShowsForCertainIsWarnedAtItsOperand) {
  for (const WarningCase& c : kWarningCases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(warnings_of(kTables + c.line + "\n  END\n"), expected_warnings(c.warning));
  }
}

TEST(AssemblerWarnings, CommandsAfterGotoOrEndThatNoJumpReachesAreWarnedOncePerStretch) {
  EXPECT_EQ(warnings_of("top: BEEP\n  GOTO top\n  BEEP\n  CLEAR\n  END\n  BEEP\n"),
            (std::vector<std::string>{
                "p.dcm:3:3: warning: this command never runs: nothing jumps here, and the GOTO on line 2 does not go on [-Wunreachable]",
            }));
  EXPECT_EQ(warnings_of("  END\n  BEEP\n"),
            std::vector<std::string>{"p.dcm:2:3: warning: this command never runs: nothing jumps here, and the END on line 1 does not go on [-Wunreachable]"});
  // A jump by label or by offset reaches what follows; DB bytes may be code.
  EXPECT_TRUE(warnings_of("  GOTO there\nback: END\nthere: BEEP\n  GOTO back\n").empty());
  // GOTO takes bytes 0 to 2, so offset 3 is the END right behind it, which is therefore reached.
  EXPECT_TRUE(warnings_of("  GOTO @3\n  END\n").empty());
  // The DB byte ends the stretch: it may be a command reached in some other way that then runs on
  // into the BEEP, so neither line is reported.
  EXPECT_TRUE(warnings_of("  END\n  DB 0x12\n  BEEP\n").empty());
}

// The label again is used by an IF, which counts as much as a GOTO does.
TEST(AssemblerWarnings, LabelsNeverUsedAreWarned) {
  EXPECT_EQ(warnings_of("start: BEEP\nagain: BEEP\n  IF DATA GOTO again\n  END\n"),
            std::vector<std::string>{"p.dcm:1:1: warning: label 'start' is never used: no GOTO or IF names it [-Wunused-label]"});
}

// A name counts as used when a command reads it, and also when another name is built from it:
// width is read only by wider, which a FIELD reads. An EQU name may stand for a number, a field or
// a jump target, and each of these is read once here. Only spare is left over.
TEST(AssemblerWarnings, NamesDefinedWithEquAndNeverUsedAreWarned) {
  EXPECT_EQ(warnings_of("width EQU 4\nspare EQU 2.1\nname EQU 1.1\ntop EQU 0\nwider EQU width + 1\n"
                        "  DATADEF\n  FIELD ALPHA, 0, wider\n  TEXT 0, 0, name\n  IF DATA GOTO top\n  END\n"),
            std::vector<std::string>{"p.dcm:2:1: warning: 'spare' is defined with EQU and never used: no command reads it [-Wunused-name]"});
}

// Line 3 jumps; the program takes bytes 0 to 27: TEXT 0 to 6, BEEP 7, the
// four IFs 8 to 23, END 24, DB 25 to 27; end is 28, the trailer 28 to 37.
std::vector<std::string> jump_warnings(const std::string& target) {
  return warnings_of("top: TEXT 0, 0, \"ab\"\n  BEEP\n  IF DATA GOTO " + target +
                     "\n  IF DATA GOTO top\n  IF DATA GOTO data\n  IF DATA GOTO end\n  END\ndata: DB 3, 0, 0\nend:  ; the trailer follows\n");
}

// The target is written as it would stand in a source: a label, a label with a distance, or @ and
// an offset.
struct JumpCase {
  const char* target;
  const char* warning;  // empty: none
};

// The last byte of the program is 37, the end of the trailer, and distances past it count from
// there: end+10 is 28 + 10 = 38, 1 byte past, and 4095 is 4058 past. The message changes at 4096,
// where the program area ends. Inside the program the distance counts from the start of the
// command or DB line: end-1 is 27, 2 bytes into the DB line that starts at 25. end+9 is 37 and
// still hits the trailer, so it gives no warning.
const JumpCase kJumpCases[] = {
    {"top+1",
     "p.dcm:3:16: warning: jump target top+1 (offset 1) lands 1 byte into the command on line 1, which starts at 0: its operand bytes run as commands [-Wjump-into]"},
    {"@6",
     "p.dcm:3:16: warning: jump target 6 lands 6 bytes into the command on line 1, which starts at 0: its operand bytes run as commands [-Wjump-into]"},
    {"data+1",
     "p.dcm:3:16: warning: jump target data+1 (offset 26) lands 1 byte into the DB bytes on line 8, which start at 25: they run as commands from there; if a command begins there, give it a DB line of its own with a label [-Wjump-into]"},
    {"end-1",
     "p.dcm:3:16: warning: jump target end-1 (offset 27) lands 2 bytes into the DB bytes on line 8, which start at 25: they run as commands from there; if a command begins there, give it a DB line of its own with a label [-Wjump-into]"},
    // Past the trailer the loader leaves the program area as it was.
    {"end+10",
     "p.dcm:3:16: warning: jump target end+10 (offset 38) is 1 byte past the last byte of the program, which takes 38 bytes with its trailer: the terminal runs what its program area holds there (zeros, run as NOP, unless a program is bound into the runtime) and ends the program at offset 4096 [-Wjump-past-end]"},
    {"@4095",
     "p.dcm:3:16: warning: jump target 4095 is 4058 bytes past the last byte of the program, which takes 38 bytes with its trailer: the terminal runs what its program area holds there (zeros, run as NOP, unless a program is bound into the runtime) and ends the program at offset 4096 [-Wjump-past-end]"},
    {"@4096",
     "p.dcm:3:16: warning: jump target 4096 is 4059 bytes past the last byte of the program, which takes 38 bytes with its trailer, and beyond the terminal's 4096-byte program area: the jump ends the program [-Wjump-past-end]"},
    {"@0xFFFF",
     "p.dcm:3:16: warning: jump target 65535 is 65498 bytes past the last byte of the program, which takes 38 bytes with its trailer, and beyond the terminal's 4096-byte program area: the jump ends the program [-Wjump-past-end]"},
    // Each command's first byte, a DB line's first byte, the end and the
    // trailer's END bytes are fine.
    {"top-0", ""},
    {"top+7", ""},
    {"@0", ""},
    {"data", ""},
    {"end", ""},
    {"end+9", ""},
};

TEST(AssemblerWarnings, JumpsIntoACommandIntoDbBytesOrPastTheTrailerAreWarned) {
  for (const JumpCase& c : kJumpCases) {
    SCOPED_TRACE(c.target);
    EXPECT_EQ(jump_warnings(c.target), expected_warnings(c.warning));
  }
}

TEST(AssemblerWarnings, WithoutTheTrailerTheEndOfTheProgramIsPastIt) {
  EXPECT_EQ(warnings_of("  NOTRAILER\n  GOTO end\n  DB 0x12\n  DB 0x12, 0x12\nend:\n"),
            std::vector<std::string>{
                "p.dcm:2:8: warning: jump target end (offset 6) is 1 byte past the last byte of the program, which takes 6 bytes (NOTRAILER): the terminal runs what its program area holds there (zeros, run as NOP, unless a program is bound into the runtime) and ends the program at offset 4096 [-Wjump-past-end]"});
  // A DB line's first byte may be jumped to, whatever precedes it.
  EXPECT_TRUE(warnings_of("  NOTRAILER\n  GOTO beeps\n  DB 0x12\nbeeps: DB 0x12, 0x12\n  END\n").empty());
}

TEST(AssemblerWarnings, ANowarnCommentSilencesTheWarningsItNamesOnItsLineOnly) {
  struct Case {
    const char* source;
    std::vector<std::string> warnings;
  };
  const std::string unused = "warning: label 'spare' is never used: no GOTO or IF names it [-Wunused-label]";
  const Case cases[] = {
      {"spare: BEEP ; nowarn unused-label\n  END\n", {}},
      {"spare: BEEP ; nowarn -Wunused-label: kept for later\n  END\n", {}},
      {"spare: TEXT 13, 7, KEY_F4 ; nowarn display-scroll, unused-label\n  END\n", {}},
      {"spare: BEEP ; nowarn display-scroll\n  END\n", {"p.dcm:1:1: " + unused}},
      {"spare: BEEP\n  END ; nowarn unused-label\n", {"p.dcm:1:1: " + unused}},
      {"spare: BEEP ; a comment that says nowarn unused-label\n  END\n", {"p.dcm:1:1: " + unused}},
      {"spare: TEXT 0, 0, \";nowarn unused\"\n  END\n", {"p.dcm:1:1: " + unused}},
      {"  BEEP ; nowarn unused-lable\n  END\n",
       {"p.dcm:1:10: warning: the nowarn comment names 'unused-lable', which is no warning's name (did you mean "
        "unused-label?) [-Wunknown-warning]"}},
  };
  for (const Case& c : cases) EXPECT_EQ(warnings_of(c.source), c.warnings) << c.source;
}

TEST(AssemblerWarnings, EveryWarningFoundHasANameOfTheTable) {
  // One source that raises several kinds at once: a label that scrolls the display, an entry field
  // on the hint row, a position off the display, a field of an undefined table and a command that
  // is not reached.
  const std::string sources[] = {kTables + "  TEXT 13, 7, KEY_F4\n  INPUT 0, 7, KEYPAD, 2.1\n  TEXT 0, 9, 5.1\n  GOTO x\n  BEEP\nx: END\n"};
  // Uses assemble() directly because the name is a field of the Problem, which warnings_of() has
  // already turned into text. The inner loop runs over a member of a temporary Assembly, which
  // stays alive until that loop ends.
  for (const std::string& source : sources)
    for (const language::Problem& warning : language::assemble(source).warnings)
      EXPECT_TRUE(language::is_warning_name(warning.warning)) << warning.message;
}

// The warnings of one name.
std::vector<std::string> named_warnings(const std::string& source, const std::string& name) {
  std::vector<std::string> named;
  // The closing bracket is part of the search, so asking for hint-row does not also return
  // hint-row-left.
  for (const std::string& warning : warnings_of(source))
    if (warning.find("[-W" + name + "]") != std::string::npos) named.push_back(warning);
  return named;
}

// Here the source is a complete program without kTables before it, so its line numbers count from
// its own first line.
struct FlowCase {
  const char* what;
  const char* source;
  const char* warning;  // empty: none
};

// Screen one leaves "Scan/type" (line 2) on row 7; screen two writes its hints.
const FlowCase kHintRowCases[] = {
    {"hints beside what an earlier screen left",
     "top:    CLEAR\n  TEXT 0, 7, \"Scan/type\"\n  WAITKEY\n  TEXT 12, 7, KEY_F4\n  WAITKEY\n  GOTO top\n",
     "p.dcm:5:3: warning: the key hints this screen shows on row 7 stand beside columns 0 to 8, which line 2 wrote "
     "for an earlier screen and nothing blanked on the way here: blank the row (TEXT 0, 7 with 15 blanks) or CLEAR "
     "before writing the hints [-Whint-row-left]"},
    {"hints over part of it",
     "  TEXT 0, 7, \"Scan/type\"\n  WAITKEY\n  TEXT 0, 7, KEY_ENTER\n  TEXT 2, 7, \"=1\"\n  WAITKEY\n  END\n",
     "p.dcm:5:3: warning: the key hints this screen shows on row 7 stand beside columns 1, 4 to 8, which line 1 wrote "
     "for an earlier screen and nothing blanked on the way here: blank the row (TEXT 0, 7 with 15 blanks) or CLEAR "
     "before writing the hints [-Whint-row-left]"},
    {"the menu's own hints",
     "  TEXT 0, 7, \"Scan/type\"\n  WAITKEY\n  MENU 0, 0, 1, [\"One\", \"Two\"]\n  END\n",
     "p.dcm:3:3: warning: the key hints this screen shows on row 7 stand beside columns 0, 4 to 8, which line 1 "
     "wrote for an earlier screen and nothing blanked on the way here: blank the row (TEXT 0, 7 with 15 blanks) or "
     "CLEAR before writing the hints [-Whint-row-left]"},
    {"on one way of two into the screen",
     "  IF DATA GOTO skip\n  TEXT 0, 7, \"Scan\"\n  WAITKEY\nskip: TEXT 12, 7, KEY_F4\n  WAITKEY\n  END\n",
     "p.dcm:5:3: warning: the key hints this screen shows on row 7 stand beside columns 0 to 3, which line 2 wrote "
     "for an earlier screen and nothing blanked on the way here: blank the row (TEXT 0, 7 with 15 blanks) or CLEAR "
     "before writing the hints [-Whint-row-left]"},
    {"blanked first",
     "  TEXT 0, 7, \"Scan/type\"\n  WAITKEY\n  TEXT 0, 7, \"               \"\n  TEXT 12, 7, KEY_F4\n  WAITKEY\n  END\n", ""},
    {"cleared first", "  TEXT 0, 7, \"Scan/type\"\n  WAITKEY\n  CLEAR\n  TEXT 12, 7, KEY_F4\n  WAITKEY\n  END\n", ""},
    {"a screen with no hints of its own",
     "  TEXT 0, 7, \"Scan/type\"\n  WAITKEY\n  TEXT 0, 2, \"No EAN-13\"\n  WAITKEY\n  END\n", ""},
    {"text and hints of one screen", "  TEXT 0, 7, \"Scan\"\n  TEXT 12, 7, KEY_F4\n  WAITKEY\n  END\n", ""},
    {"a screen drawn again by its loop",
     "top: TEXT 0, 7, \"Scan\"\n  TEXT 12, 7, KEY_F4\n  INKEY 15, 6, [KEY_ENTER]\n  GOTO top\n", ""},
    {"cleared on the only way back",
     "top: CLEAR\n  TEXT 0, 7, \"Scan\"\n  WAITKEY\n  IF DATA GOTO top\n  END\n", ""},
};

// A warning needs text from a screen that has already waited, no blanking on some way here, and
// hints on the present screen. It names the columns still showing: "Scan/type" fills 0 to 8; a key
// label at 0 and "=1" at 2 and 3 leave 1 and 4 to 8, while the menu's hints at 1 to 3 leave 0 and
// 4 to 8. One way in that keeps the old text is enough. A loop that draws the same text and hints
// again gives no warning, as they belong together.
TEST(AssemblerWarnings, KeyHintsBesideTextAnEarlierScreenLeftOnRow7AreWarnedAtTheWait) {
  for (const FlowCase& c : kHintRowCases) {
    SCOPED_TRACE(c.what);
    // Only the one kind is compared, so another warning that a source happens to raise does not
    // fail the case.
    EXPECT_EQ(named_warnings(c.source, "hint-row-left"), expected_warnings(c.warning));
  }
}

TEST(AssemblerWarnings, AProgramWithErrorsReportsNoWarnings) {
  language::Assembly assembly = language::assemble("unused: TEXT 13, 7, KEY_F4\n  PUTDATA 11\n");
  EXPECT_EQ(assembly.errors.size(), 1u);
  EXPECT_TRUE(assembly.warnings.empty());
}

}  // namespace
