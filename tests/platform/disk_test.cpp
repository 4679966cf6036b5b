#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "platform/disk.h"
#include "platform/dos.h"
#include "platform/terminal.h"
#include "support/harness.h"

namespace {

TEST(Disk, DosNamesMatchCaseInsensitivelyWithDriveAndBackslashes) {
  Harness h;
  h.write_file("Data", "x");
  mkdir((h.disk + "/SUB").c_str(), 0755);
  Disk disk(h.disk);
  EXPECT_EQ(disk.resolve("DATA"), h.disk + "/Data");
  EXPECT_EQ(disk.resolve("a:data"), h.disk + "/Data");
  EXPECT_EQ(disk.resolve("A:\\sub\\new.txt"), h.disk + "/SUB/new.txt");
  EXPECT_EQ(disk.resolve("NEWFILE"), h.disk + "/NEWFILE");
}

TEST(Disk, NamesThatLeaveTheDiskAreRefused) {
  Harness h;
  symlink("/etc", (h.disk + "/LINK").c_str());
  Disk disk(h.disk);
  // A leading backslash is the root of the disk, never of the host.
  EXPECT_EQ(disk.resolve("\\etc\\passwd"), h.disk + "/etc/passwd");
  EXPECT_EQ(disk.resolve("/etc/passwd"), h.disk + "/etc/passwd");
  for (const char* name : {"", "A:", "..", "..\\x", "a\\..\\..\\x", "LINK\\passwd",
                           "CON", "nul.txt", "com1", ".hidden", "a\x01"}) {
    EXPECT_FALSE(disk.resolve(name).has_value()) << name;
  }
}

TEST(DosFiles, ReadLinesRecordsAndAppends) {
  Harness h;
  h.write_file("F", "ab\ncd\nlast");
  Terminal t(TerminalIdentity{1, 1, 0}, Disk(h.disk));
  install_terminal(&t);
  const int32_t f = dos_open("f", DosOpen::Read);
  ASSERT_GE(f, 0);
  char line[8];
  EXPECT_EQ(dos_read_line(f, line, sizeof line), 3);
  EXPECT_STREQ(line, "ab\n");
  EXPECT_EQ(dos_read_line(f, line, 3), 2);  // the limit cuts a line
  EXPECT_STREQ(line, "cd");
  char record[4] = {};
  EXPECT_EQ(dos_read_at(f, record, 3, 6), 3);
  EXPECT_EQ(std::string(record, 3), "las");
  EXPECT_EQ(dos_seek(f, 0, DosSeek::End), 10);
  dos_close(f);
  const int32_t a = dos_open("NEW", DosOpen::Append);
  EXPECT_EQ(dos_write(a, "12", 2), 2);
  EXPECT_EQ(dos_commit(a), 1);
  dos_close(a);
  EXPECT_EQ(h.read_file("NEW"), "12");
  EXPECT_EQ(dos_open("missing", DosOpen::Read), kDosNoFile);
  EXPECT_EQ(dos_delete("new"), 1);
  EXPECT_FALSE(h.file_exists("NEW"));
  install_terminal(nullptr);
}

TEST(DosFiles, NewFileBesideReplacesInOneStepOrLeavesNothing) {
  Harness h;
  h.write_file("ART", "old");
  Terminal t(TerminalIdentity{1, 1, 0}, Disk(h.disk));
  install_terminal(&t);
  int32_t f = dos_create_beside("art");
  ASSERT_GE(f, 0);
  dos_write(f, "new", 3);
  dos_discard_new(f);
  EXPECT_EQ(h.read_file("ART"), "old");
  f = dos_create_beside("art");
  dos_write(f, "new", 3);
  EXPECT_EQ(dos_replace(f, "art"), 1);
  EXPECT_EQ(h.read_file("ART"), "new");
  install_terminal(nullptr);
  EXPECT_EQ(std::system(("test $(ls -A '" + h.disk + "' | wc -l) -eq 1").c_str()), 0);
}

}  // namespace
