// dcterm test: test files run in their own processes, PASS/FAIL lines and a
// summary, snapshot updates, JUnit XML and program coverage.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>
#include <sstream>

#include "sim/observe/lcov.h"
#include "sim/test_runner/snapshot_update.h"
#include "sim/test_runner/test_file.h"
#include "support/harness.h"
#include "support/missing_part.h"
#include "support/process.h"

namespace {

// status is the exit code, or -1 when the shell itself did not exit normally. out and err hold the
// two streams separately, since many tests check which stream a text went to.
struct Outcome {
  int status;
  std::string out, err;
};

// Runs a command in the folder (ended after 60 s should it hang: status 124).
Outcome run_in(const std::string& folder, const std::string& command) {
  // Both files lie in the folder itself and the next run there overwrites them, so commands in one
  // folder must run one after the other.
  const std::string out = folder + "/.out", err = folder + "/.err";
  // The cd comes first, so relative paths in the command and both redirections are taken from the
  // folder. The redirections belong to the command behind the &&.
  const int raw = std::system(("cd " + folder + " && timeout 60 " + command + " >.out 2>.err").c_str());
  // std::system returns a wait status, not an exit code: an exit with 1 must be unpacked before it
  // compares equal to 1.
  return Outcome{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, file_text(out), file_text(err)};
}

// The arguments go through the shell as one string, so a caller can pass several, separated by
// blanks. Paths in them are relative to the folder, which is why the expected reports say
// t/a_pass.test.
Outcome dcterm_test(const std::string& folder, const std::string& arguments) {
  return run_in(folder, std::string(DCTERM_BINARY) + " test " + arguments);
}

// Waits for a key, loops on digits, ends on F4: INPUT, IF and GOTO on lines
// 3, 4 and 5, END on 6.
constexpr const char* kLoop =
    "        DATADEF\n"
    "        FIELD ALPHA, 0, 1\n"
    "again:  INPUT 0, 0, KEYPAD, 1.1, [KEY_F4]\n"
    "        IF RESULT == KEY_F4 GOTO done\n"
    "        GOTO again\n"
    "done:   END\n";

// Builds a whole display of eight rows: the given row, which must bring its own bars and 16
// columns, and seven blank ones. Each row ends with a newline.
std::string blank_rows(const std::string& first) {
  std::string rows = first + "\n";
  for (int i = 0; i < 7; ++i) rows += "|                |\n";
  return rows;
}

// A folder of tests: two that pass, three that fail in different ways.
struct Suite {
  Harness h;  // its disk is the scratch folder
  // The folders are made before the files that go into them. Paths inside a test file start from
  // that file's own folder: ../loop.dcm from t, ../../loop.dcm from t/more.
  Suite() {
    mkdir((h.disk + "/t").c_str(), 0755);
    mkdir((h.disk + "/t/more").c_str(), 0755);
    mkdir((h.disk + "/fixture").c_str(), 0755);
    h.write_file("loop.dcm", kLoop);
    // Jumps to itself and never waits for a key, so it takes the timeout to end a run of it.
    h.write_file("spin.dcm", "top: GOTO top\n");
    h.write_file("fixture/NOTE", "kept");
    h.write_file("t/a_pass.test", "program ../loop.dcm\ndisk ../fixture\ntype 5\nENTER\nexpect-field 1.1 \"5\"\n"
                                  "expect-file NOTE ../fixture/NOTE\nF4\nexpect-end\n");
    h.write_file("t/b_fail.test", "program ../loop.dcm\ntype 5\nENTER\nexpect-field 1.1 \"6\"\n");
    // The timeout of one second is shorter than the 60 seconds of run_in, so the runner reports
    // the hang itself.
    h.write_file("t/c_spin.test", "program ../spin.dcm\ntimeout 1\nexpect-end\n");
    // Sends no event: the test passes with the program still waiting at its first INPUT.
    h.write_file("t/more/d_pass.test", "# only a program\nprogram ../../loop.dcm\nexpect-row 0\n");
    h.write_file("t/more/e_bad.test", "program ../../loop.dcm\nPRESS\n");
    // Must not turn up in a report: a folder yields just its .test files.
    h.write_file("t/notes.txt", "not a test");
  }
};

// The report must come out the same with and without --jobs 3. c_spin needs a second to time out
// and still has to stand before d_pass, so the lines follow the order of the paths, not the order
// in which tests finish.
TEST(TestRunner, PrintsOneLineATestAndTheSummaryLastAndFailsWhenOneFailed) {
  Suite s;
  for (const char* jobs : {"", "--jobs 3 "}) {
    const Outcome o = dcterm_test(s.h.disk, std::string(jobs) + "t");
    EXPECT_EQ(o.status, 1) << o.out << o.err;
    std::istringstream lines(o.out);
    std::vector<std::string> heads;  // the PASS and FAIL lines and the summary
    // Details below a FAIL line are indented by two blanks and left out here; the display check
    // further down looks for them in the full output.
    for (std::string line; std::getline(lines, line);)
      if (line.rfind("  ", 0) != 0) heads.push_back(line);
    // The hint repeats the path of the binary under test, so the expected text has to be put
    // together at run time.
    const std::string again = std::string(" (run again: ") + DCTERM_BINARY + " test ";
    // Whole vectors are compared, so a missing, additional or misplaced line fails too.
    const std::vector<std::string> expected = {
        "PASS t/a_pass.test",
        "FAIL t/b_fail.test: t/b_fail.test:4: expected field 1.1 \"6\" but it is \"5\"" + again + "t/b_fail.test)",
        "FAIL t/c_spin.test: --timeout 1 reached at 0 GOTO (spin.dcm:1)" + again + "t/c_spin.test)",
        "PASS t/more/d_pass.test",
        "FAIL t/more/e_bad.test: t/more/e_bad.test:2: unknown event 'PRESS'" + again + "t/more/e_bad.test)",
        "2 passed, 3 failed",
    };
    EXPECT_EQ(heads, expected) << o.out;
    // The failure shows the display and where the program stood.
    EXPECT_NE(o.out.find("  the program waits at 5 INPUT (loop.dcm:3); the display:\n  |5               |"),
              std::string::npos)
        << o.out;
  }
  // Two runs have used the fixture by now. It must still hold its NOTE and have gained no DATA.
  EXPECT_EQ(s.h.read_file("fixture/NOTE"), "kept");
  EXPECT_FALSE(s.h.file_exists("fixture/DATA"));

  const Outcome passing = dcterm_test(s.h.disk, "t/a_pass.test t/more/d_pass.test");
  EXPECT_EQ(passing.status, 0) << passing.out;
  // Cuts out the last line. The output ends with a newline, so the search starts one character
  // before it, finds the newline that ends the line above, and + 1 steps to the start of the
  // summary.
  EXPECT_EQ(passing.out.substr(passing.out.rfind("\n", passing.out.size() - 2) + 1), "2 passed, 0 failed\n");
}

// The lines of a report that begin with PASS or FAIL.
std::vector<std::string> outcome_lines(const std::string& report) {
  std::istringstream lines(report);
  std::vector<std::string> kept;
  // The cut at the first colon drops the reason: "FAIL t/b_fail.test: t/b_fail.test:4: ..."
  // becomes "FAIL t/b_fail.test". A PASS line without a colon stays whole, because substr takes
  // npos as "to the end".
  for (std::string line; std::getline(lines, line);)
    if (line.rfind("PASS ", 0) == 0 || line.rfind("FAIL ", 0) == 0) kept.push_back(line.substr(0, line.find(':')));
  return kept;
}

// -k matches a part of the path, folders included, without regard to case: PASS finds a_pass and
// more finds both files in t/more. Several -k widen the choice, as a test needs to match just one
// of them.
TEST(TestRunner, DashKPicksTestsByPathAndListShowsThemWithoutRunning) {
  Suite s;
  struct Case {
    const char* arguments;
    int status;
    std::vector<std::string> shown;
  };
  // The status tells three results apart: 0 when the chosen tests passed, 1 when one failed, 5
  // when none ran.
  const Case cases[] = {
      {"-k PASS t", 0, {"PASS t/a_pass.test", "PASS t/more/d_pass.test"}},
      {"-k more t", 1, {"PASS t/more/d_pass.test", "FAIL t/more/e_bad.test"}},
      {"-k b_fail -k d_ t", 1, {"FAIL t/b_fail.test", "PASS t/more/d_pass.test"}},
      {"-k nothing t", 5, {}},
  };
  for (const Case& c : cases) {
    const Outcome o = dcterm_test(s.h.disk, c.arguments);
    EXPECT_EQ(o.status, c.status) << c.arguments << "\n" << o.out << o.err;
    EXPECT_EQ(outcome_lines(o.out), c.shown) << c.arguments;
  }
  // Status 5 has two causes, and the message on stderr names the one that applies: nothing matched
  // -k, or there was no .test file at all, as in the empty folder below.
  const Outcome none = dcterm_test(s.h.disk, "-k nothing t");
  EXPECT_EQ(none.err, "dcterm test: no test ran (none matched -k)\n");
  const Outcome list = dcterm_test(s.h.disk, "--list -k pass t");
  EXPECT_EQ(list.status, 0);
  EXPECT_EQ(list.out, "t/a_pass.test\nt/more/d_pass.test\n");
  EXPECT_FALSE(s.h.file_exists("t/.out.trace"));
  mkdir((s.h.disk + "/empty").c_str(), 0755);
  const Outcome empty = dcterm_test(s.h.disk, "empty");
  EXPECT_EQ(empty.status, 5);
  EXPECT_EQ(empty.out, "0 passed, 0 failed\n");
  EXPECT_EQ(empty.err, "dcterm test: no test ran (no .test file found)\n");
  // Listing nothing ends with 5 as well, just as running nothing does.
  EXPECT_EQ(dcterm_test(s.h.disk, "--list empty").status, 5);
}

TEST(TestRunner, TheTraceAndTheDiskOfEachFailedTestAreKeptWhereAsked) {
  Suite s;
  // Puts the constant x into record 1 and stores it, which creates DATA on the disk, then waits
  // for a key.
  s.h.write_file("store.dcm", "DATADEF\nFIELD CONST, 0, \"x\"\nPUTDATA 1\nSTOREDATA 1\nWAITKEY\nEND\n");
  s.h.write_file("t/f_store.test", "program ../store.dcm\ndisk ../fixture\nexpect-no-file DATA\n");
  // The first -k adds the two passing tests, needed to show that nothing is kept for them.
  const Outcome o = dcterm_test(s.h.disk, "--trace traces --keep-disks disks -k _pass -k store t");
  EXPECT_EQ(o.status, 1) << o.out << o.err;
  // The kept names are made from the path: the slash becomes an underscore and .test is dropped,
  // so t/f_store.test gives t_f_store directly in the folder asked for.
  EXPECT_NE(o.out.find("  kept: trace traces/t_f_store.trace\n  kept: disk disks/t_f_store\n"), std::string::npos) << o.out;
  EXPECT_NE(s.h.read_file("traces/t_f_store.trace").find("8 STOREDATA 1 [store.dcm:4] -> create DATA;"),
            std::string::npos);
  // The kept disk shows the state after the run: the DATA the program wrote, ended by CR LF, next
  // to the NOTE copied from the fixture.
  EXPECT_EQ(s.h.read_file("disks/t_f_store/DATA"), "x\r\n");
  EXPECT_EQ(s.h.read_file("disks/t_f_store/NOTE"), "kept");
  // Passing tests keep nothing.
  EXPECT_FALSE(s.h.file_exists("traces/t_a_pass.trace"));
  EXPECT_FALSE(s.h.file_exists("disks/t_a_pass"));
  // The command on the FAIL line runs the test again, failing as before.
  const std::string line = o.out.substr(o.out.find("FAIL t/f_store.test"));
  // 12 is the length of "(run again: ", so from points at the first character of the command; the
  // closing bracket before the line end stops it.
  const size_t from = line.find("(run again: ") + 12;
  const std::string again = line.substr(from, line.find(")\n") - from);
  // The command carries the test's path but neither --trace nor --keep-disks. It runs in the same
  // folder because that path is relative.
  EXPECT_EQ(again, std::string(DCTERM_BINARY) + " test t/f_store.test");
  const Outcome rerun = run_in(s.h.disk, again);
  EXPECT_EQ(rerun.status, 1);
  EXPECT_NE(rerun.out.find("FAIL t/f_store.test: t/f_store.test:3: expected no file DATA"), std::string::npos);
}

// Both tests run the same program in separate jobs, yet its warning may appear just once. It goes
// to stderr, leaves the report on stdout alone and does not turn a pass into a failure.
TEST(TestRunner, EachProgramShowsItsWarningsOnceAndDashWnoHidesThem) {
  Harness h;
  h.write_file("p.dcm", "unused: BEEP\n  END\n");
  for (const char* name : {"one.test", "two.test"}) h.write_file(name, "program p.dcm\n");
  const std::string warning = "p.dcm:1:1: warning: label 'unused' is never used: no GOTO or IF names it [-Wunused-label]\n";
  const Outcome o = dcterm_test(h.disk, "--jobs 2 one.test two.test");
  EXPECT_EQ(o.status, 0) << o.out;
  EXPECT_EQ(o.err, warning);
  EXPECT_EQ(o.out, "PASS one.test\nPASS two.test\n2 passed, 0 failed\n");
  const Outcome quiet = dcterm_test(h.disk, "-Wno-unused-label one.test two.test");
  EXPECT_EQ(quiet.err, "");
  // A misspelt warning name is a usage error, not ignored: otherwise the typing error would go
  // unnoticed. Only the first line of stderr is compared.
  const Outcome wrong = dcterm_test(h.disk, "-Wno-unused-lable one.test");
  EXPECT_EQ(wrong.status, 2);
  EXPECT_EQ(wrong.err.substr(0, wrong.err.find('\n') + 1),
            "dcterm test: -Wno-unused-lable: no warning is named 'unused-lable' (did you mean unused-label?)\n");
}

// The INPUT of kLoop takes the KEYPAD, so it refuses a scan. The message gives the script line and
// the event as read, with a 0 the script left out, and the display is still blank because nothing
// was typed.
TEST(TestRunner, AnEventTheProgramDoesNotTakeFailsNamingTheCommandAndShowingTheDisplay) {
  Harness h;
  h.write_file("loop.dcm", kLoop);
  h.write_file("scan.test", "program loop.dcm\nscan 123\n");
  const Outcome o = dcterm_test(h.disk, "scan.test");
  EXPECT_EQ(o.status, 1);
  EXPECT_NE(o.out.find("FAIL scan.test: the wait at 5 INPUT does not take the event of script line 2 (scan 123 0) (run again: " + std::string(DCTERM_BINARY) +
                       " test scan.test)\n"
                       "  the program waits at 5 INPUT (loop.dcm:3); the display:\n  |                |\n"),
            std::string::npos)
      << o.out;
}

// Both programs create DATA on a disk made from the same fixture, possibly at the same time. Each
// must find exactly its own record, and the fixture itself must stay without DATA.
TEST(TestRunner, EachTestRunsOnItsOwnCopyOfTheFixture) {
  Harness h;
  mkdir((h.disk + "/fixture").c_str(), 0755);
  h.write_file("store.dcm", "DATADEF\nFIELD CONST, 0, \"x\"\nPUTDATA 1\nSTOREDATA 1\nWAITKEY\nEND\n");
  h.write_file("x.want", "x\r\n");
  for (const char* name : {"one.test", "two.test"})
    h.write_file(name, "program store.dcm\ndisk fixture\nexpect-file DATA x.want\n");
  const Outcome o = dcterm_test(h.disk, "--jobs 2 one.test two.test");
  EXPECT_EQ(o.status, 0) << o.out;
  EXPECT_FALSE(h.file_exists("fixture/DATA"));
}

TEST(TestRunner, UpdateFillsScreenBlocksThatThenPassAndLaterFailWithBothScreensSideBySide) {
  Harness h;
  h.write_file("p.dcm", "TEXT 0, 0, \"Hello\"\nWAITKEY\nTEXT 0, 1, \"again\"\nWAITKEY\nEND\n");
  std::string old_rows;
  // Stale rows, narrower than the display, to show that an update replaces a filled block instead
  // of adding to it.
  for (int i = 0; i < 8; ++i) old_rows += "|old|\n";
  // The first block is empty and indented by two blanks; the second starts at the margin and holds
  // the stale rows.
  h.write_file("s.test", "program p.dcm\n  expect-screen\nENTER\nexpect-screen\n" + old_rows + "ENTER\n");
  // Without --update an empty block fails, so a forgotten one cannot pass as if it had been
  // checked.
  const Outcome fresh = dcterm_test(h.disk, "s.test");
  EXPECT_EQ(fresh.status, 1);
  EXPECT_NE(fresh.out.find("FAIL s.test: s.test:2: expected the screen of an empty block"), std::string::npos) << fresh.out;

  const Outcome update = dcterm_test(h.disk, "--update s.test");
  EXPECT_EQ(update.status, 0) << update.out;
  EXPECT_EQ(update.out, "updated s.test: 2 screens\nPASS s.test\n1 passed, 0 failed\n");
  // New rows take the indentation of their expect-screen line: two blanks for the first block,
  // none for the second. The other lines stay as they were.
  EXPECT_EQ(h.read_file("s.test"), "program p.dcm\n  expect-screen\n" + [] {
    std::string rows;
    for (const std::string& row : {std::string("|Hello           |")}) rows += "  " + row + "\n";
    for (int i = 0; i < 7; ++i) rows += "  |                |\n";
    return rows;
  }() + "ENTER\nexpect-screen\n" + "|Hello           |\n|again           |\n" + [] {
    std::string rows;
    for (int i = 0; i < 6; ++i) rows += "|                |\n";
    return rows;
  }() + "ENTER\n");
  EXPECT_EQ(dcterm_test(h.disk, "s.test").status, 0);

  // Changes one letter of the program while the test file keeps the screen recorded before, so the
  // first block no longer fits.
  h.write_file("p.dcm", "TEXT 0, 0, \"Hallo\"\nWAITKEY\nEND\n");
  const Outcome changed = dcterm_test(h.disk, "s.test");
  EXPECT_EQ(changed.status, 1);
  EXPECT_NE(changed.out.find("s.test:2: expected the screen of the block but row 0 is |Hallo           |, not |Hello           |"),
            std::string::npos) << changed.out;
  // The actual screen stands on the left and the expected one on the right. Rows that differ end
  // in <, equal rows such as the blank second one carry no mark.
  EXPECT_NE(changed.out.find("  |Hallo           |  |Hello           |  <\n  |                |  |                |\n"),
            std::string::npos) << changed.out;
}

// Lines with nothing to check and lines gone stale are rewritten alike;
// expect-highlight none, a claim on the whole display, is still checked.
TEST(TestRunner, UpdateFillsHighlightAndCursorLinesThatThenPass) {
  Harness h;
  h.write_file("m.dcm", "DATADEF\nFIELD ALPHA, 0, 3\nMENU 1, 1, 2, [\"One\", \"Two\"]\nINPUT 4, 5, KEYPAD, 1.1\nEND\n");
  h.write_file("s.test", "program m.dcm\nexpect-highlight 2\n  expect-cursor 0,0\nexpect-highlight 1 1-3\nENTER\n"
                         "expect-cursor\nexpect-highlight none\nENTER\nENTER\n");
  const Outcome fresh = dcterm_test(h.disk, "s.test");
  EXPECT_EQ(fresh.status, 1);
  EXPECT_NE(fresh.out.find("FAIL s.test: s.test:2: expected the highlight of row 2 but the line names no columns"),
            std::string::npos) << fresh.out;

  const Outcome update = dcterm_test(h.disk, "--update s.test");
  EXPECT_EQ(update.status, 1) << update.out;  // the menu's item is still inverse at the INPUT
  EXPECT_NE(update.out.find("updated s.test: 4 lines\nFAIL s.test: s.test:7: expected no highlight but row 2 is "
                            "highlighted at 1-3"), std::string::npos) << update.out;
  // Row 2 is inverse at 1-3, the three letters of "One"; row 1 has nothing inverse and gets none.
  // The cursor is hidden in the menu and stands at 4,5 in the INPUT, the position given in the
  // program.
  EXPECT_EQ(h.read_file("s.test"), "program m.dcm\nexpect-highlight 2 1-3\n  expect-cursor hidden\nexpect-highlight 1 none\n"
                                   "ENTER\nexpect-cursor 4,5\nexpect-highlight none\nENTER\nENTER\n");

  // The same test with the true claim, row 2 still highlighted, in place of the false one.
  h.write_file("s.test", "program m.dcm\nexpect-highlight 2 1-3\nexpect-cursor hidden\nENTER\nexpect-cursor 4,5\n"
                         "expect-highlight 2 1-3\nENTER\nENTER\n");
  EXPECT_EQ(dcterm_test(h.disk, "s.test").status, 0);
}

TEST(TestRunner, UpdateReplacesOnlyTheBlocksAndLinesTheRunReached) {
  const std::string text = "a\nexpect-screen\n|x|\n|y|\nb\n  expect-screen\nc\n  expect-cursor\nexpect-highlight 1\n"
                           "expect-highlight 2 none\n";
  // An update starts with a line number of the old text. A number alone is followed by the eight
  // rows of a screen; a number with text replaces that one line.
  const std::string updates = "2\n" + blank_rows("|one  x x        |") + "6\n" + blank_rows("|two             |") +
                              "8 expect-cursor 3,1\n10 expect-highlight 2 0-15\n";
  std::string rows1 = blank_rows("|one  x x        |");
  std::string rows2;
  std::istringstream in(blank_rows("|two             |"));
  for (std::string row; std::getline(in, row);) rows2 += "  " + row + "\n";
  // The numbers keep counting in the old text: the first block grows from two rows to eight, and
  // 6, 8 and 10 must still hit the lines they meant. The updates carry no indentation, so it has
  // to come from the old lines.
  const UpdatedText updated = apply_display_updates(text, updates);
  EXPECT_EQ(updated.text, "a\nexpect-screen\n" + rows1 + "b\n  expect-screen\n" + rows2 +
                              "c\n  expect-cursor 3,1\nexpect-highlight 1\nexpect-highlight 2 0-15\n");
  EXPECT_EQ(updated.screens, 2u);
  EXPECT_EQ(updated.lines, 2u);
  // Without updates the text comes back unchanged.
  EXPECT_EQ(apply_display_updates(text, "").text, text);
}

TEST(TestRunner, JunitFileIsWellFormedAndCountsTheFailures) {
  Suite s;
  // Markup and a control byte in a message must not break the file.
  s.h.write_file("t/more/f_markup.test", "program ../../loop.dcm\nexpect-row 0 <&\"\x01>\n");
  const Outcome o = dcterm_test(s.h.disk, "--junit out.xml t");
  EXPECT_EQ(o.status, 1);
  const std::string xml = s.h.read_file("out.xml");
  // Six tests are the five of the suite and f_markup; the four failures are b_fail, c_spin, e_bad
  // and f_markup.
  EXPECT_NE(xml.find("<testsuites tests=\"6\" failures=\"4\""), std::string::npos) << xml;
  // The folder becomes the class name with dots for slashes, and the file name without .test
  // becomes the test's name.
  EXPECT_NE(xml.find("<testcase classname=\"t.more\" name=\"d_pass\" file=\"t/more/d_pass.test\""), std::string::npos);
  EXPECT_NE(xml.find("<failure message=\"--timeout 1 reached at 0 GOTO (spin.dcm:1)\">"), std::string::npos);
  // XML 1.0 has no way to write the byte 1, not even as a character reference, so it is replaced
  // by a question mark.
  EXPECT_NE(xml.find("&lt;&amp;&quot;?&gt;"), std::string::npos) << xml;
  // A real XML parser has the last word where one is installed. The checks above do not need it
  // and have run by then.
  if (std::system("command -v xmllint >/dev/null") != 0) SKIP_FOR_MISSING_PART("xmllint is not installed (package libxml2-utils)");
  const Outcome lint = run_in(s.h.disk, "xmllint --noout out.xml");
  EXPECT_EQ(lint.status, 0) << lint.err;
}

TEST(TestRunner, JunitToADashGoesToStdoutAndTheReportToStderr) {
  Suite s;
  const Outcome o = dcterm_test(s.h.disk, "--junit - t/a_pass.test t/more/d_pass.test");
  EXPECT_EQ(o.status, 0) << o.err;
  // rfind with position 0 matches only at the very start, so nothing may come before the XML.
  EXPECT_EQ(o.out.rfind("<?xml", 0), 0u) << o.out;
  EXPECT_NE(o.out.find("<testsuites tests=\"2\" failures=\"0\""), std::string::npos) << o.out;
  EXPECT_EQ(o.err, "PASS t/a_pass.test\nPASS t/more/d_pass.test\n2 passed, 0 failed\n");
  // The dash must not be taken as the name of a file.
  EXPECT_FALSE(s.h.file_exists("-"));

  // One stdout cannot carry both.
  const Outcome both = dcterm_test(s.h.disk, "--junit - --coverage - t/a_pass.test");
  EXPECT_EQ(both.status, 2);
  // The clash is found before anything is written, so stdout stays empty.
  EXPECT_EQ(both.out, "");
  EXPECT_EQ(both.err.substr(0, both.err.find('\n')), "dcterm test: --junit - and --coverage - cannot both write to stdout");
}

// INPUT three times (two digits, then F4), the IF each time after it: taken
// once, not taken twice.
constexpr const char* kLoopCoverage =
    "BRDA:4,0,0,1\nBRDA:4,0,1,2\nBRF:2\nBRH:2\n"
    "DA:1,1\nDA:3,3\nDA:4,3\nDA:5,2\nDA:6,1\nLF:5\nLH:5\nend_of_record\n";

// Runs the program directly, without the test runner. It leaves loop.dcm and the script s in the
// folder, and callers go on to use them.
Outcome run_loop_with_coverage(const Harness& h, const std::string& tracefile) {
  h.write_file("loop.dcm", kLoop);
  h.write_file("s", "type 1\nENTER\ntype 2\nENTER\nF4\nENTER\n");
  return run_in(h.disk, std::string(DCTERM_BINARY) + " --disk . --program loop.dcm --script s --coverage " + tracefile);
}

TEST(Coverage, CountsEachLineAndBothWaysOfEachIf) {
  Harness h;
  const Outcome o = run_loop_with_coverage(h, "c.info");
  EXPECT_EQ(o.status, 0) << o.err;
  const std::string info = h.read_file("c.info");
  EXPECT_EQ(info, "TN:\nSF:" + h.disk + "/loop.dcm\n" + kLoopCoverage) << info;

  // A program without source has no lines to count.
  h.write_source("END\n");
  const Outcome bytes = run_in(h.disk, std::string(DCTERM_BINARY) + " --disk . --program MACRO --script s --coverage c2.info");
  EXPECT_EQ(bytes.status, 2);
  EXPECT_NE(bytes.err.find("--coverage needs a program run from source"), std::string::npos) << bytes.err;
}

TEST(Coverage, TheRunnerSumsTheTestsAndMarksIfsThatNeverRan) {
  Harness h;
  h.write_file("loop.dcm", kLoop);
  h.write_file("one.test", "program loop.dcm\ntype 1\nENTER\ntype 2\nENTER\nF4\nENTER\nexpect-end\n");
  h.write_file("two.test", "program loop.dcm\ntype 1\nENTER\ntype 2\nENTER\nF4\nENTER\nexpect-end\n");
  h.write_file("none.test", "program loop.dcm\nexpect-row 0\n");
  const Outcome o = dcterm_test(h.disk, "--coverage all.info one.test two.test");
  EXPECT_EQ(o.status, 0) << o.out;
  std::string error;
  const auto merged = parse_lcov(h.read_file("all.info"), error);
  ASSERT_TRUE(merged) << error;
  const FileCoverage& file = merged->at(h.disk + "/loop.dcm");
  EXPECT_EQ(file.lines, (std::map<int, uint64_t>{{1, 2}, {3, 6}, {4, 6}, {5, 4}, {6, 2}}));
  EXPECT_EQ(file.branches.at({4, 0, 0}), 2);
  EXPECT_EQ(file.branches.at({4, 0, 1}), 4);

  EXPECT_EQ(dcterm_test(h.disk, "--coverage none.info none.test").status, 0);
  // none.test stops at the first INPUT, before the IF. lcov writes a dash for a branch whose
  // condition never ran, as opposed to 0 for one that ran and did not go that way.
  EXPECT_NE(h.read_file("none.info").find("BRDA:4,0,0,-\nBRDA:4,0,1,-\nBRF:2\nBRH:0\n"), std::string::npos)
      << h.read_file("none.info");

  if (std::system("command -v genhtml >/dev/null") != 0) SKIP_FOR_MISSING_PART("genhtml is not installed (package lcov)");
  const Outcome html = run_in(h.disk, "genhtml --branch-coverage -o html all.info");
  EXPECT_EQ(html.status, 0) << html.out << html.err;
  EXPECT_TRUE(h.file_exists("html/index.html"));
}

TEST(Coverage, ADashWritesTheTracefileToStdoutAndTheRunnersReportToStderr) {
  Harness h;
  const Outcome run = run_loop_with_coverage(h, "-");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "TN:\nSF:" + h.disk + "/loop.dcm\n" + kLoopCoverage);

