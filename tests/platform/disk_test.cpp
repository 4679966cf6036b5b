#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>

#include "platform/disk.h"
#include "platform/dos.h"
#include "platform/terminal.h"
#include "support/harness.h"

namespace {

// How DOS forms a name, and which host entry it reaches: nullptr where DOS
// refuses the name.
TEST(Disk, NamesAreFormedAsDosFormsThem) {
  Harness h;
  h.write_file("Data", "x");
  h.write_file("ART", "x");
  h.write_file("g", "x");
  mkdir((h.disk + "/SUB").c_str(), 0755);
  symlink("/etc", (h.disk + "/LINK").c_str());
  const struct {
    const char* name;
    const char* host;
  } cases[] = {
      {"DATA", "Data"},                     // an existing entry in any case
      {"a:data", "Data"},                   // drive letter
      {"g", "g"},
      {"G", "g"},
      {"new", "NEW"},                       // a new file takes the upper-case form
      {"A:\\sub\\new.txt", "SUB/NEW.TXT"},  // backslashes, folders
      {"\\etc\\passwd", "ETC/PASSWD"},      // the root of the disk, never of the host
      {"/etc/passwd", "ETC/PASSWD"},
      {"ART.", "ART"},                      // a trailing point is dropped
      {"ART  ", "ART"},                     // and trailing blanks
      {"ART . ", "ART"},
      {"ART .TXT", "ART.TXT"},              // blanks padding the name part
      {"LONGFILENAME.TEXT", "LONGFILE.TEX"},  // 8.3, cut as DOS cuts
      {"abcdefghi", "ABCDEFGH"},
      {"readme.markdown", "README.MAR"},
      {"x.y", "X.Y"},
      {"\x8e\x99.$$$", "\x8e\x99.$$$"},  // characters of the code page as they are
      {"CONSOLE", "CONSOLE"},               // not a device: only CON is
      {"", nullptr},
      {"A:", nullptr},
      {"..", nullptr},
      {".", nullptr},
      {"..\\x", nullptr},
      {"a\\..\\..\\x", nullptr},
      {".hidden", nullptr},                 // the runtime's own files
      {".txt", nullptr},
      {"A.B.C", nullptr},                   // one point at most
      {" ART", nullptr},                    // a blank inside a name
      {"A B", nullptr},
      {"a*b", nullptr}, {"a?b", nullptr}, {"a+b", nullptr}, {"a,b", nullptr}, {"a;b", nullptr},
      {"a=b", nullptr}, {"a[b", nullptr}, {"a]b", nullptr}, {"a|b", nullptr}, {"a<b", nullptr},
      {"a>b", nullptr}, {"a\"b", nullptr}, {"x:b", nullptr}, {"a\x01", nullptr}, {"a\x7f", nullptr},
      {"CON", nullptr}, {"nul.txt", nullptr}, {"com1", nullptr}, {"CON.", nullptr}, {"aux   ", nullptr},
      {"CLOCK$", nullptr}, {"LPT1.DAT", nullptr},
      {"LINK\\passwd", nullptr},            // a symbolic link on the way
      {"LINK", nullptr},
      {"ART\\X", nullptr},                  // a file is no folder
  };
  Disk disk(h.disk);
  for (const auto& c : cases) {
    const std::optional<std::string> path = disk.resolve(c.name);
    if (c.host == nullptr) {
      EXPECT_FALSE(path.has_value()) << c.name << " reached " << path.value_or("");
    } else {
      EXPECT_EQ(path.value_or("(refused)"), h.disk + "/" + c.host) << c.name;
    }
  }
}

TEST(Disk, OfEntriesDifferingInCaseTheUpperCaseOneIsTheFile) {
  Harness h;
  h.write_file("art", "lower");
  h.write_file("ART", "upper");
  Disk disk(h.disk);
  for (const char* name : {"art", "ART", "Art", "art."}) EXPECT_EQ(disk.resolve(name), h.disk + "/ART") << name;
}

// A folder swapped for a link between the check of a path and its use: the
// entry is opened from the disk's directory one component at a time, so the
// link is refused, never followed out of the disk.
TEST(Disk, AFolderSwappedForALinkAfterResolvingIsNotFollowedOutOfTheDisk) {
  Harness h;
  const std::string outside = h.disk + "-outside";
  ASSERT_EQ(mkdir((h.disk + "/SUB").c_str(), 0755), 0);
  ASSERT_EQ(mkdir(outside.c_str(), 0755), 0);
  h.write_file("SUB/OUT", "inside");
  Disk disk(h.disk);
  DiskPath path;
  ASSERT_TRUE(disk.resolve("SUB\\OUT", path));
  ASSERT_EQ(rename((h.disk + "/SUB").c_str(), (h.disk + "/SUB.OLD").c_str()), 0);
  ASSERT_EQ(symlink(outside.c_str(), (h.disk + "/SUB").c_str()), 0);
  errno = 0;
  EXPECT_EQ(disk.open_entry(path, O_WRONLY | O_CREAT, 0644), -1);
  EXPECT_TRUE(errno == ENOTDIR || errno == ELOOP) << std::strerror(errno);
  EXPECT_EQ(disk.open_folder(path), -1);
  EXPECT_NE(access((outside + "/OUT").c_str(), F_OK), 0) << "a file was made outside the disk";
  // Put back as it was, the same path opens again.
  ASSERT_EQ(unlink((h.disk + "/SUB").c_str()), 0);
  ASSERT_EQ(rename((h.disk + "/SUB.OLD").c_str(), (h.disk + "/SUB").c_str()), 0);
  const int fd = disk.open_entry(path, O_RDONLY);
  EXPECT_GE(fd, 0);
  close(fd);
  rmdir(outside.c_str());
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
