// Expectations in scripts: each case is a script run against one program;
// a passing case ends as the program ends, a failing one with status 1 and
// its message.
#include <gtest/gtest.h>

#include "sim/script/script.h"
#include "support/harness.h"

namespace {

// Each scan is stored as a line of DATA, dated by the clock, with a beep;
// WAITKEY holds the run there. F4 at the article prompt ends it.
constexpr const char* kProgram = R"(
        DATADEF
        FIELD   ALPHA, FORMAT_PAD|FORMAT_LEFT, 13
        FIELD   CONST, 0, ";"
        FIELD   DATE, DATE_SHORT_YEAR|DATE_NO_SEPARATOR
next:   CLEAR
        TEXT    0, 0, "Article:"
        INPUT   0, 1, KEYPAD|SCANNER, 1.1, [KEY_F4]
        IF      RESULT == KEY_F4 GOTO done
        PUTDATA 1
        STOREDATA 1
        BEEP
        WAITKEY
        GOTO    next
done:   TEXT    2, 2, "Done"
        END
)";

// Up to the WAITKEY after one scan; the expectation goes after it, then the
// keys that end the program.
constexpr const char* kToWaitkey = "clock 2024-03-07T14:05:09\nscan 4006381333931 2\n";
// ENTER leaves the WAITKEY, F4 at the next article prompt jumps to done, and the last ENTER
// answers "End of program". An expectation placed before these keys therefore sees the run still
// waiting after its one scan.
constexpr const char* kToEnd = "ENTER\nF4\nENTER\n";
constexpr const char* kLine = "4006381333931;070324\r\n";
// One empty display row: 16 columns between two bars. The bars make the trailing blanks part of
// what is compared.
constexpr const char* kBlank = "|                |";

// Builds a full expect-screen block of eight rows: the prompt, the scanned article, row2 as given,
// and five blank rows. The caller passes row2 with its bars, so a single changed row can be tried
// against an otherwise matching screen.
std::string screen(const std::string& row2) {
  std::string rows = "|Article:        |\n|4006381333931   |\n" + row2 + "\n";
  for (int i = 0; i < 5; ++i) rows += std::string(kBlank) + "\n";
  return "expect-screen\n" + rows;
}

// Eight blank rows with a break between them but none at the end, because the round trip below
// adds the last break itself and compares the text without it.
std::string blank_screen() {
  std::string rows;
  for (int i = 0; i < 8; ++i) rows += std::string(i == 0 ? "" : "\n") + kBlank;
  return rows;
}

// The expectation is a single line or block in some tests and a whole script in the test of the
// ended program; the loop that runs the case decides which.
struct Case {
  std::string expectation;
  std::string failure;  // part of the message; empty when it holds
};

