// MACRO files that are damaged, empty or cannot be read: the runtime runs what
// it could load, or the program already in its area, and ends quietly.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include "support/harness.h"

namespace {

// A program that touches most subsystems, so that its prefixes stop inside
// every kind of operand.
constexpr const char* kProgram = R"(
        DATADEF
        FIELD   ALPHA, FORMAT_PAD|FORMAT_LEFT, 13
        FIELD   CONST, 0, ";"
        FIELD   NUMERIC, FORMAT_PAD, -5, 2 = "0"
        FIELD   DATE, 0
again:  CLEAR
        TEXT    0, 0, "Article:"
        INPUT   0, 1, KEYPAD|SCANNER, 1.1, [KEY_F4]
        IF      RESULT == KEY_F4 GOTO done
        INPUT   0, 3, KEYPAD, 1.3
        SET     1.3 * "1.5"
        FIND    1.1, "ART", 1.1
        MENU    0, 1, 1, ["Store", "Skip"], ALLOW_F4
        IF      RESULT != '1' GOTO again
        PUTDATA 1
        STOREDATA 1
        STORE   "REC", 1, "0"
        LOAD    "REC", 1, "1"
        FILTER  1.1, "0123456789", KEEP
        GOTO    again
done:   SEND    ""
        CONFIG  CONFIG_BAUD_RATE, "19200"
        INKEY   15, 7, [KEY_ENTER]
        END
)";

constexpr const char* kKeys =
    "scan 4006381333931 18\ntype 12\nENTER\nENTER\ntype 7\nENTER\nENTER\nF4\nENTER\nENTER\nENTER\n";

TEST(MacroFile, EveryPrefixOfAProgramRunsOrEndsQuietly) {
  Harness source;
  source.write_source(kProgram);
  const std::string bytes = source.read_file("MACRO");
  ASSERT_GT(bytes.size(), 100u);
  for (size_t n = 0; n <= bytes.size(); ++n) {
    Harness h;
    h.command_limit = 5000;
    h.write_file("MACRO", bytes.substr(0, n));
    const RunResult r = h.run(kKeys);
    ASSERT_TRUE(r.code == 0 || r.code == 3) << "prefix of " << n << " bytes";
    ASSERT_FALSE(r.screens.empty());
  }
}

TEST(MacroFile, EmptyOrUnreadableMacroRunsTheEmptyProgram) {
  Harness empty;
  empty.write_file("MACRO", "");
  EXPECT_EQ(empty.run("ENTER").rows(1)[1], "End of program  ");

  Harness directory;  // a MACRO that is no file at all
  mkdir((directory.disk + "/MACRO").c_str(), 0755);
  const RunResult r = directory.run("ENTER");
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.rows(1)[1], "End of program  ");
}

}  // namespace
