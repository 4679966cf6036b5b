// The trace log of a run: one line per command with its operands, source
// line and what it changed.
#include <gtest/gtest.h>

#include <sstream>

#include "language/assembler.h"
#include "support/harness.h"
#include "support/process.h"

namespace {

using language::split_lines;

// Runs the program with the script "s", tracing to `trace`.
ProcessOutcome run_traced(const Harness& h, const std::string& program, const std::string& trace = "t") {
  // The paths are relative, so the process has to run in the harness's disk directory. A trace
  // named "-" goes to standard error, where some tests below read it from the outcome's err.
  return run_dcterm_process(h.disk, {"--disk", ".", "--program", program, "--script", "s", "--trace", trace});
}

// The script must supply what these commands wait for, in order: keys for the KEYPAD input, a scan
// for the SCANNER input and a key for END. Inserting or resizing a command shifts the offsets that
// begin the expected lines after it.
constexpr char kProgram[] =
    "        DATADEF\n"
    "        FIELD   ALPHA, FORMAT_PAD, 3\n"
    "        FIELD   NUMERIC, FORMAT_PAD, 2, 0 = \"5\"\n"
    "        INPUT   0, 0, KEYPAD, 1.1\n"
    "        SET     1.2 + \"1\"\n"
    "        PUTDATA 1\n"
    "        STOREDATA 1\n"
    "        SEND    \"DATA\"\n"
    "        INPUT   0, 1, SCANNER, 1.1\n"
    "        IF      FILE \"NONE\" GOTO done\n"
    "        DELETE  \"DATA\"\n"
    "        BEEP\n"
    "done:   END\n";

TEST(TraceLog, TellsEachCommandWithItsOperandsSourceLineAndChanges) {
  Harness h;
  h.write_file("p.dcm", kProgram);
  // "type ab" gives two keys and the first ENTER closes the KEYPAD input; the scan answers the
  // second INPUT without a key, which leaves the last ENTER for END.
  h.write_file("s", "type ab\nENTER\nscan 4006381333931 3\nENTER\n");
  const ProcessOutcome o = run_traced(h, "p.dcm");
  ASSERT_EQ(o.status, 0) << o.err;
  // Values can be followed from line to line. SET turns "5" into "6.", and PUTDATA pads both
  // fields on the left to widths 3 and 2, giving " ab 6". The scan of 13 digits is cut to the 3
  // characters of field 1.1, "400". NONE does not exist, so the IF does not jump and the DELETE
  // and BEEP that it would skip are traced too.
  const std::vector<std::string> expected = {
      R"(0 DATADEF FIELD ALPHA, FORMAT_PAD, 3; FIELD NUMERIC, FORMAT_PAD, 2, 0 = "5" [p.dcm:1] -> table 1 = 2 fields, 7 bytes; 1.2 = "5")",
      R"(12 INPUT 0, 0, KEYPAD, 1.1 [p.dcm:4] -> cursor 0,0; key "a"; row 0 "a"; row 7 "  \xF0          F4"; key "b"; row 0 "ab"; key ENTER; row 7 ""; 1.1 = "ab")",
      R"(19 SET 1.2 + "1" [p.dcm:5] -> 1.2 = "6.")",
      R"(25 PUTDATA 1 [p.dcm:6] -> 1.1 = " ab"; 1.2 = "6"; record 1 = " ab 6")",
      R"(27 STOREDATA 1 [p.dcm:7] -> create DATA; write DATA 7 bytes at 0; commit DATA)",
      R"(29 SEND "DATA" [p.dcm:8] -> open DATA 7 bytes; read DATA 7 bytes at 0 in 2 reads; sent 12 bytes)",
      R"(35 INPUT 0, 1, SCANNER, 1.1 [p.dcm:9] -> row 1 " ab"; cursor 3,1; scan "4006381333931" 3; row 1 "400"; 1.1 = "400"; ResultCode = 254; InputFlags = 1; BarcodeType = 131)",
      R"(42 IF FILE "NONE" GOTO done [p.dcm:10] -> cannot open NONE: No such file or directory; no jump)",
      R"(51 DELETE "DATA" [p.dcm:11] -> delete DATA 7 bytes)",
      R"(57 BEEP [p.dcm:12] -> beep)",
      R"(58 END [p.dcm:13] -> row 0 ""; row 1 "End of program"; key ENTER; display cleared)",
      R"(# exit 0)",
  };
  const std::string log = h.read_file("t");
  // The lines are views into the log, so it is kept in a variable that outlives them; splitting
  // the temporary that read_file returns would leave them dangling.
  const std::vector<std::string_view> lines = split_lines(log);
  // Has to be an ASSERT: the loop below indexes lines by the size of expected and would run past
  // the end of a shorter log.
  ASSERT_EQ(lines.size(), expected.size()) << h.read_file("t");
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(lines[i], expected[i]) << "line " << i + 1;
}

// The display in the line of the command that drew it: at each wait, before
// the key the wait takes, and as the command leaves it.
struct DisplayCase {
  // Printed when the case fails, to tell which one it was.
  const char* what;
  const char* program;
  const char* script;
  // One entry per command, without the closing "# exit 0", which the test appends.
  std::vector<std::string> trace;
};

// The programs have no END of their own; the trace still closes with an END that has no source
// line and takes one more ENTER, so each script ends with a spare one. A command that changes
// nothing visible has no "->" part, as the repeated TEXT and the second CLEAR show. In the second
// case, writing "Stock" plainly over 12 highlighted characters leaves 5-11 highlighted, and "xyz!"
// from column 13 of the last row overruns 16 columns by one, so everything scrolls up a row and
// "!" lands on row 7.
const DisplayCase kDisplayCases[] = {
    {"a row's text without trailing blanks, quoted; nothing when it stays the same",
     "        DATADEF\n"
     "        FIELD   NUMERIC, 0, 2, 0 = \"5\"\n"
     "        TEXT    0, 2, \"Qty\"\n"
     "        TEXT    9, 2, 1.1\n"
     "        TEXT    9, 2, 1.1\n"
     "        TEXT    0, 3, \"a\\\"b\\x1a  \"\n",
     "ENTER\n",
     {R"(0 DATADEF FIELD NUMERIC, 0, 2, 0 = "5" [p.dcm:1] -> table 1 = 1 fields, 4 bytes; 1.1 = "5")",
      R"(9 TEXT 0, 2, "Qty" [p.dcm:3] -> row 2 "Qty")",
      R"(17 TEXT 9, 2, 1.1 [p.dcm:4] -> row 2 "Qty      5")",
      R"(23 TEXT 9, 2, 1.1 [p.dcm:5])",
      R"(29 TEXT 0, 3, "a\"b\x1A  " [p.dcm:6] -> row 3 "a\"b\x1A")",
      R"(40 END -> row 1 "End of program"; row 2 ""; row 3 ""; key ENTER; display cleared)"}},
    {"highlighted runs, a change of highlight alone, a scroll, a clear display",
     "        TEXT    0, 0, \"Stock taking\", INVERSE\n"
     "        TEXT    0, 0, \"Stock\"\n"
     "        TEXT    13, 7, \"xyz!\"\n"
     "        CLEAR\n"
     "        CLEAR\n",
     "ENTER\n",
     {R"(0 TEXT 0, 0, "Stock taking", INVERSE [p.dcm:1] -> row 0 "Stock taking" highlight 0-11)",
      R"(17 TEXT 0, 0, "Stock" [p.dcm:2] -> row 0 "Stock taking" highlight 5-11)",
      R"(27 TEXT 13, 7, "xyz!" [p.dcm:3] -> row 0 ""; row 6 "             xyz"; row 7 "!")",
      R"(36 CLEAR [p.dcm:4] -> display cleared)",
      R"(37 CLEAR [p.dcm:5])",
      R"(38 END -> row 1 "End of program"; key ENTER; display cleared)"}},
    {"a menu drawn before its first key and again before the next; where INKEY put the cursor",
     "        MENU    1, 4, 1, [\"One\", \"Two\"]\n"
     "        INKEY   5, 1, [KEY_ENTER]\n",
     "NEXT\nENTER\nENTER\nENTER\n",
     {R"(0 MENU 1, 4, 1, ["One", "Two"] [p.dcm:1] -> row 4 " One" highlight 1-3; row 5 " Two"; row 7 " \xF4\xF5\xF0"; key NEXT; row 4 " One"; row 5 " Two" highlight 1-3; key ENTER; ResultCode = 50)",
      R"(14 INKEY 5, 1, [KEY_ENTER] [p.dcm:2] -> cursor 5,1; key ENTER; ResultCode = 2)",
      R"(19 END -> row 1 "End of program"; row 4 ""; row 5 ""; row 7 ""; key ENTER; display cleared)"}},
};