TEST(Expectations, HoldOrEndTheRunWithTheirMessage) {
  const Case cases[] = {
      {"expect-row 0 Article:", ""},
      {"expect-row 0 |Article:        |", ""},
      {"expect-row 1 4006381333931", ""},
      {"expect-row 0 Article", R"(expected row 0 "Article" but it is "Article:")"},
      {"expect-row 1 |4006381333931|", "but it is |4006381333931   |"},
      {"expect-row 2 x", R"(expected row 2 "x" but it is "")"},
      {screen(kBlank), ""},
      {screen("|Pencil HB       |"), "row 2 is |                |, not |Pencil HB       |"},
      {"expect-screen", "has no rows (fill it with dcterm test --update)"},
      {R"(expect-field 1.1 "4006381333931")", ""},
      {R"(expect-field 1.2 ";")", ""},
      {R"(expect-field 1.1 "4006381333932")", R"(but it is "4006381333931")"},
      {R"(expect-field 1.9 "")", "but table 1 has no field 9"},
      {R"(expect-field 4.1 "")", "but table 4 has no field 1"},
      {"expect-result 254", ""},
      {"expect-result 0", "expected ResultCode 0 but it is 254"},
      {"expect-flags 1", ""},
      {"expect-flags 0", "expected InputFlags 0 but it is 1"},
      {"expect-barcode 130", ""},
      {"expect-barcode 2", "expected BarcodeType 2 but it is 130"},
      {"expect-beeps 1", ""},
      {"expect-beeps 2", "expected beeps 2 but it is 1"},
      {"expect-file data WANT", ""},
      {"expect-file A:\\DATA WANT", ""},
      {"expect-file DATA SHORT", "it holds 22 bytes, the first difference at byte offset 18 (line 1)"},
      {"expect-file DATA SHORT", "(line 1)\n  DATA line 1:  \"4006381333931;070324\\r\\n\"\n  SHORT line 1: \"4006381333931;0703\"\n"},
      {"expect-file DATA LONGER", "(line 2)\n  DATA line 2:   the file has no line 2\n  LONGER line 2: \"more\"\n"},
      {"expect-file NONE WANT", "but the disk has no file NONE"},
      {"expect-file ../DATA WANT", "but the disk has no file ../DATA"},
      {"expect-no-file COPY", ""},
      {"expect-no-file Data", "expected no file Data but the disk holds it with 22 bytes"},
      {"expect-end", "expected the end of the program but it waits"},
  };
  for (const Case& c : cases) {
    // Each case runs the program anew, because DATA has to hold the line of one scan and nothing
    // else when the file expectations look at it.
    Harness h;
    h.write_source(kProgram);
    // The files an expectation names must be on the disk before the run, since parsing a script
    // already fails on a named file that does not exist.
    h.write_file("WANT", kLine);
    h.write_file("SHORT", "4006381333931;0703");
    h.write_file("LONGER", std::string(kLine) + "more");
    const RunResult r = h.run(kToWaitkey + c.expectation + "\n" + kToEnd);
    if (c.failure.empty()) {
      EXPECT_EQ(r.code, 0) << c.expectation << "\n" << r.end_reason;
      continue;
    }
    EXPECT_EQ(r.code, 1) << c.expectation;
    EXPECT_EQ(r.end_reason.rfind("script:3: ", 0), 0u) << r.end_reason;
    EXPECT_NE(r.end_reason.find(c.failure), std::string::npos) << c.expectation << "\n" << r.end_reason;
    // The display stands beside the message.
    EXPECT_NE(r.end_reason.find("\n  |Article:        |"), std::string::npos) << r.end_reason;
  }
}

// A title and a mark shown inverse, a menu (its chosen item inverse, the
// cursor hidden), then a quantity typed at 5,5 (the cursor shown behind it).
constexpr const char* kMenuProgram = R"(
        DATADEF
        FIELD   ALPHA, 0, 5
        TEXT    0, 0, "Pick", INVERSE
        TEXT    10, 1, "ab", INVERSE
        MENU    1, 1, 1, ["One", "Two", "Three"]
        TEXT    0, 5, "Qty:"
        INPUT   5, 5, KEYPAD, 1.1
        WAITKEY
        END
)";
// The keys of the whole run; an expectation goes in after the first `at` of them.
constexpr const char* kMenuKeys[] = {"NEXT", "ENTER", "type 12", "ENTER", "ENTER", "ENTER"};
// How many entries of kMenuKeys come before the expectation. With 0 the menu stands on its first
// item, with 1 NEXT has moved to the second. With 3 that item is chosen and 12 is typed but not
// yet entered. With 4 the input is finished and the program is in its WAITKEY.
constexpr int kAtMenu = 0, kAtSecondItem = 1, kAtInput = 3, kAtWaitkey = 4;

// Unlike Case, failure here is compared for equality, so a message that gains or loses words fails
// the test.
struct DisplayCase {
  int at;
  std::string expectation;
  std::string failure;  // the whole first line of the message after "script:LINE: "; empty when it holds
};

// Writes the keys one a line and puts the expectation in front of key number `at`, so it stands on
// script line at + 1. `at` must be an index into kMenuKeys; with a larger value the expectation
// would not get into the script and the case would check nothing.
RunResult run_menu_case(const std::string& expectation, int at) {
  std::string script;
  for (int i = 0; i < static_cast<int>(std::size(kMenuKeys)); ++i) {
    if (i == at) script += expectation + "\n";
    script += std::string(kMenuKeys[i]) + "\n";
  }
  Harness h;
  h.write_source(kMenuProgram);
  return h.run(script);
}

