// Inputs that are no regular file, or have no end, named to every command
// that reads one: each line ends at once (a FIFO never holds the open up, a
// device is never read) with its status and the first line on stderr.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <tuple>

namespace {

namespace fs = std::filesystem;

// The search goes on behind the inserted value, so a path that happens to contain the name is not
// expanded again; the name must not be empty.
std::string replaced(std::string text, const std::string& name, const std::string& value) {
  for (size_t at = text.find(name); at != std::string::npos; at = text.find(name, at + value.size()))
    text.replace(at, name.size(), value);
  return text;
}

// Prepares one input of each troublesome kind per test: a FIFO, directories and an overlong
// program, beside small valid files that bring a command as far as the input under test. The
// endless input is the system's /dev/zero.
class NamedInputs : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "named_inputs_XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    directory_ = pattern;
    // Nothing ever writes to this FIFO, so a plain blocking open for reading would wait forever; a
    // command has to look at the kind of file first.
    ASSERT_EQ(mkfifo((directory_ / "fifo").c_str(), 0600), 0);
    fs::create_directory(directory_ / "disk");
    fs::create_directory(directory_ / "in");
    write("p.dcm", "  TEXT 0, 0, \"hi\"\n  WAITKEY\n  END\n");
    write("s", "ENTER\n");
    write("t.test", "program p.dcm\nENTER\n");
    write("host.script", "host-file fifo\nENTER\n");
    write("file.script", "ENTER\nexpect-file DATA fifo\n");
    write("sent.script", "ENTER\nexpect-sent /dev/zero\n");
    // More than the program area holds: its head is a program that ends at once.
    write("long", std::string(5000, '\xFF'));
  }
  void TearDown() override { fs::remove_all(directory_); }

  // Binary mode writes the bytes unchanged, and the stream is closed before the next statement.
  void write(const std::string& name, const std::string& content) const {
    std::ofstream(directory_ / name, std::ios::binary) << content;
  }
  std::string read(const std::string& name) const {
    std::ifstream in(directory_ / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  // The status and the first line on stderr; a line still running after 20 s is ended (status 124).
  std::pair<int, std::string> run(const std::string& line) const {
    // The outer redirections apply to the whole group, and a row's own "</dev/zero" takes
    // precedence over the empty standard input for its command.
    const std::string command = "cd " + directory_.string() + " && (timeout -s KILL 20 " +
                                replaced(replaced(line, "$DCTOOL", DCTOOL_BINARY), "$DCTERM", DCTERM_BINARY) +
                                ") </dev/null >.out 2>.err";
    const int raw = std::system(command.c_str());
    const std::string err = read(".err");
    // Only standard error is looked at, so an expected empty text means that the command gave no
    // message there. A shell that did not exit normally gives -1.
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, err.substr(0, err.find('\n'))};
  }

  // Runs the rows in order in one folder and compares the first line exactly, without a wildcard.
  // A mismatch does not stop the rows after it.
  void check(const std::vector<std::tuple<std::string, int, std::string>>& cases) const {
    for (const auto& [line, status, first] : cases) {
      const auto [got_status, got_first] = run(line);
      EXPECT_EQ(got_status, status) << line << "\n" << read(".err");
      EXPECT_EQ(got_first, first) << line;
    }
  }

  fs::path directory_;
};

