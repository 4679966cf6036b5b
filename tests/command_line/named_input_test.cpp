// The reader of named inputs: what it refuses, where it stops.
#include "command_line/named_input.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <thread>
#include <tuple>

namespace {

namespace fs = std::filesystem;
using command_line::InputCap;

constexpr InputCap kTen{10, "a test input"};

class NamedInput : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "named_input_XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    folder = pattern;
    std::ofstream(folder + "/ten") << "0123456789";
    std::ofstream(folder + "/eleven") << "0123456789A";
    ASSERT_EQ(mkfifo((folder + "/fifo").c_str(), 0600), 0);
  }
  void TearDown() override { fs::remove_all(folder); }

  // The content read, or "! why".
  std::string read(const std::string& path, InputCap cap = kTen) const {
    std::string why;
    const std::optional<std::string> content = command_line::read_named_input(path, cap, why);
    return content ? *content : "! " + why;
  }

  std::string folder;
};

TEST_F(NamedInput, TakesRegularFilesUpToTheirCapAndRefusesEveryOtherKindByName) {
  const struct {
    std::string path;
    std::string read;
  } cases[] = {
      {"ten", "0123456789"},
      {"eleven", "! larger than 10 bytes, the most for a test input"},
      {"fifo", "! a FIFO, not a regular file"},  // a blocking open would wait here for a writer
      {".", "! a directory, not a regular file"},
      {"/dev/zero", "! a device, not a regular file"},
      {"/dev/null", ""},
      {"missing", "! No such file or directory"},
  };
  for (const auto& c : cases) EXPECT_EQ(read(c.path[0] == '/' ? c.path : folder + "/" + c.path), c.read) << c.path;
}

TEST_F(NamedInput, AHeadIsReadAsFarAsAskedAndTellsTheWholeSize) {
  std::string why;
  const auto head = command_line::read_input_head(folder + "/eleven", 4, kTen, why);
  ASSERT_FALSE(head) << "the cap holds for a head too";
  const auto within = command_line::read_input_head(folder + "/eleven", 4, InputCap{100, "x"}, why);
  ASSERT_TRUE(within) << why;
  EXPECT_EQ(within->bytes, "0123");
  EXPECT_EQ(within->size, 11u);
}

// Standard input has no size to refuse at the open: it is counted as it is read.
TEST_F(NamedInput, StandardInputIsReadUpToTheCapAndNoFurther) {
  const int kept = dup(0);
  for (const auto& [text, cap, read_as, head_size] : std::vector<std::tuple<std::string, uint64_t, std::string, uint64_t>>{
           {"0123456789", 10, "0123456789", 10},
           {"0123456789AB", 10, "! larger than 10 bytes, the most for a test input", 0},
           {std::string(70000, 'x') + "y", 1 << 20, std::string(70000, 'x') + "y", 70001}}) {
    for (const bool whole : {true, false}) {
      int pipe_ends[2];
      ASSERT_EQ(pipe(pipe_ends), 0);
      std::thread writer([&] {
        (void)!write(pipe_ends[1], text.data(), text.size());
        close(pipe_ends[1]);
      });
      dup2(pipe_ends[0], 0);
      close(pipe_ends[0]);
      std::string why;
      if (whole) {
        EXPECT_EQ(read("-", InputCap{cap, "a test input"}), read_as) << text.size();
      } else {
        const auto head = command_line::read_input_head("-", 4, InputCap{cap, "a test input"}, why);
        EXPECT_EQ(head ? head->size : 0, head_size) << text.size() << " " << why;
      }
      writer.join();
      dup2(kept, 0);
    }
  }
  close(kept);
}

TEST(SizeText, NamesWholeUnits) {
  EXPECT_EQ(command_line::size_text(uint64_t{64} << 20), "64 MiB");
  EXPECT_EQ(command_line::size_text(uint64_t{1} << 30), "1 GiB");
  EXPECT_EQ(command_line::size_text(4096), "4 KiB");
  EXPECT_EQ(command_line::size_text(0x7FFFFFFF), "2147483647 bytes");
}

}  // namespace
