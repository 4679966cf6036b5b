// The stock-taking example end to end: headless runs of its source over its
// article file, and a keyboard-only session under the interactive front end.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "support/harness.h"

namespace {

std::string example_file(const std::string& name) {
  std::ifstream in(std::string(DCTERM_EXAMPLES_DIR) + "/stock/" + name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class Stock : public ::testing::Test {
 protected:
  void SetUp() override {
    h.write_source(example_file("stock.dcm"));
    h.write_file("ART", example_file("disk/ART"));
  }
  // The first snapshot whose rows hold text, or -1.
  static int screen_with(const RunResult& r, const std::string& text) {
    for (size_t i = 0; i < r.screens.size(); ++i)
      if (r.screens[i].find(text) != std::string::npos) return static_cast<int>(i) + 1;
    return -1;
  }
  Harness h;
};

TEST_F(Stock, CapturesByScanAndKeypadTotalsStoresAndSends) {
  const RunResult r = h.run(
      "ENTER\n"                       // menu: Capture
      "scan 4006381333931 1\n"        // Pencil HB
      "ENTER\n"                       // quantity 1 as shown
      "type 4012345000023\nENTER\n"   // Ballpoint blue, typed
      "type 12\nENTER\n"              // quantity 12 in the number editor
      "F4\n"                          // back to the menu
      "NEXT\nENTER\n"                 // Send data
      "F4\n"                          // keep DATA
      "NEXT\nNEXT\nNEXT\nENTER\n"     // Quit
      "ENTER\n");                     // End of program
  ASSERT_EQ(r.code, 0) << r.end_reason;
  const std::string lines = "4006381333931;    1\r\n4012345000023;   12\r\n";
  EXPECT_EQ(h.read_file("DATA"), lines);
  int sum = 0;
  for (unsigned char c : lines) sum += c >= 32 ? c : 0;
  EXPECT_EQ(r.serial_out, lines + "\x02" + std::to_string(sum) + "\x02");
  const int name = screen_with(r, "|Pencil HB       |");
  ASSERT_GT(name, 0);
  EXPECT_EQ(r.rows(name)[3], "Quantity:       ");
  const int total = screen_with(r, "|Total   13      |");
  ASSERT_GT(total, 0);
  EXPECT_EQ(r.rows(total)[0], "Article:        ");
  EXPECT_GT(screen_with(r, "|Sent            |"), 0);
}

TEST_F(Stock, RefusesNonEanAndUnknownArticlesAndKeepsTheTotalOfData) {
  h.write_file("DATA", "4006381333931;    4\r\n4012345000023;    3\r\n");
  const RunResult r = h.run(
      "ENTER\n"
      "type 123\nENTER\n"              // not an EAN-13
      "ENTER\n"
      "scan 4006381333932\n"           // wrong check digit
      "ENTER\n"
      "scan 5000000000005\n"           // a valid EAN-13 missing from ART
      "ENTER\n"
      "scan 4040000000156\n"           // Paper clips 100
      "type 0\nENTER\n"                // a quantity of 0 is refused
      "CLR\ntype 2\nENTER\n"
      "F4\n");
  EXPECT_EQ(r.code, 3) << r.end_reason;
  EXPECT_EQ(r.rows(1)[5], "Lines   2       ");
  EXPECT_EQ(r.rows(1)[6], "Total   7       ");
  EXPECT_GT(screen_with(r, "|No EAN-13       |"), 0);
  EXPECT_GT(screen_with(r, "|Unknown article |"), 0);
  EXPECT_GT(screen_with(r, "|Paper clips 100 |"), 0);
  EXPECT_EQ(h.read_file("DATA"), "4006381333931;    4\r\n4012345000023;    3\r\n4040000000156;    2\r\n");
  EXPECT_EQ(r.last_rows()[6], "Total   9       ");
  EXPECT_EQ(r.last_rows()[5], "Lines   3       ");
}

// A digit picks its item of the menu wherever the bar stands; Enter takes it.
TEST_F(Stock, TheMenusDigitGoesBackToCaptureFromAnotherItem) {
  const RunResult r = h.run("NEXT\ntype 1\nENTER\n");
  EXPECT_EQ(screen_with(r, "Article:"), 4);
  EXPECT_EQ(r.rows(4)[0], "Article:        ");
}

TEST_F(Stock, DeletesDataOnlyAfterConfirmation) {
  h.write_file("DATA", "4006381333931;    4\r\n");
  const RunResult r = h.run("NEXT\nNEXT\nENTER\nF4\nNEXT\nNEXT\nENTER\nENTER\nNEXT\nNEXT\nENTER\nENTER\n");
  EXPECT_EQ(r.code, 3) << r.end_reason;
  EXPECT_FALSE(h.file_exists("DATA"));
  EXPECT_GT(screen_with(r, "|Delete DATA?    |"), 0);
  EXPECT_GT(screen_with(r, "|No data         |"), 0);  // nothing left to delete
  EXPECT_EQ(r.last_rows()[5], "Lines   0       ");
}

}  // namespace
