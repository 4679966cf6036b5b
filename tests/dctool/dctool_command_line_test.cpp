// dctool's command lines as a user types them: each line with its exit
// status and the first line it prints (on stdout, or on stderr when stdout
// is empty).
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <tuple>

namespace {

namespace fs = std::filesystem;

// Textual substitution done before the shell sees the line. The search resumes behind the inserted
// value, so a value that itself contains the name is not expanded again. The name must not be
// empty, since an empty string is found at every position.
std::string replaced(std::string text, const std::string& name, const std::string& value) {
  for (size_t at = text.find(name); at != std::string::npos; at = text.find(name, at + value.size()))
    text.replace(at, name.size(), value);
  return text;
}

// Each test gets its own new folder holding the same three files. Within one test the folder is
// kept between command lines, so a later row can use what an earlier row wrote, and the order of
// rows matters.
class DctoolCommandLine : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "dctool_command_line_XXXXXX").string();
    // mkdtemp replaces the XXXXXX in place, so it needs the writable buffer of the string, and the
    // folder's name is known only after the call.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    directory_ = pattern;
    write("p.dcm", "  TEXT 0, 0, \"hi\"\n  END\n");
    // A name that begins with a dash looks like an option; the row with "--" uses it to show that
    // what follows is taken as a file.
    write("-odd.dcm", "  TEXT 0, 0, \"hi\"\n  END\n");
    write("F", "line\r\n");
  }
  void TearDown() override { fs::remove_all(directory_); }

  // Binary mode keeps "\r\n" as given. The temporary stream is closed at the end of the statement,
  // so the content is on disk before a command reads it.
  void write(const std::string& name, const std::string& content) const {
    std::ofstream(directory_ / name, std::ios::binary) << content;
  }
  // A file that cannot be opened reads as an empty string, the same as an empty file.
  std::string read(const std::string& name) const {
    std::ifstream in(directory_ / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  // Runs a shell command line in the folder with $DCTOOL and $DCTERM for the
  // binaries; the status and the first line printed.
  std::pair<int, std::string> run(const std::string& line) const {
    // The parentheses make the outer redirections cover the whole line, including pipes and "&&"
    // chains. A command gets an empty standard input unless the row gives it another with "<" or a
    // pipe.
    const std::string command = "cd " + directory_.string() + " && (" +
                                replaced(replaced(line, "$DCTOOL", DCTOOL_BINARY), "$DCTERM", DCTERM_BINARY) +
                                ") </dev/null >.out 2>.err";
    const int raw = std::system(command.c_str());
    // Standard error counts only when nothing at all was printed on standard output, so a row that
    // expects an error message also shows that standard output stayed empty.
    const std::string printed = read(".out").empty() ? read(".err") : read(".out");
    // system() gives a wait status, not an exit code, so it is unpacked here; -1 stands for a
    // shell that did not exit normally. Without a newline, find gives npos and substr keeps the
    // whole text.
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, printed.substr(0, printed.find('\n'))};
  }

  // A first line ending in '*' is matched up to there.
  void check(const std::vector<std::tuple<std::string, int, std::string>>& cases) const {
    for (const auto& [line, status, first] : cases) {
      const auto [got_status, got_first] = run(line);
      // The .err file still belongs to this row here, because the next run overwrites it. EXPECT
      // rather than ASSERT lets the remaining rows run after a mismatch.
      EXPECT_EQ(got_status, status) << line << "\n" << read(".err");
      // For "dctool 0.1.0 (commit *" the star is dropped and the 21 characters before it must
      // stand at position 0, so the commit itself may vary. An expected text without the star must
      // match the whole first line.
      const bool prefix = !first.empty() && first.back() == '*';
      EXPECT_TRUE(prefix ? got_first.rfind(first.substr(0, first.size() - 1), 0) == 0 : got_first == first)
          << line << "\n  printed: " << got_first << "\n  expected: " << first;
    }
  }

  fs::path directory_;
};

TEST_F(DctoolCommandLine, VersionHelpAndCommands) {
  // The version and help options are answered even after a command whose required arguments are
  // absent. The unknown commands show both outcomes of the suggestion: "asmm" is close enough to a
  // command to get one, "--frobnicate" is not.
  check({
      {"$DCTOOL --version", 0, "dctool 0.1.0 (commit *"},
      {"$DCTOOL -V", 0, "dctool 0.1.0 (commit *"},
      {"$DCTOOL asm --version", 0, "dctool 0.1.0 (commit *"},
      {"$DCTOOL dis -V", 0, "dctool 0.1.0 (commit *"},
      {"$DCTOOL bind --version", 0, "dctool 0.1.0 (commit *"},
      {"$DCTOOL send -V", 0, "dctool 0.1.0 (commit *"},
      {"$DCTOOL receive --version", 0, "dctool 0.1.0 (commit *"},
      {"$DCTOOL -h", 0, "usage: dctool COMMAND [ARGUMENTS]"},
      {"$DCTOOL send -h", 0, "usage: dctool send FILE --line PATH [--baud N] [--no-checksum] [--wait-confirm SECONDS]"},
      {"$DCTOOL", 2, "dctool: no command given"},
      {"$DCTOOL asmm p.dcm", 2, "dctool: unknown command 'asmm' (did you mean asm?)"},
      {"$DCTOOL --frobnicate", 2, "dctool: unknown command '--frobnicate'"},
  });
  // The table compares only first lines, so this line is run for its side effect on .err, and the
  // full three-line message is read from there.
  run("$DCTOOL recieve");
  EXPECT_EQ(read(".err"),
            "dctool: unknown command 'recieve' (did you mean receive?)\n"
            "usage: dctool COMMAND [ARGUMENTS]\n"
            "try 'dctool --help'\n");
}