TEST_F(NamedInputs, DctermRefusesWhatIsNoRegularFileAndReadsNoInputPastItsCap) {
  // Standard input from /dev/zero never ends, so the size message can appear only if reading stops
  // at the cap; big.dcm, at 2 MiB, is over the same 1 MiB for a named file. In the null device row
  // the script is empty: TEXT takes bytes 0 to 6, so the program waits at 7, and status 3 tells
  // this from the status 2 of a refused input. An overlong program is no error: of 5000 bytes the
  // first 4096 run. The row that copies MACRO to the disk stands last because the file stays
  // there.
  check({
      {"$DCTERM --disk disk --script s --program fifo", 2, "dcterm: cannot read program fifo: a FIFO, not a regular file"},
      {"$DCTERM --disk disk --script s --program /dev/zero", 2,
       "dcterm: cannot read program /dev/zero: a device, not a regular file"},
      {"$DCTERM --disk disk --script s --program disk", 2,
       "dcterm: cannot read program disk: a directory, not a regular file"},
      {"$DCTERM --disk disk --script s --program - </dev/zero", 2,
       "dcterm: cannot read program <stdin>: larger than 1 MiB, the most for a macro source"},
      {"truncate -s 2M big.dcm && $DCTERM --disk disk --script s big.dcm", 2,
       "dcterm: cannot read program big.dcm: larger than 1 MiB, the most for a macro source"},
      {"$DCTERM --disk disk --script fifo p.dcm", 2, "dcterm: cannot read script fifo: a FIFO, not a regular file"},
      {"$DCTERM --disk disk --script /dev/zero p.dcm", 2,
       "dcterm: cannot read script /dev/zero: a device, not a regular file"},
      {"$DCTERM --disk disk --script - p.dcm </dev/zero", 2,
       "dcterm: cannot read script <stdin>: larger than 64 MiB, the most for a script"},
      {"$DCTERM --disk disk --test fifo", 2, "dcterm: cannot read test fifo: a FIFO, not a regular file"},
      {"$DCTERM --disk disk --script host.script p.dcm", 2,
       "dcterm: host.script:1: cannot read host-file fifo: a FIFO, not a regular file"},
      {"$DCTERM --disk disk --script file.script p.dcm", 2,
       "dcterm: file.script:2: cannot read expect-file fifo: a FIFO, not a regular file"},
      {"$DCTERM --disk disk --script sent.script p.dcm", 2,
       "dcterm: sent.script:2: cannot read expect-sent /dev/zero: a device, not a regular file"},
      {"$DCTERM --disk disk --keymap fifo p.dcm", 2, "dcterm: cannot read key map fifo: a FIFO, not a regular file"},
      // The null device is the empty file.
      {"$DCTERM --disk disk --script /dev/null --screens /dev/null p.dcm", 3,
       "dcterm: the script has nothing more for the wait at 7 WAITKEY"},
      {"$DCTERM --disk disk --script s --program long", 0, "dcterm: warning: program long holds 5000 bytes: runs only the first 4096 bytes"},
      {"cp long disk/MACRO && $DCTERM --disk disk --script s", 0,
       "dcterm: warning: MACRO on the disk holds 5000 bytes: runs only the first 4096 bytes"},
  });
}

TEST_F(NamedInputs, TheTestRunnersReportMustBeAFileOrTheNullDevice) {
  // Here the FIFO and the directory are named as outputs. The null device row shows that the test
  // itself passes, so the refusals come from the report's path; its single ENTER answers the
  // WAITKEY of p.dcm.
  check({
      {"$DCTERM test t.test --junit fifo", 2, "dcterm test: cannot write fifo: a FIFO, not a regular file"},
      {"$DCTERM test t.test --coverage disk", 2, "dcterm test: cannot write disk: a directory, not a regular file"},
      {"$DCTERM test t.test --junit /dev/null", 0, ""},
  });
}

TEST_F(NamedInputs, DctoolRefusesWhatIsNoRegularFileAndReadsNoInputPastItsCap) {
  // An unreadable input gives status 1 in dctool, where dcterm gives 2, and collect reports it
  // with 4. For dis a large named file is only a warning, 1G being 1024 * 1024 * 1024 = 1073741824
  // bytes, while endless standard input is refused at the cap. The send row then resizes the same
  // huge to 65 MiB, just over its 64 MiB limit. truncate sets a length without writing data, so
  // these sizes cost little.
  check({
      {"$DCTOOL asm fifo", 1, "dctool asm: cannot read fifo: a FIFO, not a regular file"},
      {"$DCTOOL asm /dev/zero", 1, "dctool asm: cannot read /dev/zero: a device, not a regular file"},
      {"$DCTOOL asm - </dev/zero", 1,
       "dctool asm: cannot read standard input: larger than 1 MiB, the most for a macro source"},
      {"$DCTOOL dis fifo", 1, "dctool dis: cannot read fifo: a FIFO, not a regular file"},
      {"$DCTOOL dis /dev/zero", 1, "dctool dis: cannot read /dev/zero: a device, not a regular file"},
      {"$DCTOOL dis - </dev/zero", 1,
       "dctool dis: cannot read standard input: larger than 1 MiB, the most for a macro source"},
      {"truncate -s 1G huge && $DCTOOL dis huge -o out.dcm", 0,
       "dctool dis: warning: huge holds 1073741824 bytes: only the first 4096 are a program"},
      {"$DCTOOL send fifo --line /dev/null", 1, "dctool send: cannot read fifo: a FIFO, not a regular file"},
      {"$DCTOOL send - --line /dev/null </dev/zero", 1,
       "dctool send: cannot read standard input: larger than 64 MiB, the most for a file sent to the terminal"},
      {"truncate -s 65M huge && $DCTOOL send huge --line /dev/null", 1,
       "dctool send: cannot read huge: larger than 64 MiB, the most for a file sent to the terminal"},
      {"$DCTOOL bind fifo --runtime $DCTERM -o bound", 1, "dctool bind: cannot read fifo: a FIFO, not a regular file"},
      {"$DCTOOL bind long --runtime /dev/zero -o bound", 1,
       "dctool bind: cannot read /dev/zero: a device, not a regular file"},
      {"$DCTOOL collect --inbox in --listen 127.0.0.1:0 --layout fifo:1", 4,
       "collect: fifo: cannot read the program: a FIFO, not a regular file"},
  });
}

}  // namespace