// Columns are counted from 0 and both ends of a run belong to it: "Pick" at column 0 is 0-3, "ab"
// at column 10 is 10-11, and the menu item "One" at column 1 is 1-3. NEXT moves the inverse item
// from row 1 to row 2, so row 1 keeps just 10-11. The cursor starts at 5,5 in the input, and the
// two digits of 12 take it to 7,5.
TEST(Expectations, HighlightAndCursorLinesHoldOrEndTheRunWithTheirMessage) {
  const DisplayCase cases[] = {
      {kAtMenu, "expect-highlight 0 0-3", ""},
      {kAtMenu, "expect-highlight 1 1-3 10-11", ""},
      {kAtMenu, "expect-highlight 2 none", ""},
      {kAtMenu, "expect-highlight 1 1-3", "expected row 1 highlighted at 1-3 but it is highlighted at 1-3 10-11"},
      {kAtMenu, "expect-highlight 0 0-4", "expected row 0 highlighted at 0-4 but it is highlighted at 0-3"},
      {kAtMenu, "expect-highlight 2 1-3", "expected row 2 highlighted at 1-3 but it has no highlight"},
      {kAtMenu, "expect-highlight 1 none", "expected row 1 with no highlight but it is highlighted at 1-3 10-11"},
      {kAtMenu, "expect-highlight none", "expected no highlight but row 0 is highlighted at 0-3"},
      {kAtMenu, "expect-highlight 1",
       "expected the highlight of row 1 but the line names no columns (fill it with dcterm test --update)"},
      {kAtMenu, "expect-cursor hidden", ""},
      {kAtMenu, "expect-cursor 1,1", "expected the cursor at 1,1 but it is hidden"},
      {kAtMenu, "expect-cursor", "expected the cursor but the line names no cell (fill it with dcterm test --update)"},
      {kAtSecondItem, "expect-highlight 1 10-11", ""},
      {kAtSecondItem, "expect-highlight 2 1-3", ""},
      {kAtInput, "expect-highlight 2 1-3", ""},  // the menu left as it was
      {kAtInput, "expect-cursor 7,5", ""},
      {kAtInput, "expect-cursor 5,5", "expected the cursor at 5,5 but it is at 7,5"},
      {kAtInput, "expect-cursor 7,4", "expected the cursor at 7,4 but it is at 7,5"},
      {kAtInput, "expect-cursor hidden", "expected the cursor hidden but it is shown at 7,5"},
      {kAtWaitkey, "expect-cursor hidden", ""},
      {kAtWaitkey, "expect-cursor 7,5", "expected the cursor at 7,5 but it is hidden"},
  };
  for (const DisplayCase& c : cases) {
    const RunResult r = run_menu_case(c.expectation, c.at);
    if (c.failure.empty()) {
      EXPECT_EQ(r.code, 0) << c.expectation << "\n" << r.end_reason;
      continue;
    }
    EXPECT_EQ(r.code, 1) << c.expectation;
    // With kAtInput three keys come first, so the message has to begin with "script:4: ".
    const std::string line = "script:" + std::to_string(c.at + 1) + ": ";
    // Cut at the first line break, because the display that follows the message is checked in the
    // next test.
    EXPECT_EQ(r.end_reason.substr(0, r.end_reason.find('\n')), line + c.failure) << c.expectation;
  }
}

