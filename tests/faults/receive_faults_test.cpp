// RECEIVE killed at arbitrary moments: the file it replaces is either the
// previous one or the whole new one, never a part of either.
#include <gtest/gtest.h>
#include <dirent.h>
#include <string>

#include "support/faults.h"

namespace {

constexpr const char* kEndlessReceive = R"(
loop:   RECEIVE "ART"
        GOTO    loop
)";

std::string with_trailer(const std::string& content) {
  long sum = 0;
  for (unsigned char c : content) sum += c >= 32 ? c : 0;
  return content + "\x02" + std::to_string(sum) + "\x02";
}

// True while a reception's new file stands beside its target.
bool has_new_file(const std::string& directory) {
  DIR* dir = opendir(directory.c_str());
  bool found = false;
  while (dir != nullptr && !found) {
    const dirent* entry = readdir(dir);
    if (entry == nullptr) break;
    found = std::string(entry->d_name).find("dcterm-new") != std::string::npos;
  }
  if (dir != nullptr) closedir(dir);
  return found;
}

TEST(ReceiveFaults, AKilledReceptionLeavesThePreviousOrTheWholeNewFile) {
  const std::string old_file = "old article file\r\n";
  std::string new_file;
  for (int i = 0; i < 40000; ++i) new_file += "4006381333931 ARTICLE " + std::to_string(i) + "\r\n";
  int replaced = 0;
  bool debris_cleared = false;
  for (int round = 0; round < 12; ++round) {
    Harness h;
    h.write_file("ART", old_file);
    h.write_file(".new", with_trailer(new_file));
    std::string script;
    for (int i = 0; i < 50; ++i) script += "host-file .new\n";
    h.write_file(".script", script);
    h.write_source(kEndlessReceive);
    // Killed from the moment the first reception has begun: its new file is there.
    run_and_kill(h, std::chrono::milliseconds(round * 20), [&] { return has_new_file(h.disk); });
    const std::string art = h.read_file("ART");
    ASSERT_TRUE(art == old_file || art == new_file) << "round " << round << ": " << art.size() << " bytes";
    replaced += art == new_file;
    if (has_new_file(h.disk) && !debris_cleared) {  // the next reception clears what a killed one left
      debris_cleared = true;
      h.write_source("RECEIVE \"ART\"\nEND\n");
      h.run("host-file .new\nENTER");
      EXPECT_EQ(h.read_file("ART"), new_file);
      EXPECT_FALSE(has_new_file(h.disk));
    }
  }
  EXPECT_GT(replaced, 0);  // some kills came after a whole reception
  EXPECT_TRUE(debris_cleared);  // and some in the middle of one
}

}  // namespace