TEST(TraceLog, TellsWhatEachCommandShowedOnTheDisplay) {
  for (const DisplayCase& c : kDisplayCases) {
    // A new harness per case, so no file of one program is left on the disk of the next.
    Harness h;
    h.write_file("p.dcm", c.program);
    h.write_file("s", c.script);
    const ProcessOutcome o = run_traced(h, "p.dcm");
    ASSERT_EQ(o.status, 0) << c.what << "\n" << o.err;
    std::string expected;
    for (const std::string& line : c.trace) expected += line + "\n";
    // Compares the whole log, so a surplus line fails as well as a wrong one.
    EXPECT_EQ(h.read_file("t"), expected + "# exit 0\n") << c.what;
  }
}

// Each open as the disk saw it: LOAD asks the size, then reads through the
// descriptor that left open; STORE opens again to write.
TEST(TraceLog, StoreAndLoadNameTheRecordMovedAndEachOpenOnce) {
  Harness h;
  // Three records of 6 bytes, 4 characters and a line end each: record 2 starts at byte 6 and
  // record 3 at byte 12, the places the trace must name.
  h.write_file("REC", "aaaa\r\nbbbb\r\ncccc\r\n");
  h.write_file("p.dcm",
               "        DATADEF\n"
               "        FIELD   ALPHA, FORMAT_PAD, 4 = \"new!\"\n"
               "        PUTDATA 1\n"
               "        STORE   \"REC\", 1, \"2\"\n"
               "        LOAD    \"REC\", 1, \"3\"\n");
  h.write_file("s", "ENTER\n");
  const ProcessOutcome o = run_traced(h, "p.dcm");
  ASSERT_EQ(o.status, 0) << o.err;
  const std::string log = h.read_file("t");
  const std::vector<std::string_view> lines = split_lines(log);
  ASSERT_EQ(lines.size(), 6u) << h.read_file("t");
  EXPECT_EQ(lines[2], R"(13 STORE "REC", 1, "2" [p.dcm:4] -> open REC 18 bytes; open REC 18 bytes to write; write REC 6 bytes at 6 (record 2); record 1 = "new!\r\n")");
  EXPECT_EQ(lines[3], R"(21 LOAD "REC", 1, "3" [p.dcm:5] -> open REC 18 bytes; read REC 6 bytes at 12 (record 3); 1.1 = "cccc"; record 1 = "cccc\r\n")");
  // The new record is as long as the old one, so its neighbours keep their bytes and places.
  EXPECT_EQ(h.read_file("REC"), "aaaa\r\nnew!\r\ncccc\r\n");
}