// Beside the display, the cells the line is about, its rows marked.
TEST(Expectations, AFailedHighlightOrCursorShowsTheMarksBesideTheDisplay) {
  // The failure texts are left empty since just the display is compared here. The right-hand
  // picture shows what the display really has, not what was expected: the underscore is at 7,5
  // although the line asked for 5,5. The arrow marks the row in question, and the last line sums
  // up cursor, highlights and beeps.
  const std::pair<DisplayCase, const char*> cases[] = {
      {{kAtSecondItem, "expect-highlight 1 1-3", ""},
       "  shown               highlight\n"
       "  |Pick            |  |####            |\n"
       "  | One      ab    |  |          ##    |  <\n"
       "  | Two            |  | ###            |\n"
       "  | Three          |  |                |\n"
       "  |                |  |                |\n"
       "  |                |  |                |\n"
       "  |                |  |                |\n"
       "  | ←→↵            |  |                |\n"
       "  cursor 4,2 hidden; highlight 0:0-3 1:10-11 2:1-3; beeps 0\n"},
      {{kAtInput, "expect-cursor 5,5", ""},
       "  shown               cursor\n"
       "  |Pick            |  |                |\n"
       "  | One      ab    |  |                |\n"
       "  | Two            |  |                |\n"
       "  | Three          |  |                |\n"
       "  |                |  |                |\n"
       "  |Qty: 12         |  |       _        |  <\n"
       "  |                |  |                |\n"
       "  |  ↵          F4 |  |                |\n"
       "  cursor 7,5 shown; highlight 0:0-3 1:10-11 2:1-3; beeps 0\n"},
  };
  for (const auto& [c, display] : cases) {
    const RunResult r = run_menu_case(c.expectation, c.at);
    // The 13 is the length of "the display:\n", so the comparison starts with the first line of
    // the picture and runs to the end of the message. Text added behind the display would fail it
    // too.
    EXPECT_EQ(r.end_reason.substr(r.end_reason.find("the display:\n") + 13), display) << c.expectation;
  }
}

TEST(Expectations, AfterTheEndOfTheProgramTheyAreCheckedOnceItHasEnded) {
  const std::string end = std::string(kToWaitkey) + "ENTER\nF4\n";  // to "End of program"
  const Case cases[] = {
      {end + "expect-end\nexpect-row 1 End of program\nENTER", ""},
      // Shutting down clears the display.
      {end + "ENTER\nexpect-end\nexpect-row 2 |                |", ""},
      {end + "ENTER\nexpect-end\nexpect-row 2 Done", R"(expected row 2 "Done" but it is "")"},
      {end + "ENTER\nENTER\nexpect-row 0 x",
       "the program ended before it took the event of script line 6 (ENTER)"},
  };
  for (const Case& c : cases) {
    Harness h;
    h.write_source(kProgram);
    const RunResult r = h.run(c.expectation);
    if (c.failure.empty()) {
      EXPECT_EQ(r.code, 0) << c.expectation << "\n" << r.end_reason;
    } else {
      EXPECT_EQ(r.code, 1) << c.expectation;
      EXPECT_NE(r.end_reason.find(c.failure), std::string::npos) << c.expectation << "\n" << r.end_reason;
    }
  }
}

// The first line of DATA is stored before the WAITKEY and keeps 070324. The clock line stands
// before the key that leaves the WAITKEY, so the next capture gets 311225. Its value 123 is padded
// with ten blanks to the 13 columns of the field.
TEST(Expectations, ClockEventsDateWhatFollowsThem) {
  Harness h;
  h.write_source(kProgram);
  const RunResult r = h.run(std::string(kToWaitkey) + "clock 2025-12-31T23:59:00\nENTER\ntype 123\nENTER\n" + kToEnd);
  EXPECT_EQ(r.code, 0) << r.end_reason;
  EXPECT_EQ(h.read_file("DATA"), std::string(kLine) + "123          ;311225\r\n");
}

// RECEIVE stops at the second STX; what the host sent behind it stays on
// the line and does not hold back the key after it.
TEST(Expectations, HostBytesTheProgramLeavesDoNotHoldBackTheEventsAfterThem) {
  Harness h;
  h.write_source("RECEIVE \"ART\"\nTEXT 0, 0, \"got\"\nWAITKEY\nEND\n");
  h.write_file("AB", "AB");
  // The doubled backslashes leave \x02 for the script to decode: it takes two hex digits, and the
  // 131 behind it is the sum 65 + 66 of "AB". In the expect-file line, ART is the received file
  // and AB the name of the file to compare it with.
  const RunResult r = h.run("host AB\\x02131\\x02XYZ\nexpect-row 0 got\nexpect-file ART AB\nENTER\nENTER\n");
  EXPECT_EQ(r.code, 0) << r.end_reason;
  EXPECT_EQ(h.read_file("ART"), "AB");
}

