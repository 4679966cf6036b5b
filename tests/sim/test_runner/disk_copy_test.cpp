// A fixture disk is copied for each test as it is, so that a test sees the
// disk the runtime would see: links stay links, hard links stay together,
// and what no disk holds is refused by name.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "sim/test_runner/disk_copy.h"
#include "support/harness.h"

namespace {

struct stat status_of(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(lstat(path.c_str(), &st), 0) << path;
  return st;
}

TEST(DiskCopy, CopiesEntriesAsTheyAreLinksAsLinksHardLinksTogether) {
  Harness h;
  const std::string from = h.disk + "/fixture", to = h.disk + "/copy";
  ASSERT_EQ(mkdir(from.c_str(), 0755), 0);
  ASSERT_EQ(mkdir((from + "/SUB").c_str(), 0750), 0);
  h.write_file("fixture/ART", "4711;Pencil\r\n");
  h.write_file("fixture/SUB/REC", "r");
  ASSERT_EQ(chmod((from + "/ART").c_str(), 0640), 0);
  ASSERT_EQ(link((from + "/ART").c_str(), (from + "/ART2").c_str()), 0);
  ASSERT_EQ(symlink("../outside", (from + "/DATA").c_str()), 0);
  std::string error;
  ASSERT_TRUE(copy_disk(from, to, error)) << error;
  EXPECT_EQ(h.read_file("copy/ART"), "4711;Pencil\r\n");
  EXPECT_EQ(h.read_file("copy/SUB/REC"), "r");
  EXPECT_EQ(status_of(to + "/ART").st_mode & 07777, 0640u);
  EXPECT_EQ(status_of(to + "/SUB").st_mode & 07777, 0750u);
  EXPECT_EQ(status_of(to + "/ART").st_ino, status_of(to + "/ART2").st_ino) << "hard links stay together";
  EXPECT_NE(status_of(to + "/ART").st_ino, status_of(from + "/ART").st_ino) << "a copy, not the fixture's file";
  ASSERT_TRUE(S_ISLNK(status_of(to + "/DATA").st_mode));
  char target[64] = {};
  ASSERT_GT(readlink((to + "/DATA").c_str(), target, sizeof target - 1), 0);
  EXPECT_STREQ(target, "../outside");
}

TEST(DiskCopy, AFifoIsRefusedWithItsName) {
  Harness h;
  const std::string from = h.disk + "/fixture";
  ASSERT_EQ(mkdir(from.c_str(), 0755), 0);
  ASSERT_EQ(mkfifo((from + "/PIPE").c_str(), 0644), 0);
  std::string error;
  EXPECT_FALSE(copy_disk(from, h.disk + "/copy", error));
  EXPECT_NE(error.find("fixture/PIPE: a FIFO"), std::string::npos) << error;
}

}  // namespace