  // loop.dcm is still there from the run above.
  h.write_file("one.test", "program loop.dcm\ntype 1\nENTER\ntype 2\nENTER\nF4\nENTER\nexpect-end\n");
  const Outcome tests = dcterm_test(h.disk, "--coverage - one.test");
  EXPECT_EQ(tests.status, 0) << tests.err;
  EXPECT_EQ(tests.out, "TN:\nSF:" + h.disk + "/loop.dcm\n" + kLoopCoverage);
  EXPECT_EQ(tests.err, "PASS one.test\n1 passed, 0 failed\n");
  EXPECT_FALSE(h.file_exists("-"));
}

TEST(Coverage, TracefilesReadBackAndMergeByLineAndBranch) {
  std::string error;
  const auto a = parse_lcov("SF:p.dcm\nDA:3,1\nBRDA:3,0,0,-\nBRDA:3,0,1,-\nend_of_record\n", error);
  // The name after TN and the third field of a DA record are accepted, and neither is written out
  // again.
  const auto b = parse_lcov("TN:x\nSF:p.dcm\nDA:3,2,abc\nDA:4,0\nBRDA:3,0,0,1\nBRDA:3,0,1,0\nend_of_record\n", error);
  ASSERT_TRUE(a && b) << error;
  Coverage sum = *a;
  merge_coverage(sum, *b);
  EXPECT_EQ(lcov_text(sum), "TN:\nSF:p.dcm\nBRDA:3,0,0,1\nBRDA:3,0,1,0\nBRF:2\nBRH:1\nDA:3,3\nDA:4,0\nLF:2\nLH:1\nend_of_record\n");
  // In order: a record before any SF, a line number that is no number, a BRDA without its count,
  // and a negative count.
  for (const char* bad : {"DA:1,1\n", "SF:p\nDA:x,1\n", "SF:p\nBRDA:1,0,0\n", "SF:p\nDA:1,-1\n"})
    EXPECT_FALSE(parse_lcov(bad, error)) << bad;
}