TEST(TraceLog, MacroBytesHaveNoSourceLinesAndJumpToOffsets) {
  Harness h;
  // Only the assembled bytes reach the disk, not the label "top", so the trace can name the jump
  // target just by its offset, @0. DATA is never created: with it, the IF would jump back to BEEP
  // again and again.
  const language::Assembly assembly = language::assemble("top:    BEEP\n        IF DATA GOTO top\n        END\n");
  h.write_file("p.bin", std::string(assembly.file.begin(), assembly.file.end()));
  h.write_file("s", "ENTER\n");
  const ProcessOutcome o = run_traced(h, "p.bin", "-");
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.err, "0 BEEP -> beep\n1 IF DATA GOTO @0 -> cannot open DATA: No such file or directory; no jump\n5 END -> row 1 \"End of program\"; key ENTER; display cleared\n# exit 0\n");
}

TEST(TraceLog, AnIfSaysWhetherItJumped) {
  Harness h;
  h.write_file("DATA", "x\r\n");
  h.write_file("p.dcm",
               "top:    IF DATA GOTO there\n"
               "        BEEP\n"
               "there:  IF NOT DATA GOTO top\n"
               "        IF DATA GOTO next\n"  // its target is the next command: it falls through
               "next:   END\n");
  h.write_file("s", "ENTER\n");
  const ProcessOutcome o = run_traced(h, "p.dcm", "-");
  EXPECT_EQ(o.status, 0) << o.err;
  const std::vector<std::string_view> lines = split_lines(o.err);
  // Three IFs, END and the exit line. The BEEP at offset 4 has no line because the first IF jumps
  // over it, from 0 to 5.
  ASSERT_EQ(lines.size(), 5u) << o.err;
  EXPECT_EQ(lines[0], "0 IF DATA GOTO there [p.dcm:1] -> open DATA 3 bytes; jump to 5");
  EXPECT_EQ(lines[1], "5 IF NOT DATA GOTO top [p.dcm:3] -> open DATA 3 bytes; no jump");
  // DATA exists and the condition holds, yet this counts as no jump, since control goes to the
  // next command either way.
  EXPECT_EQ(lines[2], "9 IF DATA GOTO next [p.dcm:4] -> open DATA 3 bytes; no jump");
}

}  // namespace