// An error is charged to the line that shows it. A block with too few rows is reported at its
// expect-screen line, here 2, while a row without its closing bar is reported at the row itself,
// here 3. A file that is missing or is a directory fails while parsing, before any program runs.
TEST(Expectations, MalformedLinesNameTheirLine) {
  const std::pair<const char*, int> cases[] = {
      {"expect-row 8 x", 1},           {"expect-row x", 1},
      {"expect-row", 1},               {"expect-field 1.1 abc", 1},
      {"expect-field 1 \"a\"", 1},     {"expect-field 1.1 \"\\q\"", 1},
      {"expect-result 256", 1},        {"expect-beeps -1", 1},
      {"expect-flags 0x01", 1},        {"expect-file DATA", 1},
      {"ENTER\nexpect-file DATA nosuch", 2},
      {"expect-file DATA .", 1},        {"expect-no-file", 1},
      {"expect-no-file A B", 1},        {"expect-end now", 1},
      {"expect-screen x", 1},           {"ENTER\nexpect-screen\n|a|\n|b|\n", 2},
      {"expect-screen\n|a|\n|b", 3},    {"expect-what 1", 1},
      {"clock 2024-13-01T00:00:00", 1}, {"clock", 1},
  };
  for (auto [text, line] : cases) {
    ScriptError error;
    EXPECT_FALSE(parse_script(text, error)) << text;
    EXPECT_EQ(error.line, line) << text;
  }
}

// Three messages cover all the cases, depending on which part is wrong. The row is judged before
// the columns: "8 0-3" gets the row message, "1 16" the one about runs. Runs must rise and may not
// overlap, so both "5 3" and "1-4 3-6" are refused.
TEST(Expectations, MalformedHighlightAndCursorLinesSayWhatTheyNeed) {
  const std::string row = "expect-highlight needs a row from 0 to 7 and its columns, or none";
  const std::string runs = "expect-highlight columns are runs from 0 to 15 in order, as 3 5-7";
  const std::string cell = "expect-cursor needs COLUMN,ROW (0 to 15, 0 to 7) or hidden";
  const std::pair<const char*, std::string> cases[] = {
      {"expect-highlight", row},           {"expect-highlight 8 0-3", row},
      {"expect-highlight x 0-3", row},     {"expect-highlight -1 none", row},
      {"expect-highlight none 3", row},    {"expect-highlight 1 16", runs},
      {"expect-highlight 1 3-1", runs},    {"expect-highlight 1 5 3", runs},
      {"expect-highlight 1 1-4 3-6", runs}, {"expect-highlight 1 3-", runs},
      {"expect-highlight 1 -3", runs},     {"expect-highlight 1 1--3", runs},
      {"expect-highlight 1 0-15x", runs},  {"expect-highlight 1 none 3", runs},
      {"expect-highlight 1 0,3", runs},    {"expect-cursor 16,0", cell},
      {"expect-cursor 0,8", cell},         {"expect-cursor 3", cell},
      {"expect-cursor 3,1,2", cell},       {"expect-cursor 3, 1", cell},
      {"expect-cursor -1,0", cell},        {"expect-cursor shown", cell},
      {"expect-cursor ,", cell},
  };
  for (const auto& [text, message] : cases) {
    ScriptError error;
    EXPECT_FALSE(parse_script(std::string("ENTER\n") + text + "\n", error)) << text;
    EXPECT_EQ(error.line, 2) << text;
    EXPECT_EQ(error.message, message) << text;
  }
}

