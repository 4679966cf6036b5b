// File names from macro programs that try to leave the disk directory: every
// command that names a file touches nothing outside it.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include "core/state.h"
#include "support/harness.h"

namespace {

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(DiskBoundary, NamesLeavingTheDiskTouchNothingOutsideIt) {
  Harness h;
  const std::string outside = h.disk;
  h.disk = outside + "/disk";
  mkdir(h.disk.c_str(), 0755);
  std::ofstream(outside + "/SECRET") << "keep me\r\n";
  const std::string names[] = {"..\\SECRET", "../SECRET", "A:..\\SECRET", "disk\\..\\..\\SECRET",
                               outside + "/SECRET", "..\\NEW", "CON", "NUL.TXT", "AUX"};
  for (const std::string& dos_name : names) {
    std::string name;  // as a string of the macro source
    for (char c : dos_name) name += c == '\\' ? std::string("\\\\") : std::string(1, c);
    const std::string program = R"(
        DATADEF
        FIELD   ALPHA, FORMAT_PAD, 7 = "written"
        PUTDATA 1
        STORE   ")" + name + R"(", 1, "1"
        LOAD    ")" + name + R"(", 1, "1"
        FIND    "keep me", ")" + name + R"(", 1.1
        IF      FILE ")" + name + R"(" GOTO seen
        SEND    ")" + name + R"("
        SET     1.1 = FILE_SIZE(")" + name + R"(")
        RECEIVE ")" + name + R"("
        DELETE  ")" + name + R"("
        END
seen:   BEEP
        END
)";
    h.write_source(program);
    const RunResult r = h.run("ENTER");  // RECEIVE cannot create its file, so it reads nothing
    EXPECT_EQ(r.code, 0) << dos_name << ": " << r.end_reason;
    EXPECT_EQ(slurp(outside + "/SECRET"), "keep me\r\n") << dos_name;
    EXPECT_EQ(ResultCode, 255) << dos_name;  // the reception could not create its file
    EXPECT_NE(r.screens.back().find("beeps 0"), std::string::npos) << dos_name;  // IF FILE saw nothing
    EXPECT_EQ(r.serial_out.find("keep"), std::string::npos) << dos_name;          // SEND sent nothing of it
    struct stat st {};
    EXPECT_NE(stat((outside + "/NEW").c_str(), &st), 0) << dos_name;
  }
  h.disk = outside;
}

}  // namespace
