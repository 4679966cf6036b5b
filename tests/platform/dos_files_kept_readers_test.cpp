// A file closed after reading stays open for the next command that reads it;
// whatever happened to the file since, an open reads it as it is now.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <functional>
#include <string>

#include "platform/dos.h"
#include "platform/terminal.h"
#include "support/harness.h"
#include "support/on_disk.h"

namespace {

// The whole file as dos_open, dos_read and dos_close give it; "(none)" when
// it does not open.
std::string read_through_dos(const char* name) {
  const int32_t f = dos_open(name, DosOpen::Read);
  if (f == kDosNoFile) return "(none)";
  char bytes[256];
  // A single read into 256 bytes is enough because the files of these tests hold only a few bytes.
  const int32_t n = dos_read(f, bytes, sizeof bytes);
  dos_close(f);
  return n < 0 ? "(error)" : std::string(bytes, n);
}

// Descriptors of this process on files of folder that are gone from it.
int descriptors_on_deleted_files(const std::string& folder) {
  int count = 0;
  DIR* fds = opendir("/proc/self/fd");
  while (const dirent* entry = readdir(fds)) {
    // readlink does not terminate what it writes. The zeroed array and the size less one leave a
    // zero at the end.
    char target[PATH_MAX] = {};
    const std::string link = std::string("/proc/self/fd/") + entry->d_name;
    // The entries "." and ".." are no links, so readlink fails on them and they are passed over.
    if (readlink(link.c_str(), target, sizeof target - 1) <= 0) continue;
    const std::string path = target;
    // Linux appends " (deleted)" to the target of a descriptor whose file has been unlinked. The
    // prefix leaves out files that lie elsewhere.
    if (path.rfind(folder, 0) == 0 && path.find(" (deleted)") != std::string::npos) ++count;
  }
  closedir(fds);
  return count;
}

// One thing done to ITEMS between two reads, and what the second read must give.
struct Change {
  const char* what;
  std::function<void(const Harness&)> apply;
  const char* read_after;
};

TEST(KeptReaders, AFileReadAgainIsReadAsItIsNowWhateverHappenedToItSince) {
  // The changes capture this lambda by reference, so it has to outlive the loop that applies them.
  const auto at = [](const Harness& h) { return h.disk + "/ITEMS"; };
  const Change changes[] = {
      {"nothing", [](const Harness&) {}, "OLD"},
      {"appended to by another process",
       [&](const Harness& h) {
         // Plain system calls go round the dos_ functions, so the runtime is not told of the
         // change and has to notice it at the next open.
         const int fd = open(at(h).c_str(), O_WRONLY | O_APPEND);
         ASSERT_EQ(write(fd, "+1", 2), 2);
         close(fd);
       },
       "OLD+1"},
      {"rewritten in place", [&](const Harness& h) { h.write_file("ITEMS", "NEW"); }, "NEW"},
      {"replaced by a rename",
       [&](const Harness& h) {
         // The rename puts a different file under the name. A descriptor kept from the first read
         // would still give "OLD".
         h.write_file("ITEMS.TMP", "RENAMED");
         ASSERT_EQ(rename((h.disk + "/ITEMS.TMP").c_str(), at(h).c_str()), 0);
       },
       "RENAMED"},
      {"deleted and made anew",
       [&](const Harness& h) {
         ASSERT_EQ(unlink(at(h).c_str()), 0);
         h.write_file("ITEMS", "AGAIN");
       },
       "AGAIN"},
      {"deleted", [&](const Harness& h) { ASSERT_EQ(unlink(at(h).c_str()), 0); }, "(none)"},
      {"replaced by a link",
       [&](const Harness& h) {
         // The link's target exists and can be read, so "(none)" comes from refusing the link and
         // not from a missing file.
         h.write_file("OTHER", "OUTSIDE");
         ASSERT_EQ(unlink(at(h).c_str()), 0);
         ASSERT_EQ(symlink("OTHER", at(h).c_str()), 0);
       },
       "(none)"},
      {"made a folder",
       [&](const Harness& h) {
         ASSERT_EQ(unlink(at(h).c_str()), 0);
         ASSERT_EQ(mkdir(at(h).c_str(), 0755), 0);
       },
       "(none)"},
  };
  for (const Change& change : changes) {
    Harness h;
    h.write_file("ITEMS", "OLD");
    OnDisk on(h);
    // This read has to come before the change: closing after it is what leaves a file open to be
    // kept.
    ASSERT_EQ(read_through_dos("ITEMS"), "OLD");
    change.apply(h);
    // The lower-case name reaches the same file, so a second spelling must not bring back old
    // contents either.
    EXPECT_EQ(read_through_dos("items"), change.read_after) << change.what;
  }
}

TEST(KeptReaders, AFileTheProgramDeletesOrReplacesHoldsNoSpaceOnceGone) {
  Harness h;
  h.write_file("ITEMS", "OLD");
  h.write_file("PRICES", "OLD");
  OnDisk on(h);
  ASSERT_EQ(read_through_dos("ITEMS"), "OLD");
  ASSERT_EQ(read_through_dos("PRICES"), "OLD");
  ASSERT_EQ(dos_delete("ITEMS"), 1);
  // The system frees an unlinked file's space only when its last descriptor closes, so a kept
  // reader has to be closed along with the delete.
  EXPECT_EQ(descriptors_on_deleted_files(h.disk), 0);

  // Read once more so that PRICES has just been closed after reading when it is replaced, whatever
  // the delete above did to kept files.
  ASSERT_EQ(read_through_dos("PRICES"), "OLD");
  const int32_t f = dos_create_beside("PRICES");
  ASSERT_NE(f, kDosNoFile);
  ASSERT_EQ(dos_write(f, "NEW", 3), 3);
  ASSERT_EQ(dos_replace(f, "PRICES"), 1);
  EXPECT_EQ(descriptors_on_deleted_files(h.disk), 0);
  EXPECT_EQ(read_through_dos("PRICES"), "NEW");
}

TEST(KeptReaders, KeptFilesTakeNoneOfTheProgramsHandles) {
  Harness h;
  // More names than the 8 handles opened below, so kept files that used up handles could leave too
  // few for them.
  constexpr int kNames = 12;
  for (int i = 0; i < kNames; ++i) h.write_file("F" + std::to_string(i), "x");
  OnDisk on(h);
  for (int i = 0; i < kNames; ++i) ASSERT_EQ(read_through_dos(("F" + std::to_string(i)).c_str()), "x");
  int32_t handles[8];
  // The handles stay open together until the last one is taken. Closing each in turn would let a
  // single free handle pass the test.
  for (int32_t& handle : handles) {
    handle = dos_open("F0", DosOpen::Read);
    EXPECT_NE(handle, kDosNoFile);
  }
  for (int32_t handle : handles) dos_close(handle);
}

}  // namespace
