// A disk that refuses writes and a disk that fills up, simulated under the
// file services: the runtime gets the results and error codes a read-only
// mount and a full disk give, whoever runs the tests.
#include <gtest/gtest.h>

#include <cerrno>
#include <functional>

#include "platform/dos.h"
#include "platform/terminal.h"
#include "records/record_file.h"
#include "support/harness.h"
#include "support/on_disk.h"

namespace {

DiskFaults& faults() { return terminal().disk.faults; }

// Writes bytes through a new handle of the mode; the count written or -1.
int32_t write_through(const char* name, DosOpen mode, const std::string& bytes, int32_t at = -1) {
  const int32_t f = dos_open(name, mode);
  if (f == kDosNoFile) return -2;
  if (at >= 0) dos_seek(f, at, DosSeek::Start);
  const int32_t n = dos_write(f, bytes.data(), static_cast<int32_t>(bytes.size()));
  dos_close(f);
  return n;
}

struct RefusalCase {
  const char* what;
  std::function<bool()> attempt;  // true when it worked
  int error;                      // errno after the failure
};

TEST(DiskFaults, AReadOnlyDiskRefusesEveryChangeWithTheErrorOfAReadOnlyMount) {
  Harness h;
  h.write_file("DATA", "line\r\n");
  OnDisk on(h);
  faults().read_only = true;
  const auto opens = [](const char* name, DosOpen mode) {
    const int32_t f = dos_open(name, mode);
    if (f != kDosNoFile) dos_close(f);
    return f != kDosNoFile;
  };
  const RefusalCase cases[] = {
      {"open to read and write", [&] { return opens("DATA", DosOpen::ReadWrite); }, EROFS},
      {"open to append", [&] { return opens("DATA", DosOpen::Append); }, EROFS},
      {"open to write anew", [&] { return opens("DATA", DosOpen::Create); }, EROFS},
      {"create by appending", [&] { return opens("NEW", DosOpen::Append); }, EROFS},
      {"create", [&] { return opens("NEW", DosOpen::Create); }, EROFS},
      // Without O_CREAT a missing file is missing, read-only or not.
      {"open a missing file to read and write", [&] { return opens("NEW", DosOpen::ReadWrite); }, ENOENT},
      {"delete", [] { return dos_delete("DATA") == 1; }, EROFS},
      {"receive beside", [] {
         const int32_t f = dos_create_beside("DATA");
         if (f != kDosNoFile) dos_discard_new(f);
         return f != kDosNoFile;
       }, EROFS},
  };
  for (const RefusalCase& c : cases) {
    errno = 0;
    EXPECT_FALSE(c.attempt()) << c.what;
    EXPECT_EQ(errno, c.error) << c.what << ": " << std::strerror(errno);
  }
  EXPECT_EQ(file_size("DATA"), 6);
  char line[16];
  const int32_t f = dos_open("DATA", DosOpen::Read);
  ASSERT_NE(f, kDosNoFile);
  EXPECT_EQ(dos_read_line(f, line, sizeof line), 6);
  dos_close(f);
  EXPECT_EQ(h.read_file("DATA"), "line\r\n");
  EXPECT_FALSE(h.file_exists("NEW"));
}

TEST(DiskFaults, AFullDiskCutsTheWriteThatReachesItShortAndRefusesTheNextWithENOSPC) {
  Harness h;
  OnDisk on(h);
  faults().space_left = 10;
  EXPECT_EQ(write_through("DATA", DosOpen::Append, "123456"), 6);
  EXPECT_EQ(write_through("DATA", DosOpen::Append, "abcdef"), 4);
  errno = 0;
  EXPECT_EQ(write_through("DATA", DosOpen::Append, "x"), -1);
  EXPECT_EQ(errno, ENOSPC);
  // Writing over what a file holds takes no space.
  EXPECT_EQ(write_through("DATA", DosOpen::ReadWrite, "ZZ", 0), 2);
  EXPECT_EQ(h.read_file("DATA"), "ZZ3456abcd");
  EXPECT_EQ(write_through("DATA", DosOpen::ReadWrite, "QQQ", 9), 1);
  // Cutting a file back gives the space back; extending takes it.
  const int32_t f = dos_open("DATA", DosOpen::ReadWrite);
  ASSERT_NE(f, kDosNoFile);
  EXPECT_EQ(dos_truncate(f, 4), 1);
  EXPECT_EQ(dos_truncate(f, 11), 0);
  EXPECT_EQ(errno, ENOSPC);
  EXPECT_EQ(dos_truncate(f, 10), 1);
  EXPECT_EQ(dos_truncate(f, 0), 1);
  dos_close(f);
  EXPECT_EQ(faults().space_left, 10);
}

TEST(DiskFaults, DeletedReplacedAndDiscardedFilesGiveTheirSpaceBackAndFreeSpaceReadsAsLeft) {
  Harness h;
  h.write_file("ART", std::string(100, 'a'));
  OnDisk on(h);
  faults().space_left = 3000;
  EXPECT_EQ(free_disk_kb(), 2);  // 3000 bytes: two whole KiB
  EXPECT_EQ(write_through("DATA", DosOpen::Create, std::string(1000, 'd')), 1000);
  EXPECT_EQ(faults().space_left, 2000);
  EXPECT_EQ(dos_delete("DATA"), 1);
  EXPECT_EQ(faults().space_left, 3000);
  // A received file that replaces ART: its bytes taken, ART's given back.
  int32_t f = dos_create_beside("ART");
  ASSERT_NE(f, kDosNoFile);
  EXPECT_EQ(dos_write(f, "bbbb", 4), 4);
  EXPECT_EQ(dos_replace(f, "ART"), 1);
  EXPECT_EQ(faults().space_left, 3096);
  f = dos_create_beside("ART");
  ASSERT_NE(f, kDosNoFile);
  EXPECT_EQ(dos_write(f, "cc", 2), 2);
  dos_discard_new(f);
  EXPECT_EQ(faults().space_left, 3096);
  faults().space_left = 0;
  EXPECT_EQ(free_disk_kb(), 0);
  errno = 0;
  EXPECT_EQ(write_through("NEW", DosOpen::Create, "x"), -1);
  EXPECT_EQ(errno, ENOSPC);
  EXPECT_EQ(h.read_file("NEW"), "");
}

}  // namespace
