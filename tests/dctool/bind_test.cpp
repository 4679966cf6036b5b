// dctool bind: the program area found by its signature, the program written
// into it, and the bound executable running that program.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "dctool/bind.h"

namespace {

namespace fs = std::filesystem;

const std::string kSignature = "\x12\x34\x56\x78\x87\x65\x43\x21";
constexpr size_t kArea = 4096;

// A runtime image: code before, the program area holding an earlier program,
// the settings after.
std::string image_with(const std::string& program_area) {
  return "code" + kSignature + std::string("\x00\x10", 2) + program_area + std::string(2, '\0') + "settings";
}
std::string area_of(const std::string& image) { return image.substr(4 + 10, kArea); }

TEST(Bind, WritesTheProgramWithAnEndAndClearsTheRest) {
  const std::string earlier(kArea, 'E');
  std::string error;
  const std::string program = std::string("\x03\x00\x01\x00Hi\x00\x0C", 8);
  const std::string file = program + std::string(10, '\xFF');
  const auto bound = dctool::bind_program(image_with(earlier), file, error);
  ASSERT_TRUE(bound) << error;
  EXPECT_EQ(*bound, image_with(file + '\xFF' + std::string(kArea - file.size() - 1, '\0')));
  // A file without the trailer gets its END all the same.
  const auto bare = dctool::bind_program(image_with(earlier), program, error);
  ASSERT_TRUE(bare);
  EXPECT_EQ(area_of(*bare), program + '\xFF' + std::string(kArea - program.size() - 1, '\0'));
}

TEST(Bind, ProgramFillingTheAreaFitsAndOneByteMoreDoesNot) {
  std::string error;
  const std::string full(kArea, '\x0C');
  const auto exact = dctool::bind_program(image_with(std::string(kArea, 0)), full, error);
  ASSERT_TRUE(exact) << error;
  EXPECT_EQ(area_of(*exact), full);
  // The trailer of an assembled file may stick out: it only ends the program.
  const auto trailer = dctool::bind_program(image_with(std::string(kArea, 0)), full + std::string(10, '\xFF'), error);
  ASSERT_TRUE(trailer) << error;
  EXPECT_EQ(area_of(*trailer), full);
  EXPECT_FALSE(dctool::bind_program(image_with(std::string(kArea, 0)), full + '\x0C' + std::string(10, '\xFF'), error));
  EXPECT_EQ(error, "the program has 4097 bytes, more than the 4096 of the program area");
}

TEST(Bind, RefusesRuntimesWithoutExactlyOneWholeProgramArea) {
  const std::string area(kArea, 0);
  const std::pair<std::string, const char*> cases[] = {
      {"no signature here", "no program area in the runtime (its signature is missing)"},
      {image_with(area) + kSignature, "the program area's signature appears more than once"},
      {"code" + kSignature + std::string(100, '\0'), "the runtime ends inside its program area"},
  };
  for (const auto& [runtime, message] : cases) {
    std::string error;
    EXPECT_FALSE(dctool::bind_program(runtime, "\x0C", error));
    EXPECT_EQ(error, message);
  }
}

class BoundExecutable : public ::testing::Test {
 protected:
  void SetUp() override {
    // A folder no other run can have, whichever suites run at once.
    std::string pattern = (fs::temp_directory_path() / "dcterm_bind_XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir = pattern;
    fs::create_directories(dir / "disk");
  }
  void TearDown() override { fs::remove_all(dir); }
  std::string path(const std::string& name) const { return (dir / name).string(); }
  void write(const std::string& name, const std::string& content) const {
    std::ofstream(path(name), std::ios::binary) << content;
  }
  std::string read(const std::string& name) const {
    std::ifstream in(path(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  int run(const std::string& command) const {
    const int status = std::system((command + " >" + path("out") + " 2>" + path("err")).c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  std::string dctool(const std::string& arguments) const { return std::string(DCTOOL_BINARY) + " " + arguments; }

  fs::path dir;
};

TEST_F(BoundExecutable, RunsItsProgramWhenTheDiskHasNoMacro) {
  write("bound.dcm", "        TEXT 0, 0, \"Bound in\"\n        WAITKEY\n        END\n");
  write("disk.dcm", "        TEXT 0, 0, \"From disk\"\n        WAITKEY\n        END\n");
  ASSERT_EQ(run(dctool("asm " + path("bound.dcm") + " -o " + path("BOUND"))), 0) << read("err");
  ASSERT_EQ(run(dctool("bind " + path("BOUND") + " --runtime " DCTERM_BINARY " -o " + path("dcterm-bound"))), 0) << read("err");
  struct stat st {};
  ASSERT_EQ(stat(path("dcterm-bound").c_str(), &st), 0);
  EXPECT_TRUE(st.st_mode & S_IXUSR);
  write("keys", "ENTER\nENTER\n");
  const std::string bound_run = path("dcterm-bound") + " --disk " + path("disk") + " --script " + path("keys") + " --screens -";
  ASSERT_EQ(run(bound_run), 0) << read("err");
  EXPECT_NE(read("out").find("|Bound in        |"), std::string::npos) << read("out");
  // A MACRO file on the disk comes first; the runtime bound from is untouched.
  ASSERT_EQ(run(dctool("asm " + path("disk.dcm") + " -o " + path("disk/MACRO"))), 0) << read("err");
  ASSERT_EQ(run(bound_run), 0) << read("err");
  EXPECT_NE(read("out").find("|From disk       |"), std::string::npos) << read("out");
  fs::remove(path("disk/MACRO"));
  ASSERT_EQ(run(std::string(DCTERM_BINARY) + " --disk " + path("disk") + " --script " + path("keys") + " --screens -"), 0);
  EXPECT_NE(read("out").find("|End of program  |"), std::string::npos) << read("out");
}

TEST_F(BoundExecutable, StockExampleRunsBoundIn) {
  const std::string examples = std::string(DCTERM_E2E_DIR) + "/../../examples/stock";
  ASSERT_EQ(run(dctool("asm " + examples + "/stock.dcm -o " + path("STOCK"))), 0) << read("err");
  ASSERT_EQ(run(dctool("bind " + path("STOCK") + " --runtime " DCTERM_BINARY " -o " + path("stock"))), 0) << read("err");
  fs::copy_file(examples + "/disk/ART", path("disk/ART"));
  write("keys", "ENTER\nscan 4020000000110\ntype 7\nENTER\nF4\nNEXT\nNEXT\nNEXT\nENTER\nENTER\n");
  ASSERT_EQ(run(path("stock") + " --disk " + path("disk") + " --script " + path("keys") + " --screens -"), 0) << read("err");
  EXPECT_NE(read("out").find("|Notebook A4     |"), std::string::npos) << read("out");
  EXPECT_EQ(read("disk/DATA"), "4020000000110;    7\r\n");
}

TEST_F(BoundExecutable, CommandLineMistakesAndRefusalsWriteNothing) {
  write("BIG", std::string(kArea + 1, '\x0C'));
  EXPECT_EQ(run(dctool("bind " + path("BIG") + " --runtime " DCTERM_BINARY " -o " + path("out-big"))), 1);
  EXPECT_NE(read("err").find("more than the 4096"), std::string::npos) << read("err");
  EXPECT_FALSE(fs::exists(path("out-big")));
  write("NOTRUNTIME", "just bytes");
  EXPECT_EQ(run(dctool("bind " + path("BIG") + " --runtime " + path("NOTRUNTIME") + " -o " + path("out-x"))), 1);
  EXPECT_NE(read("err").find("signature is missing"), std::string::npos);
  EXPECT_EQ(run(dctool("bind " + path("BIG") + " -o " + path("out-x"))), 2);
  EXPECT_EQ(run(dctool("bind --help")), 0);
  EXPECT_NE(read("out").find("usage: dctool bind MACRO --runtime PATH -o PATH"), std::string::npos);
  EXPECT_FALSE(fs::exists(path("out-x")));
}

}  // namespace
