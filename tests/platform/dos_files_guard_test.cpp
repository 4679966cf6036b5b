// What the file services refuse to use: entries that are no regular files,
// writes through a name with more than one link, positions past the 32-bit
// sizes; and the new files of killed runs, removed whatever their target.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <vector>

#include "platform/dos.h"
#include "platform/terminal.h"
#include "records/record_file.h"
#include "support/harness.h"
#include "support/on_disk.h"

namespace {

// ReadWrite, Append and Create could each change an entry, so a refusal has to be shown for them
// separately from Read.
constexpr DosOpen kModes[] = {DosOpen::Read, DosOpen::ReadWrite, DosOpen::Append, DosOpen::Create};

// A PID that no process has: one of a child that has ended.
pid_t dead_pid() {
  const pid_t child = fork();
  // _exit skips the exit handlers and stdio buffers inherited from the test process, which would
  // otherwise run or be flushed a second time in the child.
  if (child == 0) _exit(0);
  // Until it is waited for, an ended child remains a zombie and its PID still counts as existing.
  waitpid(child, nullptr, 0);
  return child;
}

TEST(DosFiles, EntriesThatAreNoRegularFilesAreMissingFilesInEveryMode) {
  Harness h;
  mkfifo((h.disk + "/FIFO").c_str(), 0644);
  mkdir((h.disk + "/DIR").c_str(), 0755);
  const int sock = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::snprintf(address.sun_path, sizeof address.sun_path, "%s/SOCK", h.disk.c_str());
  ASSERT_EQ(bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  std::vector<const char*> names = {"fifo", "dir", "sock"};
  // A device needs the right to make one; the suite runs as root in CI.
  if (mknod((h.disk + "/DEV").c_str(), S_IFCHR | 0644, makedev(1, 5)) == 0) names.push_back("dev");
  OnDisk on(h);
  // None of these may be opened, measured or deleted: each has to look exactly like a name that is
  // not there, with size 0 and nothing removed.
  for (const char* name : names) {
    for (const DosOpen mode : kModes) {
      const int32_t f = dos_open(name, mode);  // a FIFO would hold this open up without a writer
      EXPECT_EQ(f, kDosNoFile) << name << " mode " << static_cast<int>(mode);
      // Reached only when the expectation above has failed; the handle is given back so that later
      // cases are not short of one.
      if (f != kDosNoFile) dos_close(f);
    }
    EXPECT_EQ(file_size(name), 0) << name;
    EXPECT_EQ(dos_delete(name), 0) << name;
  }
  close(sock);
  struct stat st {};
  // Looks at the host's own entry, since the results above would be the same if dos_delete had
  // removed the FIFO and merely reported 0.
  ASSERT_EQ(stat((h.disk + "/FIFO").c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

TEST(DosFiles, ANameWithMoreThanOneLinkIsReadButNeverWritten) {
  Harness h;
  // Lies beside the disk directory, not in it, and carries the PID so that test processes running
  // together do not share it.
  const std::string outside = h.disk + "/../outside-" + std::to_string(getpid());
  {
    std::FILE* out = std::fopen(outside.c_str(), "wb");
    std::fputs("keep", out);
    std::fclose(out);
  }
  // A hard link gives one inode two names, so a write through LINKED would change a file outside
  // the disk. Create is as harmful as a write here, because truncation would empty both names.
  ASSERT_EQ(link(outside.c_str(), (h.disk + "/LINKED").c_str()), 0);
  {
    OnDisk on(h);
    const int32_t r = dos_open("linked", DosOpen::Read);
    ASSERT_NE(r, kDosNoFile);
    char bytes[8] = {};
    EXPECT_EQ(dos_read(r, bytes, 8), 4);
    dos_close(r);
    for (const DosOpen mode : {DosOpen::ReadWrite, DosOpen::Append, DosOpen::Create}) {
      // Cleared each time, so that EMLINK has to come from this open and cannot be left over from
      // the previous mode.
      errno = 0;
      EXPECT_EQ(dos_open("linked", mode), kDosNoFile) << static_cast<int>(mode);
      EXPECT_EQ(errno, EMLINK);
    }
  }
  // LINKED and the outside file share their bytes, so this one read shows that neither was
  // changed.
  EXPECT_EQ(h.read_file("LINKED"), "keep");
  unlink(outside.c_str());
}

TEST(DosFiles, FilesOf2GiBAndMoreHaveTheLargest32BitSizeAndAreNotWrittenPastIt) {
  Harness h;
  const std::string head = "RECORD 1\r\n";
  for (const int64_t size : {int64_t{3} << 30, int64_t{INT32_MAX}, int64_t{INT32_MAX} - 5}) {
    h.write_file("BIG", head);
    ASSERT_EQ(truncate((h.disk + "/BIG").c_str(), size), 0);  // sparse
    OnDisk on(h);
    EXPECT_EQ(file_size("BIG"), size > INT32_MAX ? INT32_MAX : size) << size;
    select_record_file("BIG");
    char line[kRecordLineSize] = "RECORD 2";
    const int32_t last = INT32_MAX / 10;  // the index after the last whole record
    EXPECT_EQ(write_record(line, last, 10), -1) << size;
    // A read gives what is there up to the largest size, as reading past any end.
    const int fd_tail = open((h.disk + "/BIG").c_str(), O_WRONLY);
    ASSERT_EQ(pwrite(fd_tail, "ABCDEFGHIJ", 10, int64_t{last} * 10), 10);
    close(fd_tail);
    ASSERT_EQ(truncate((h.disk + "/BIG").c_str(), size), 0);
    const std::string reached = std::string("ABCDEFGHIJ").substr(0, std::min<int64_t>(size, INT32_MAX) - int64_t{last} * 10);
    EXPECT_EQ(read_record(line, last, 10), static_cast<int32_t>(reached.size())) << size;
    EXPECT_EQ(std::string(line), reached) << size;
    EXPECT_EQ(read_record(line, last + 1, 10), 0) << size;
    EXPECT_EQ(std::string(line), "") << size;
    // Appending goes nowhere either: the file would pass what can be addressed.
    const int32_t a = dos_open("BIG", DosOpen::Append);
    ASSERT_NE(a, kDosNoFile);
    EXPECT_EQ(dos_write(a, "0123456789", 10), -1);
    EXPECT_EQ(dos_truncate(a, 10), size > INT32_MAX ? 0 : 1);
    dos_close(a);
    struct stat st {};
    stat((h.disk + "/BIG").c_str(), &st);
    EXPECT_EQ(st.st_size, size > INT32_MAX ? size : 10) << "only a file within reach is cut";
    char first[16] = {};
    const int fd = open((h.disk + "/BIG").c_str(), O_RDONLY);
    EXPECT_EQ(pread(fd, first, head.size(), 0), static_cast<ssize_t>(head.size()));
    close(fd);
    EXPECT_EQ(std::string(first), head);
  }
}

// The name of a new file carries the PID of its maker. It may be removed only when that process is
// gone and nobody holds a lock on the file, and each sweep covers a single directory.
TEST(DosFiles, NewFilesOfKilledRunsGoAtStartAndBeforeEveryReception) {
  Harness h;
  const pid_t dead = dead_pid();
  const std::string stale = ".dcterm-new-" + std::to_string(dead) + "-OTHER";
  // This PID is dead too, so only the lock taken below can keep the file from being removed.
  const std::string locked = ".dcterm-new-" + std::to_string(dead_pid()) + "-HELD";
  const std::string live = ".dcterm-new-1-LIVE";  // PID 1 is always there
  for (const std::string& name : {stale, locked, live}) h.write_file(name, "debris");
  // A process of another PID space would hold its file's lock.
  const int held = open((h.disk + "/" + locked).c_str(), O_RDONLY);
  // The lock belongs to this open descriptor and ends with it, so held must stay open until the
  // last check of the file.
  ASSERT_EQ(flock(held, LOCK_EX), 0);
  mkdir((h.disk + "/SUB").c_str(), 0755);
  h.write_file("SUB/" + stale, "debris");
  {
    OnDisk on(h);  // start-up: the root of the disk
    EXPECT_FALSE(h.file_exists(stale));
    // The start-up sweep does not descend into subdirectories; this file waits until something is
    // received into SUB.
    EXPECT_TRUE(h.file_exists("SUB/" + stale));
    const int32_t f = dos_create_beside("sub\\art");  // a reception in SUB, of another name
    EXPECT_FALSE(h.file_exists("SUB/" + stale));
    dos_discard_new(f);
  }
  EXPECT_TRUE(h.file_exists(locked));
  EXPECT_TRUE(h.file_exists(live));
  close(held);
}

TEST(DosFiles, AReceptionIntoAnEntryThatIsNoFileFailsAndLeavesNothing) {
  Harness h;
  mkdir((h.disk + "/ART").c_str(), 0755);
  mkfifo((h.disk + "/PIPE").c_str(), 0644);
  OnDisk on(h);
  for (const char* target : {"art", "pipe"}) {
    // Creating the new file succeeds whatever the target is, because only a separate file is
    // touched. The refusal comes from dos_replace, which must also remove that file.
    const int32_t f = dos_create_beside(target);
    ASSERT_NE(f, kDosNoFile) << target;
    EXPECT_EQ(dos_write(f, "new", 3), 3);
    EXPECT_EQ(dos_replace(f, target), 0) << target;
  }
  struct stat st {};
  EXPECT_TRUE(stat((h.disk + "/ART").c_str(), &st) == 0 && S_ISDIR(st.st_mode));
  EXPECT_TRUE(stat((h.disk + "/PIPE").c_str(), &st) == 0 && S_ISFIFO(st.st_mode));
  // ls -A counts names that start with a dot, so a leftover new file would make three entries
  // instead of ART and PIPE.
  EXPECT_EQ(std::system(("test $(ls -A '" + h.disk + "' | wc -l) -eq 2").c_str()), 0) << "a new file was left";
}

TEST(DosFiles, WhenEveryHandleIsTakenOpensFailAndLeaveNothing) {
  Harness h;
  OnDisk on(h);
  std::vector<int32_t> open_files;
  // Every round appends to a name of its own, F0, F1 and so on, and so creates one file per handle
  // until an open fails.
  for (int32_t f; (f = dos_open(("F" + std::to_string(open_files.size())).c_str(), DosOpen::Append)) != kDosNoFile;)
    open_files.push_back(f);
  // The failed open is the last service called before this line, so errno is still its own.
  EXPECT_EQ(errno, EMFILE);
  EXPECT_GE(open_files.size(), 1u);
  EXPECT_EQ(dos_create_beside("ART"), kDosNoFile);
  EXPECT_EQ(errno, EMFILE);
  for (int32_t f : open_files) dos_close(f);
  // Neither the open that found no handle nor the reception made a file.
  EXPECT_EQ(std::system(("test $(ls -A '" + h.disk + "' | wc -l) -eq " + std::to_string(open_files.size())).c_str()), 0);
}

TEST(DosFiles, APathLongerThanItsBufferIsRefused) {
  Harness h;
  std::string name;
  // 2100 parts of two characters make 4200, beyond the 4096 bytes of Linux's PATH_MAX, although
  // each part is a valid short name.
  for (int i = 0; i < 2100; ++i) name += "A\\";
  Disk disk(h.disk);
  DiskPath path;
  errno = 0;
  EXPECT_FALSE(disk.resolve((name + "X").c_str(), path));
  EXPECT_EQ(errno, ENAMETOOLONG);
  EXPECT_FALSE(disk.new_file_beside((name + "X").c_str(), path));
}

TEST(DosFiles, NewFilesAreCreatedUnderTheUpperCaseDosName) {
  Harness h;
  OnDisk on(h);
  for (const DosOpen mode : {DosOpen::Append, DosOpen::Create}) {
    // The names are cut to eight and three characters, longfilename.text becoming LONGFILE.TEX,
    // and the dot of "g." is dropped because no extension follows it.
    const int32_t f = dos_open(mode == DosOpen::Append ? "longfilename.text" : "g.", mode);
    ASSERT_NE(f, kDosNoFile);
    dos_close(f);
  }
  const int32_t r = dos_create_beside("receive.d");
  // The upper-case name has to come from dos_replace as well, since it is what puts the received
  // file in place under its final name.
  EXPECT_EQ(dos_replace(r, "receive.d"), 1);
  EXPECT_TRUE(h.file_exists("LONGFILE.TEX"));
  EXPECT_TRUE(h.file_exists("G"));
  EXPECT_TRUE(h.file_exists("RECEIVE.D"));
}

}  // namespace
