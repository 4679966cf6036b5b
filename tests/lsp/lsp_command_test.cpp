// dctool lsp as a process: its arguments, its exit status at the end of the
// input with and without shutdown, and what it says of a dropped frame.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

namespace fs = std::filesystem;

std::string frame(const std::string& body) { return "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body; }

// Gives each test a directory of its own for the files in, out and err. run() writes the first and
// has the shell fill the other two, and read() fetches them afterwards.
class LspCommand : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "dctool_lsp_XXXXXX").string();
    // mkdtemp writes the real name over the XXXXXX in place, so it needs the string's own writable
    // buffer, and pattern is a usable path only after the call.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    directory_ = pattern;
  }
  void TearDown() override { fs::remove_all(directory_); }

  std::string read(const char* name) const {
    std::ifstream in(directory_ / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  // dctool lsp ARGUMENTS with INPUT on standard input; its status.
  int run(const std::string& arguments, const std::string& input) const {
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before the shell opens it as input.
    std::ofstream(directory_ / "in", std::ios::binary) << input;
    // The shell empties out and err at each run, so read() shows the last run only.
    const std::string command = std::string(DCTOOL_BINARY) + " lsp " + arguments + " <" + (directory_ / "in").string() +
                                " >" + (directory_ / "out").string() + " 2>" + (directory_ / "err").string();
    const int status = std::system(command.c_str());
    // std::system returns a wait status that has to be decoded. -1 cannot be mistaken for an exit
    // code, as those run from 0 to 255.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  fs::path directory_;
};

TEST_F(LspCommand, EndsWithZeroOnlyAfterShutdownAndExit) {
  const std::string initialize = frame(R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{}})");
  const std::string shutdown = frame(R"({"jsonrpc":"2.0","id":2,"method":"shutdown"})");
  const std::string exit = frame(R"({"jsonrpc":"2.0","method":"exit"})");
  // The bad frame stands between initialize and shutdown, so status 0 and the answer to id 2 show
  // that the server read on after dropping it.
  EXPECT_EQ(run("", initialize + "Content-Length: x\r\n\r\n" + shutdown + exit), 0);
  EXPECT_NE(read("out").find(R"("id":2,"jsonrpc":"2.0","result":null)"), std::string::npos) << read("out");
  // The whole of standard error is compared, so one more line of diagnostics would fail here.
  EXPECT_EQ(read("err"), "dctool lsp: dropped a frame: a Content-Length that is not a number\n");
  EXPECT_EQ(run("--stdio", initialize + exit), 1) << "exit without shutdown";
  EXPECT_EQ(run("", initialize), 1) << "the input ends";
}

TEST_F(LspCommand, HelpAndUnknownArguments) {
  EXPECT_EQ(run("--help", ""), 0);
  EXPECT_NE(read("out").find("usage: dctool lsp"), std::string::npos);
  // Status 2 keeps a wrong argument apart from the 1 of a session that ends without shutdown.
  EXPECT_EQ(run("--tcp", ""), 2);
  EXPECT_NE(read("err").find("dctool lsp: unknown argument --tcp"), std::string::npos);
}

}  // namespace
