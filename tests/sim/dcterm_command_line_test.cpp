// dcterm's command line as a user types it: each line with its exit status
// and the first line it prints (on stdout, or on stderr when stdout is empty).
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <sstream>

#include "support/harness.h"
#include "support/process.h"

namespace {

// Each case is a shell line, compared by its exit status and the first line it prints. run_line
// puts in the binary's path, runs the line in the disk folder and collects both streams; check
// walks a table of such lines and lets matches compare the text. SetUp writes the few files that
// the lines name by relative path, and the lines of one test share that folder. Where the lines
// after the first matter too, a test calls run_line itself and compares the whole of stderr.
struct Printed {
  int status;
  std::string first_line;
  std::string err;
};

std::string replaced(std::string text, const std::string& name, const std::string& value) {
  // The search goes on behind the inserted value, so a value that contains the name cannot make
  // the loop endless.
  for (size_t at = text.find(name); at != std::string::npos; at = text.find(name, at + value.size()))
    text.replace(at, name.size(), value);
  return text;
}

// Text without a newline is returned whole, since find then gives npos; empty text gives an empty
// line.
std::string first_line_of(const std::string& text) { return text.substr(0, text.find('\n')); }

// Runs a shell command line in the disk folder with $DCTERM for the binary;
// stdin is empty unless the line says otherwise.
Printed run_line(const Harness& h, const std::string& line) {
  const std::string out = h.disk + "/.out", err = h.disk + "/.err";
  // The parentheses make the outer redirections defaults for the whole line: "<p.dcm" inside
  // replaces the empty stdin, and a pipe's last command still writes to .out. The timeout covers
  // only the first command of a pipe.
  const std::string command = "cd " + h.disk + " && (timeout 20 " + replaced(line, "$DCTERM", DCTERM_BINARY) +
                              ") </dev/null >" + out + " 2>" + err;
  const int raw = std::system(command.c_str());
  // A run that writes to both streams is judged by stdout; the whole of stderr is kept for failure
  // messages and exact comparisons.
  const std::string printed = file_text(out).empty() ? file_text(err) : file_text(out);
  return Printed{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, first_line_of(printed), file_text(err)};
}

// A first line ending in '*' is matched up to there.
bool matches(const std::string& first_line, const std::string& expected) {
  // rfind from position 0 can match only at the start, so this is a test for a prefix. "dcterm
  // 0.1.0 (commit *" thus takes any commit. The check for an empty text comes first because back()
  // needs a character.
  if (!expected.empty() && expected.back() == '*') return first_line.rfind(expected.substr(0, expected.size() - 1), 0) == 0;
  return first_line == expected;
}

class DctermCommandLine : public ::testing::Test {
 protected:
  void SetUp() override {
    h.write_file("p.dcm", "  TEXT 0, 0, \"hi\"\n  END\n");
    h.write_file("s", "ENTER\n");
    h.write_file("t.test", "program p.dcm\nENTER\n");
    // A name that starts with a dash can be given as the program only after "--".
    h.write_file("-odd.dcm", "  END\n");
    h.write_file("keys", "F1 ENTER\n");
  }
  void check(const std::vector<std::tuple<std::string, int, std::string>>& cases) {
    // The checks inside do not stop the test, so one wrong line does not hide the results of those
    // after it.
    for (const auto& [line, status, first] : cases) {
      const Printed p = run_line(h, line);
      EXPECT_EQ(p.status, status) << line << "\n" << p.err;
      EXPECT_TRUE(matches(p.first_line, first)) << line << "\n  printed: " << p.first_line << "\n  expected: " << first;
    }
  }
  // Built anew for each test, as the fixture is, so files written by one test are not seen by
  // another.
  Harness h;
};

TEST_F(DctermCommandLine, TheFormsOfOptionsAndTheProgramAsAnOperand) {
  // In the line with tail the status is that of tail, so there only the text tells about dcterm.
  // In the trace line "2>&1 >/dev/null" sends stderr to the captured stdout first and then drops
  // the screens, so the first line is the trace's.
  check({
      {"$DCTERM --version", 0, "dcterm 0.1.0 (commit *"},
      {"$DCTERM -V", 0, "dcterm 0.1.0 (commit *"},
      {"$DCTERM --help", 0, "usage: dcterm [OPTION]... [PROGRAM]"},
      {"$DCTERM -h", 0, "usage: dcterm [OPTION]... [PROGRAM]"},
      {"$DCTERM --disk=. --script=s --screens=- --program=p.dcm", 0, "screen 1"},
      {"$DCTERM -d . --script s --screens - p.dcm", 0, "screen 1"},
      {"$DCTERM p.dcm --script s --screens -", 0, "screen 1"},
      {"$DCTERM --script s --screens - -- -odd.dcm", 0, "screen 1"},
      {"$DCTERM --script s --screens - - <p.dcm", 0, "screen 1"},
      {"$DCTERM --script - --screens - p.dcm <s", 0, "screen 1"},
      {"$DCTERM --script s --screens - --disk-read-only --disk-full-after 0x10 -Wno-unused-label p.dcm", 0, "screen 1"},
      {"$DCTERM --test - --program p.dcm --screens - <t.test", 0, "screen 1"},
      {"$DCTERM --script s p.dcm --fw-log - | tail -1", 0, "fw_serial_init 0x91"},
      {"$DCTERM --script s --screens - --program - <p.dcm --trace - 2>&1 >/dev/null", 0, "0 TEXT 0, 0, \"hi\" [<stdin>:1]*"},
  });
}

TEST_F(DctermCommandLine, AMistakeIsOneLineThenTheUsageLine) {
  // --dis is refused though it is the start of just the option it suggests: names are not
  // completed. --frobnicate resembles no option and gets no suggestion. "--disk=" counts as a
  // missing value, the same as --disk at the end of the line.
  check({
      {"$DCTERM --dsik .", 2, "dcterm: unknown option '--dsik' (did you mean --disk?)"},
      {"$DCTERM --dis .", 2, "dcterm: unknown option '--dis' (did you mean --disk?)"},
      {"$DCTERM --frobnicate", 2, "dcterm: unknown option '--frobnicate'"},
      {"$DCTERM -x", 2, "dcterm: unknown option '-x'"},
      {"$DCTERM --disk", 2, "dcterm: --disk needs a value"},
      {"$DCTERM --disk=", 2, "dcterm: --disk needs a value"},
      {"$DCTERM --mono=yes", 2, "dcterm: --mono takes no value"},
      {"$DCTERM p.dcm p.dcm", 2, "dcterm: one program to run, not 2"},
      {"$DCTERM --program p.dcm p.dcm", 2, "dcterm: a program and --program: give one"},
      {"$DCTERM --script s --clock 2024-02-30T00:00:00", 2, "dcterm: --clock needs a moment *"},
      {"$DCTERM --clock 2024-01-01T00:00:00 --clock-from 2024-01-01T00:00:00", 2,
       "dcterm: --clock and --clock-from exclude each other"},
      {"$DCTERM --timeout 0", 2, "dcterm: --timeout needs a number of seconds greater than 0, such as 30 or 0.5"},
      {"$DCTERM --dap-port 65536", 2, "dcterm: --dap-port needs a port number from 0 to 65535"},
      {"$DCTERM --script s --disk-full-after -1", 2, "dcterm: --disk-full-after needs a number of bytes from 0"},
      {"$DCTERM --script s --disk-read-only=yes", 2, "dcterm: --disk-read-only takes no value"},
      {"$DCTERM --script s -Wno-unused-lable p.dcm", 2,
       "dcterm: -Wno-unused-lable: no warning is named 'unused-lable' (did you mean unused-label?)"},
      {"$DCTERM --dap --disk-read-only", 2, "dcterm: --disk-read-only does nothing with --dap: *"},
  });
  // The table compares first lines only; this one pins all three lines of a mistake: the message,
  // the usage and the hint.
  const Printed p = run_line(h, "$DCTERM --dsik .");
  EXPECT_EQ(p.err,
            "dcterm: unknown option '--dsik' (did you mean --disk?)\n"
            "usage: dcterm [OPTION]... [PROGRAM]\n"
            "try 'dcterm --help'\n");
}

TEST_F(DctermCommandLine, AnOptionThatDoesNothingInTheChosenRunIsRefusedWithTheReason) {
  // The message names the option as it was typed, -d and not --disk, and calls an operand PROGRAM.
  // --mono stands before --script in one line, so the refusal cannot depend on the mode being
  // given first. "--script - -" is refused because both would read the same stdin. The last lines
  // choose no script, test or --dap, and must be refused before a window takes the terminal.
  check({
      {"$DCTERM --script s --keymap keys", 2, "dcterm: --keymap does nothing with --script: keys come from the script"},
      {"$DCTERM --script s --record r", 2,
       "dcterm: --record does nothing with --script: the script already is the run's record"},
      {"$DCTERM --script s --scanner codes", 2,
       "dcterm: --scanner does nothing with --script: barcodes come from the script's scan lines"},
      {"$DCTERM --mono --script s", 2, "dcterm: --mono does nothing with --script: a headless run draws no window"},
      {"$DCTERM --test t.test --keymap keys", 2, "dcterm: --keymap does nothing with --test: keys come from the script"},
      {"$DCTERM --dap --disk .", 2, "dcterm: --disk does nothing with --dap: the editor's launch request sets up the run"},
      {"$DCTERM --dap --script s", 2, "dcterm: --script does nothing with --dap: *"},
      {"$DCTERM --dap --dap-port 0", 2, "dcterm: --dap-port does nothing with --dap: *"},
      {"$DCTERM --dap p.dcm", 2, "dcterm: PROGRAM does nothing with --dap: *"},
      {"$DCTERM -d . --dap", 2, "dcterm: -d does nothing with --dap: *"},
      {"$DCTERM --script s --test t.test", 2, "dcterm: --script and --test exclude each other"},
      {"$DCTERM --script s --update-screens u", 2,
       "dcterm: --update-screens does nothing without --test: it writes the displays a test file expects"},
      {"$DCTERM --script - -", 2, "dcterm: only one of --program, --script and --test can read stdin (-)"},
      // The window's own terminal is stdin and stdout.
      {"$DCTERM --scanner - p.dcm", 2, "dcterm: --scanner - would read the window's keys: give a file"},
      {"$DCTERM - ", 2, "dcterm: --program - would read the window's keys: give a file"},
      {"$DCTERM --screens - p.dcm", 2, "dcterm: --screens - would write into the window: give a file"},
      {"$DCTERM --record - p.dcm", 2, "dcterm: --record - would write into the window: give a file"},
      {"$DCTERM --keymap /nonexistent p.dcm", 2, "dcterm: cannot read key map /nonexistent: No such file or directory"},
  });
}

TEST_F(DctermCommandLine, TheTestSubcommand) {
  // Behind the word test the options are a set of their own, and the messages begin with "dcterm
  // test:". Short and long forms are both tried, a value after "=" as well as after a blank. The 0
  // for -j is one below its range, and the message again names the option as typed.
  check({
      {"$DCTERM test --version", 0, "dcterm 0.1.0 (commit *"},
      {"$DCTERM test -h", 0, "usage: dcterm test [OPTION]... PATH..."},
      {"$DCTERM test --jobs=2 t.test", 0, "PASS t.test"},
      {"$DCTERM test -j 2 -t 5 -- t.test", 0, "PASS t.test"},
      {"$DCTERM test", 2, "dcterm test: name a .test file or a folder"},
      {"$DCTERM test -j 0 t.test", 2, "dcterm test: -j needs a number from 1 to 256"},
      {"$DCTERM test --updat t.test", 2, "dcterm test: unknown option '--updat' (did you mean --update?)"},
      {"$DCTERM test --timeout=soon t.test", 2, "dcterm test: --timeout needs seconds, more than 0 and at most 86400"},
  });
  // The usage line and the hint must be those of the subcommand, not of dcterm itself.
  const Printed p = run_line(h, "$DCTERM test --frob");
  EXPECT_EQ(p.err, "dcterm test: unknown option '--frob'\nusage: dcterm test [OPTION]... PATH...\ntry 'dcterm test --help'\n");
}

}  // namespace