TEST_F(DctoolCommandLine, AsmDisAndBindReadAndWriteStandardStreams) {
  // A pipeline's status is that of its last command, so an asm failure in front of dis shows only
  // through the printed line. The 18 bytes of the first row are 7 for TEXT (03 00 00 00 68 69 00),
  // 1 for END and 10 for the trailer. The comparison of M2 with M relies on the M left by the rows
  // before it.
  check({
      {"$DCTOOL asm - -o - <p.dcm | $DCTOOL dis -", 0, "; <stdin>: 18 bytes, the last ten of them the trailer"},
      {"$DCTOOL asm p.dcm --output=- | $DCTOOL dis --addresses - | grep TEXT", 0, "        TEXT      0, 0, \"hi\"*"},
      {"$DCTOOL asm -w p.dcm -o M && $DCTOOL dis -a M -o - | grep TEXT", 0,
       "        TEXT      0, 0, \"hi\"                    ;    0 0000  03 00 00 00 68 69 00"},
      {"$DCTOOL asm p.dcm -o M -l -", 0, " dec  hex  bytes                     line  source"},
      {"$DCTOOL asm -o M2 -- -odd.dcm && cmp -s M2 M && echo same", 0, "same"},
      {"printf '  GOTO x\\n' | $DCTOOL asm -", 1, "<stdin>:1:8: error: label 'x' is never defined"},
      {"$DCTOOL asm p.dcm -o M && $DCTOOL bind - --runtime=$DCTERM -o - <M >bound && chmod +x bound && "
       "./bound --version",
       0, "dcterm 0.1.0 (commit *"},
  });
}

TEST_F(DctoolCommandLine, MistakesAreOneLineThenTheUsageLine) {
  // Rows with status 2 fail on the command line itself: M is never created in this test, yet "dis
  // M M" complains of the second name and not of an absent file. A repeated option is reported
  // under its first spelling, with the second in brackets only if it differs. The tcp row is a
  // well-formed command that fails later, hence status 4 and a message matched only by its start.
  check({
      {"$DCTOOL asm", 2, "dctool asm: no source file"},
      {"$DCTOOL asm --dsik p.dcm", 2, "dctool asm: unknown option '--dsik'"},
      {"$DCTOOL asm --listin=x p.dcm", 2, "dctool asm: unknown option '--listin' (did you mean --listing?)"},
      {"$DCTOOL asm p.dcm -o", 2, "dctool asm: -o needs a value"},
      {"$DCTOOL asm p.dcm -o - --listing -", 2,
       "dctool asm: the program and the listing cannot both go to standard output"},
      {"$DCTOOL asm --werror=yes p.dcm", 2, "dctool asm: --werror takes no value"},
      {"$DCTOOL dis M M", 2, "dctool dis: more than one program file"},
      {"$DCTOOL dis", 2, "dctool dis: no program file"},
      {"$DCTOOL dis M -o a --output b", 2, "dctool dis: -o is given twice (as --output): 'a' and 'b'; give it once"},
      {"$DCTOOL send F --line a -l b", 2, "dctool send: --line is given twice (as -l): 'a' and 'b'; give it once"},
      {"$DCTOOL receive F -l a -t 1 -l b", 2, "dctool receive: -l is given twice: 'a' and 'b'; give it once"},
      {"$DCTOOL bind M -o x", 2, "dctool bind: needs MACRO, --runtime and -o"},
      {"$DCTOOL bind - -r - -o x", 2, "dctool bind: MACRO and --runtime cannot both be standard input"},
      {"$DCTOOL send F", 2, "dctool send: no --line"},
      {"$DCTOOL send F -l /dev/null -b 9601", 2, "dctool send: -b needs a rate of the terminal's table, not 9601"},
      {"$DCTOOL send F --line=/dev/null --fast", 2, "dctool send: unknown option '--fast'"},
      {"$DCTOOL receive --line=x", 2, "dctool receive: no FILE"},
      {"$DCTOOL receive F -l x --timeout soon", 2, "dctool receive: --timeout needs a number of seconds, not soon"},
      {"$DCTOOL receive F G -l x", 2, "dctool receive: more than one file"},
      {"$DCTOOL send - --line tcp:127.0.0.1:1 <F", 4, "dctool send: *"},
  });
  // Reads the whole of standard error, to fix that the usage line is the one of the asm command
  // and not the general one.
  run("$DCTOOL asm -q p.dcm");
  EXPECT_EQ(read(".err"),
            "dctool asm: unknown option '-q'\n"
            "usage: dctool asm SOURCE [-o MACRO] [--listing FILE] [--werror | -w] [-Wno-NAME]...\n"
            "try 'dctool asm --help'\n");
}

}  // namespace