// The lines are spelled the way script_line writes them, because the texts must match exactly:
// control bytes as \x0d\x0a in lower case, single columns as 4 and not 4-4. Expectations still to
// be filled, such as a bare expect-cursor, have to survive the round trip too.
TEST(Expectations, WrittenLinesReadBackAsTheSameExpectations) {
  Harness h;  // its disk holds the files the lines name
  h.write_file("W", "w");
  const std::string lines[] = {
      "expect-row 3 Total 5", "expect-row 0 |  x             |", "expect-row 7",
      "expect-field 1.2 \"a \\\"q\\\" \\\\ \\x0d\\x0a\"", "expect-result 254", "expect-flags 1",
      "expect-barcode 130", "expect-beeps 0", "expect-file A:\\DATA W", "expect-no-file art",
      "expect-sent W", "expect-end", "expect-screen\n" + blank_screen(),
      "expect-highlight 1 1-3 10-11", "expect-highlight 0 0 2 4-5 15", "expect-highlight 7 none",
      "expect-highlight none", "expect-highlight 3", "expect-cursor 15,7", "expect-cursor hidden", "expect-cursor",
  };
  for (const std::string& line : lines) {
    ScriptError error;
    // The disk is passed as the folder to look in, since W is read while parsing and would not be
    // found from the default folder.
    const auto events = parse_script(line + "\n", error, h.disk);
    // An expect-screen with its eight rows counts as one event, the same as a single line.
    ASSERT_TRUE(events && events->size() == 1) << line << ": " << error.message;
    EXPECT_EQ(script_line((*events)[0]), line);
  }
}

TEST(Expectations, ScreenBlocksTakeTheirRowsAndLeaveTheLinesAfterThem) {
  ScriptError error;
  std::string text = "expect-screen\n";
  for (int i = 0; i < 8; ++i) text += "  " + std::string(kBlank) + "\n";
  text += "ENTER\nexpect-screen\n\nENTER\n";
  const auto events = parse_script(text, error);
  ASSERT_TRUE(events) << error.message;
  ASSERT_EQ(events->size(), 4u);
  EXPECT_EQ((*events)[0].expect->rows.size(), 8u);
  EXPECT_EQ((*events)[0].expect->rows[7], "|                |");
  EXPECT_EQ((*events)[1].line, 10);
  EXPECT_TRUE((*events)[2].expect->rows.empty());
  EXPECT_EQ((*events)[3].line, 13);
}

// The file's 4 bytes are followed by STX, the three digits 131 and STX, 9 bytes in all; the line
// break is sent but does not enter the sum. SHORT agrees on A and B and then has a line feed where
// the line carried a carriage return, hence offset 2.
TEST(Expectations, SentBytesAreAllThatWentOutOnTheLine) {
  const Case cases[] = {
      {"expect-sent WANT", ""},
      {"expect-sent SHORT", "expected the line to have carried the 3 bytes of SHORT but 9 bytes were sent, "
                            "the first difference at byte offset 2 (line 1)"},
  };
  for (const Case& c : cases) {
    Harness h;
    h.write_file("ART", "AB\r\n");
    // The literal is split after \x02 because a hex escape in C++ takes as many hex digits as
    // follow, and would swallow the 131.
    h.write_file("WANT", "AB\r\n\x02" "131\x02");  // the sum 65 + 66 framed by STX
    h.write_file("SHORT", "AB\n");
    h.write_source("SEND \"ART\"\nWAITKEY\nEND\n");
    const RunResult r = h.run(c.expectation + "\nENTER\nENTER\n");
    if (c.failure.empty()) {
      EXPECT_EQ(r.code, 0) << r.end_reason;
    } else {
      EXPECT_EQ(r.code, 1);
      EXPECT_NE(r.end_reason.find(c.failure), std::string::npos) << r.end_reason;
    }
  }
}

// The second SEND flushes the line before it sends: what was kept of the first stays.
TEST(Expectations, SentBytesAreKeptAcrossTheFlushBetweenTransfers) {
  Harness h;
  h.write_file("ART", "AB\r\n");
  // Two whole transfers, 18 bytes. If the flush dropped what was kept, just the last 9 would be
  // there to compare.
  h.write_file("WANT", std::string("AB\r\n\x02" "131\x02") + "AB\r\n\x02" "131\x02");
  h.write_source("SEND \"ART\"\nSEND \"ART\"\nWAITKEY\nEND\n");
  const RunResult r = h.run("expect-sent WANT\nENTER\nENTER\n");
  EXPECT_EQ(r.code, 0) << r.end_reason;
}

}  // namespace