TEST(TestFile, HeadersComeFirstAndTheScriptKeepsItsLineNumbers) {
  Harness h;
  // Mixes in what editors leave behind: a byte order mark, a CR LF line end, a comment and an
  // empty line among the headers.
  h.write_file("a.test", "\xEF\xBB\xBFprogram p.dcm\r\n# fixture\ndisk fix\nclock 2024-03-07T14:05:09\n"
                         "max-commands 50\ntimeout 2.5\ndisk-read-only\ndisk-full-after 21\n\nENTER\nclock 2025-01-01T00:00:00\nprogram x\n");
  std::string error;
  const std::optional<TestFile> t = read_test_file(h.disk + "/a.test", error);
  ASSERT_TRUE(t) << error;
  // The paths of program and disk are joined to the folder of the test file.
  EXPECT_EQ(t->program, h.disk + "/p.dcm");
  EXPECT_EQ(t->disk, h.disk + "/fix");
  EXPECT_EQ(t->timeout, 2.5);
  // The remaining headers become command line options in the order of the file. timeout is not
  // among them, as it has its own field.
  EXPECT_EQ(t->arguments, (std::vector<std::string>{"--clock", "2024-03-07T14:05:09", "--max-commands", "50",
                                                    "--disk-read-only", "--disk-full-after", "21"}));
  // Behind the first script line, clock is an event and program no header.
  EXPECT_EQ(t->script, "\n# fixture\n\n\n\n\n\n\n\nENTER\nclock 2025-01-01T00:00:00\nprogram x\n");
  // A missing value, a timeout of zero, one that is no number, and a value behind a header that
  // takes none.
  for (const char* bad : {"program\n", "timeout 0\n", "timeout x\n", "disk-read-only yes\n"}) {
    h.write_file("b.test", bad);
    EXPECT_FALSE(read_test_file(h.disk + "/b.test", error)) << bad;
    EXPECT_NE(error.find("b.test:1: "), std::string::npos) << error;
  }
}

TEST(TestRunner, UsageErrorsEndWithStatusTwo) {
  Harness h;
  h.write_file("bad.test", "program p.dcm\ntimeout soon\n");
  EXPECT_EQ(dcterm_test(h.disk, "").status, 2);
  EXPECT_EQ(dcterm_test(h.disk, "--jobs 0 .").status, 2);
  EXPECT_EQ(dcterm_test(h.disk, "--frobnicate .").status, 2);
  EXPECT_EQ(dcterm_test(h.disk, "no-such-folder").status, 2);
  // A bad header is a failure of that test, not a usage error, so the status is 1. It is reported
  // although p.dcm does not exist.
  const Outcome header = dcterm_test(h.disk, "bad.test");
  EXPECT_EQ(header.status, 1);
  EXPECT_NE(header.out.find("FAIL bad.test: bad.test:2: timeout needs seconds"), std::string::npos) << header.out;
  const Outcome help = dcterm_test(h.disk, "--help");
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("--update"), std::string::npos);
}

}  // namespace
