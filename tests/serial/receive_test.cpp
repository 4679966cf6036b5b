/*
 * Plays host bytes and key presses into a RECEIVE program and checks the result code, the files
 * left on the disk and the order of the line operations. A Reception does the whole run in its
 * constructor, so a test only inspects what it left. A transfer is content, STX, the decimal
 * checksum as text and a second STX. The full directory listing matters as much as the content,
 * since it would reveal a leftover partial file.
 */
#include <dirent.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "core/state.h"
#include "support/harness.h"

namespace {

// Every name in the disk directory, hidden ones included, sorted.
std::vector<std::string> disk_entries(const Harness& h) {
  std::vector<std::string> names;
  DIR* dir = opendir(h.disk.c_str());
  while (dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  closedir(dir);
  // readdir promises no order, so the names are sorted to compare with fixed lists.
  std::sort(names.begin(), names.end());
  return names;
}

// The added line feed makes the last line match to its end. A text of several lines matches only
// when they follow each other directly in the log.
bool logged(const RunResult& r, const std::string& line) { return r.fw_log.find(line + "\n") != std::string::npos; }

// RECEIVE into ART (or the program given), then END; the script's last ENTER
// answers "End of program".
struct Reception {
  Harness h;
  RunResult r;
  uint8_t result = 0;
  explicit Reception(const std::string& script, const std::string& program = "RECEIVE \"ART\"",
                     const char* existing = nullptr) {
    if (existing != nullptr) h.write_file("ART", existing);
    h.write_source(program + "\nEND\n");
    r = h.run(script + "\nENTER");
    // ResultCode is global, so it is copied before another Reception in the same test can
    // overwrite it.
    result = ResultCode;
  }
};

// In a raw string the backslashes reach the script as written, and the script decodes them. The
// checksum is 65 + 66 + 67 = 198; CR and LF do not count.
const char* const kGoodTransfer = R"(host AB\r\nC\r\n\x02198\x02)";

TEST(Receive, CorrectTrailerGivesTheContentAndResultZero) {
  Reception t(kGoodTransfer);
  ASSERT_EQ(t.r.code, 0) << t.r.end_reason;
  EXPECT_EQ(t.result, 0);
  EXPECT_EQ(t.h.read_file("ART"), "AB\r\nC\r\n");
  EXPECT_EQ(disk_entries(t.h), (std::vector<std::string>{"ART", "MACRO"}));
  EXPECT_TRUE(logged(t.r, "fw_port_control 0x01\nfw_serial_init 0x71"));
  EXPECT_TRUE(logged(t.r, "fw_port_control 0x00\nfw_delay 0x03 0xe8\nfw_serial_init 0x91"));
}

TEST(Receive, SuccessReplacesAnExistingFile) {
  // The lower-case name must reach the same file, so the listing still shows a single ART.
  Reception t(kGoodTransfer, "RECEIVE \"art\"", "old content");
  EXPECT_EQ(t.result, 0);
  EXPECT_EQ(t.h.read_file("ART"), "AB\r\nC\r\n");
  EXPECT_EQ(disk_entries(t.h), (std::vector<std::string>{"ART", "MACRO"}));
}

TEST(Receive, ContentComesInPiecesAndSkipsZeroBytes) {
  // The checksum is split into "19" and "8", so the trailer has to be collected across separate
  // arrivals too.
  Reception t(R"(host A\x00B
host \x01C
host \x02
host 19
host 8\x02)");
  EXPECT_EQ(t.result, 0);
  EXPECT_EQ(t.h.read_file("ART"), "AB\x01" "C");  // 0x01 is kept but not counted
}

TEST(Receive, ContentLargerThanOneWriteBlockArrivesWhole) {
  const std::string content(10000, 'z');
  // The sum is 10000 * 122 = 1220000, which also shows that it is not cut to 16 bits.
  Reception t("host " + content + "\\x02" + std::to_string(10000 * 'z') + "\\x02");
  EXPECT_EQ(t.result, 0);
  EXPECT_EQ(t.h.read_file("ART"), content);
}

// A failed reception leaves an existing file as it was, and no file where
// there was none; no partial file is left beside it.
TEST(Receive, FailuresKeepThePreviousFileAndLeaveNothingBehind) {
  struct Case {
    const char* what;
    std::string script;
  };
  // The right checksum for AB is 65 + 66 = 131. "0131" and "+131" have that value and still fail,
  // so the text has to match exactly. An STX inside the content ends it early, and "B" is then
  // taken as the checksum.
  const Case cases[] = {
      {"wrong sum", R"(host AB\x02132\x02)"},
      {"leading zero", R"(host AB\x020131\x02)"},
      {"plus sign", R"(host AB\x02+131\x02)"},
      {"empty checksum", R"(host AB\x02\x02)"},
      {"STX in the content", R"(host A\x02B\x02)"},
      {"checksum text of 300 characters", "host AB\\x02" + std::string(300, '1') + "\\x02"},
      {"F4", "host AB\nF4"},
      {"raw 0x84", "host AB\nkey 0x84"},
      {"F4 in the trailer", "host AB\\x0213\nF4"},
  };
  for (const Case& c : cases) {
    for (const char* existing : {"old\r\n", static_cast<const char*>(nullptr)}) {
      Reception t(c.script, "RECEIVE \"ART\"", existing);
      ASSERT_EQ(t.r.code, 0) << c.what << ": " << t.r.end_reason;
      EXPECT_EQ(t.result, 255) << c.what;
      if (existing != nullptr) {
        EXPECT_EQ(t.h.read_file("ART"), existing) << c.what;
        EXPECT_EQ(disk_entries(t.h), (std::vector<std::string>{"ART", "MACRO"})) << c.what;
      } else {
        EXPECT_EQ(disk_entries(t.h), std::vector<std::string>{"MACRO"}) << c.what;
      }
    }
  }
}

TEST(Receive, OtherKeysAreReadAndIgnored) {
  Reception t("host AB\nENTER\nkey 0x89\n" + std::string(R"(host \x02131\x02)"));
  // F4 (0x89) ends it after all: ENTER alone does not.
  EXPECT_EQ(t.result, 255);
  // Without F4 the same transfer succeeds, and the content shows that the keys did not get into
  // it.
  Reception u("host AB\nENTER\nCLR\n" + std::string(R"(host \x02131\x02)"));
  EXPECT_EQ(u.result, 0);
  EXPECT_EQ(u.h.read_file("ART"), "AB");
}

TEST(Receive, NothingAfterTheSecondStxIsRead) {
  Reception t(R"(host AB\x02131\x02XYZ)");
  EXPECT_EQ(t.result, 0);
  EXPECT_EQ(t.h.read_file("ART"), "AB");
  // The bytes behind the trailer stay on the line, untaken, and do not hold
  // back the key that answers "End of program".
  EXPECT_EQ(t.r.code, 0) << t.r.end_reason;
}

TEST(Receive, NameTheDiskRefusesFailsAtOnceButStillPausesAndResetsTheLine) {
  for (const char* name : {"", ".hidden", "CON", "..\\\\OUT", "NODIR\\\\X"}) {
    Harness h;
    h.write_file("DATA", "kept");
    h.write_source(std::string("RECEIVE \"") + name + "\"\nEND\n");
    const RunResult r = h.run("ENTER");  // no host bytes: nothing is waited for
    ASSERT_EQ(r.code, 0) << name << ": " << r.end_reason;
    EXPECT_EQ(ResultCode, 255) << name;
    EXPECT_EQ(h.read_file("DATA"), "kept");
    EXPECT_EQ(disk_entries(h), (std::vector<std::string>{"DATA", "MACRO"})) << name;
    // No fw_serial_init stands between the two port controls: the name fails before the line is
    // configured, but the closing steps still run.
    EXPECT_TRUE(logged(r, "fw_port_control 0x01\nfw_port_control 0x00\nfw_delay 0x03 0xe8\nfw_serial_init 0x91"))
        << name;
  }
}

TEST(Receive, BaudRateSetByConfigIsKept) {
  Reception t(kGoodTransfer, "CONFIG CONFIG_BAUD_RATE, \"57600\"\nRECEIVE \"ART\"");
  EXPECT_EQ(t.result, 0);
  // With a configured rate the screen is cleared right after the pause, where otherwise the line
  // would be set to 0x91.
  EXPECT_TRUE(logged(t.r, "fw_port_control 0x00\nfw_delay 0x03 0xe8\nfw_clear_screen"));
  EXPECT_EQ(t.r.fw_log.find("fw_serial_init 0x91"), std::string::npos);
  EXPECT_TRUE(logged(t.r, "fw_port_control 0x01\nfw_serial_init 0xa1"));
}

}  // namespace
