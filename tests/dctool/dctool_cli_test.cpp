// The dctool executable: subcommands, help, exit status, files written or not.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

namespace fs = std::filesystem;

class DctoolCli : public ::testing::Test {
 protected:
  void SetUp() override {
    // A folder no other run can have, whichever suites run at once.
    std::string pattern = (fs::temp_directory_path() / "dctool_cli_XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    directory_ = pattern;
  }
  void TearDown() override { fs::remove_all(directory_); }

  std::string path(const std::string& name) const { return (directory_ / name).string(); }

  void write(const std::string& name, const std::string& content) const {
    std::ofstream(path(name), std::ios::binary) << content;
  }
  std::string read(const std::string& name) const {
    std::ifstream in(path(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  // Runs dctool with arguments; stdout and stderr go to files "out" and "err".
  int run(const std::string& arguments) const {
    std::string command = std::string(DCTOOL_BINARY) + " " + arguments + " >" + path("out") + " 2>" + path("err");
    int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  fs::path directory_;
};

TEST_F(DctoolCli, HelpListsTheSubcommandsAndEachSubcommandHasItsOwn) {
  EXPECT_EQ(run("--help"), 0);
  EXPECT_NE(read("out").find("asm"), std::string::npos);
  EXPECT_NE(read("out").find("dis"), std::string::npos);
  EXPECT_EQ(run("asm --help"), 0);
  EXPECT_NE(read("out").find("usage: dctool asm SOURCE"), std::string::npos);
  EXPECT_EQ(run("dis --help"), 0);
  EXPECT_NE(read("out").find("usage: dctool dis MACRO"), std::string::npos);
  EXPECT_EQ(run("frobnicate"), 2);
  EXPECT_NE(read("err").find("unknown command 'frobnicate'"), std::string::npos);
  EXPECT_EQ(run(""), 2);
}

TEST_F(DctoolCli, AssemblesWritesListingAndDisassemblesBack) {
  write("p.dcm", "loop:   TEXT 0, 1, \"Hello\"\n        WAITKEY\n        GOTO loop\n");
  ASSERT_EQ(run("asm " + path("p.dcm") + " -o " + path("MACRO") + " --listing " + path("p.lst")), 0) << read("err");
  std::string macro = read("MACRO");
  EXPECT_EQ(macro, std::string("\x03\x00\x01\x00Hello\x00\x0C\x01\x00\x00", 14) + std::string(10, '\xFF'));
  EXPECT_NE(read("p.lst").find("  10 000A  0C                           2          WAITKEY"), std::string::npos) << read("p.lst");
  ASSERT_EQ(run("dis " + path("MACRO") + " -o " + path("back.dcm")), 0) << read("err");
  ASSERT_EQ(run("asm " + path("back.dcm") + " -o " + path("MACRO2")), 0) << read("err");
  EXPECT_EQ(read("MACRO2"), macro);
  ASSERT_EQ(run("dis --addresses " + path("MACRO")), 0);
  EXPECT_NE(read("out").find(";   10 000A  0C"), std::string::npos) << read("out");
}

TEST_F(DctoolCli, ErrorsGoToStandardErrorWithStatusOneAndNoFileIsWritten) {
  write("bad.dcm", "  TEXT 0, 0, \"ok\"\n  GOTO nowhere\n  PUTDATA 0\n");
  EXPECT_EQ(run("asm " + path("bad.dcm") + " -o " + path("MACRO") + " --listing " + path("bad.lst")), 1);
  EXPECT_EQ(read("err"), path("bad.dcm") + ":2:8: error: label 'nowhere' is never defined\n" + path("bad.dcm") +
                             ":3:11: error: table number 0 is outside 1 to 10\n");
  EXPECT_FALSE(fs::exists(path("MACRO")));
  EXPECT_FALSE(fs::exists(path("bad.lst")));
  EXPECT_EQ(run("asm " + path("missing.dcm") + " -o " + path("MACRO")), 1);
  EXPECT_NE(read("err").find("cannot read"), std::string::npos);
  EXPECT_EQ(run("asm --bogus"), 2);
}

TEST_F(DctoolCli, UsageErrorsAndFailingOutputsEndWithTheirStatus) {
  write("p.dcm", "  TEXT 0, 0, \"a~b\"\n  END\n");
  ASSERT_EQ(run("asm " + path("p.dcm") + " -o " + path("MACRO")), 0) << read("err");
  const struct {
    std::string arguments;
    int status;
    const char* message;
  } cases[] = {
      // /dev/full takes the bytes and fails only when they are flushed at the close.
      {"asm " + path("p.dcm") + " -o /dev/full", 1, "/dev/full"},
      {"asm " + path("p.dcm") + " -o " + path("M2") + " --listing /dev/full", 1, "/dev/full"},
      {"dis " + path("MACRO") + " -o /dev/full", 1, "/dev/full"},
      {"asm " + path("p.dcm") + " " + path("p.dcm") + " -o " + path("M3"), 2, ""},
      {"dis " + path("MACRO") + " " + path("MACRO"), 2, ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(run(c.arguments), c.status) << c.arguments;
    EXPECT_NE(read("err").find(c.message), std::string::npos) << c.arguments << ": " << read("err");
  }
  EXPECT_FALSE(fs::exists(path("M3")));
}

TEST_F(DctoolCli, DisWritesATildeAsItself) {
  write("p.dcm", "  TEXT 0, 0, \"a~b\"\n  END\n");
  ASSERT_EQ(run("asm " + path("p.dcm") + " -o " + path("MACRO")), 0) << read("err");
  ASSERT_EQ(run("dis " + path("MACRO")), 0) << read("err");
  EXPECT_NE(read("out").find("\"a~b\""), std::string::npos) << read("out");
}

TEST_F(DctoolCli, WarningsAreShownAndTheProgramWrittenUnlessWerrorOrSilenced) {
  write("w.dcm", "  TEXT 13, 7, KEY_F4\n  END\n");
  const std::string warning = path("w.dcm") + ":1:8: warning: the key label of 3 characters reaches the last cell "
                                              "(column 15, row 7): the display scrolls up one row [-Wdisplay-scroll]\n";
  EXPECT_EQ(run("asm " + path("w.dcm") + " -o " + path("MACRO")), 0);
  EXPECT_EQ(read("err"), warning);
  EXPECT_TRUE(fs::exists(path("MACRO")));
  EXPECT_EQ(run("asm -w " + path("w.dcm") + " -o " + path("QUIET")), 0);
  EXPECT_EQ(read("err"), "");
  EXPECT_TRUE(fs::exists(path("QUIET")));
  EXPECT_EQ(run("asm --werror " + path("w.dcm") + " -o " + path("STRICT") + " --listing " + path("w.lst")), 1);
  EXPECT_NE(read("err").find(":1:8: error: the key label"), std::string::npos) << read("err");
  EXPECT_NE(read("err").find("scrolls up one row [-Werror=display-scroll]\n"), std::string::npos) << read("err");
  EXPECT_FALSE(fs::exists(path("STRICT")));
  EXPECT_FALSE(fs::exists(path("w.lst")));
  // Off by name, and on again by a later option; --werror spares what is off.
  EXPECT_EQ(run("asm -Wno-display-scroll --werror " + path("w.dcm") + " -o " + path("NAMED")), 0);
  EXPECT_EQ(read("err"), "");
  EXPECT_EQ(run("asm -Wno-display-scroll -Wdisplay-scroll " + path("w.dcm") + " -o " + path("NAMED")), 0);
  EXPECT_EQ(read("err"), warning);
  EXPECT_EQ(run("asm -Wno-display-scrol " + path("w.dcm") + " -o " + path("NAMED")), 2);
  const std::string err = read("err");
  EXPECT_EQ(err.substr(0, err.find('\n') + 1),
            "dctool asm: -Wno-display-scrol: no warning is named 'display-scrol' (did you mean display-scroll?)\n");
}

TEST_F(DctoolCli, HelloExampleAssembles) {
  EXPECT_EQ(run("asm " + std::string(DCTERM_E2E_DIR) + "/../../examples/hello.dcm -o " + path("MACRO")), 0) << read("err");
  EXPECT_GT(read("MACRO").size(), 10u);
}

}  // namespace
