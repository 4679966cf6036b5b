#include <gtest/gtest.h>

#include <algorithm>

#include "core/state.h"
#include "dialogue/snapshot_status.h"
#include "records/tables.h"
#include "support/harness.h"

// The editors as INPUT starts them: the first key typed begins the entry.
namespace {

std::string numeric_source(int int_digits, int decimals, const std::string& tail = "END") {
  return "DATADEF\nFIELD NUMERIC, 0, " + std::to_string(int_digits) + ", " + std::to_string(decimals) +
         " = \"9\"\nINPUT 2, 1, KEYPAD, 1.1\n" + tail + "\n";
}

// The assembler refuses widths above 39, so those are written as bytes.
std::string text_source(int width, const std::string& tail = "END") {
  const std::string field = width < 40 ? "DATADEF\nFIELD ALPHA, 0, " + std::to_string(width) + " = \"old\""
                                       : "DB 0xF0, 'A', 0, " + std::to_string(width) + ", '=', \"old\", 0, 0";
  return field + "\nINPUT 2, 1, KEYPAD, 1.1\n" + tail + "\n";
}

struct EditCase {
  int limit_a;  // int_digits, or the width for the text editor
  int limit_b;  // decimals
  std::string script;
  uint8_t result;
  std::string value;
  int beeps;
};

void check(const EditCase& c, const RunResult& r) {
  SCOPED_TRACE(c.script);
  EXPECT_EQ(ResultCode, c.result);
  EXPECT_EQ(std::string(Tables[0].fields[0].value), c.value);
  EXPECT_EQ(beeps_of(r, r.screens.size()), c.beeps);
}

TEST(EditNumber, KeysByTheRulesOfSignPointAndDigits) {
  const EditCase cases[] = {
      {5, 2, "type 12.5\nENTER", 0, "12.5", 0},
      {-3, 0, "type -123\nENTER", 0, "-123", 0},
      {-3, 0, "type -1234\nENTER", 0, "-123", 1},      // a fourth digit before the point
      {-3, 0, "type 123\nENTER", 0, "123", 0},         // the sign may be left out
      {-3, 0, "type 12-\nENTER", 0, "12", 1},          // '-' only first
      {3, 0, "type -\ntype 1\nENTER", 0, "1", 1},      // '-' starts no entry in an unsigned field
      {3, 0, "type 1.\nENTER", 0, "1", 1},             // no point without decimals
      {3, 2, "type 1.256\nENTER", 0, "1.25", 1},       // a third decimal
      {3, 2, "type 1..\nENTER", 0, "1.", 1},           // a second point
      {3, 2, "type 12.\nENTER", 0, "12.", 0},          // kept with its trailing point
      {3, 0, "type 123\nCLR\nENTER", 0, "12", 0},
      {2, 2, "type 1.\nCLR\ntype 23\nENTER", 0, "12", 1},  // without the point m counts again
      {2, 2, "type 1.\nCLR\ntype .5\nENTER", 0, "1.5", 0},  // and a new point is taken
      {3, 0, "type 12\nF1\ntype 3\nENTER", 0, "3", 0},
      {3, 2, "type 1\nF1\ntype .7\nENTER", 0, "7", 1},      // a point never comes first
      {3, 0, "type 1\nCLR\nENTER\nCLR\nF1\ntype 5\nENTER", 0, "5", 2},
      {3, 0, "type 1\nUP\nF2\nkey 0x41\nENTER", 0, "1", 3},
      {3, 0, "type 12\nF4", 255, "9", 0},
      {0, 2, "type 5\nENTER\nF4", 255, "9", 1},  // the initial digit is cut away
  };
  for (const EditCase& c : cases) {
    Harness h;
    h.write_source(numeric_source(c.limit_a, c.limit_b));
    check(c, h.run(c.script));
  }
}

TEST(EditText, KeysUpToTheWidth) {
  const EditCase cases[] = {
      {3, 0, "type abcd\nENTER", 0, "abc", 1},
      {5, 0, "type ab\nCLR\ntype c\nENTER", 0, "ac", 0},
      {5, 0, "type a\nF2\nF3\nENTER", 0, "a\x87\x88", 0},  // codes above 127 are characters
      {5, 0, "type a\nUP\nDOWN\nNEXT\nPREV\nENTER", 0, "a", 4},
      {5, 0, "type a\nCLR\nCLR\nENTER\ntype b\nENTER", 0, "b", 2},
      {5, 0, "type x\nF1\ntype y z\nENTER", 0, "y z", 0},
      {5, 0, "key 0x20\ntype .-\ntype a-\nENTER", 0, "a-", 3},  // only a digit or a letter begins it
      {5, 0, "type ab\nF4", 255, "old", 0},
      {60, 0, "type " + std::string(45, 'k') + "\nENTER", 0, std::string(39, 'k'), 6},
  };
  for (const EditCase& c : cases) {
    Harness h;
    h.write_source(text_source(c.limit_a));
    check(c, h.run(c.script));
  }
}

// Row 1 and row 7 filled first, so that what the editor blanks shows. (The
// last cell of row 7 cannot be written: the display would scroll.)
constexpr const char* kFill = "TEXT 0, 1, \"################\"\nTEXT 0, 7, \"###############\"\n";

TEST(EditNumber, AreaHintsAndCursor) {
  Harness h;
  h.write_source(kFill + numeric_source(-5, 2, "WAITKEY"));
  const RunResult r = h.run("type 1\nCLR\nENTER\ntype 7\nENTER\nENTER");
  EXPECT_EQ(r.rows(1)[1], "## 9.00    #####");  // INPUT blanks the width of 9 and shows the value
  EXPECT_EQ(r.rows(2)[1], "##1        #####");
  EXPECT_EQ(r.rows(2)[7], "  ↵          F4 ");
  EXPECT_EQ(status_of(r, 2), "cursor 3,1 shown; highlight none; beeps 0");
  EXPECT_EQ(status_of(r, 3), "cursor 2,1 shown; highlight none; beeps 0");
  EXPECT_EQ(beeps_of(r, 4), 1);  // ENTER on nothing
  EXPECT_EQ(r.rows(6)[1], "##7        #####");
  EXPECT_EQ(r.rows(6)[7], "                ");
  EXPECT_EQ(status_of(r, 6), "cursor 15,7 hidden; highlight none; beeps 1");
}

// Five digits, the point and two decimals; the sign adds one more above.
TEST(EditNumber, FiveDigitsAndTwoDecimalsTakeEightColumns) {
  Harness h;
  h.write_source(kFill + numeric_source(5, 2, "WAITKEY"));
  const RunResult r = h.run("type 1\nENTER\nENTER");
  EXPECT_EQ(r.rows(2)[1], "##1       ######");
}

TEST(EditText, AreaHintsAndCursor) {
  Harness h;
  h.identity.keyboard_variant = 0x84;
  h.write_source(kFill + text_source(4, "WAITKEY"));
  const RunResult r = h.run("type ab\nF1\nF4\nENTER");
  EXPECT_EQ(r.rows(1)[1], "##old ##########");
  EXPECT_EQ(r.rows(3)[1], "##ab  ##########");
  EXPECT_EQ(r.rows(3)[7], "  ↵         ESC ");
  EXPECT_EQ(status_of(r, 3), "cursor 4,1 shown; highlight none; beeps 0");
  EXPECT_EQ(r.rows(4)[1], "##    ##########");  // F1 blanked the entry
  EXPECT_EQ(status_of(r, 4), "cursor 2,1 shown; highlight none; beeps 0");
  EXPECT_EQ(r.rows(5)[1], "##old ##########");  // abandoned: the old value again
  EXPECT_EQ(r.rows(5)[7], "                ");
}

// The trace toggle clears the screen; the editor goes on where it was.
TEST(EditNumber, DebugKeyTogglesThenBeeps) {
  Harness h;
  h.write_source(numeric_source(3, 0));
  const RunResult r = h.run("type 1\nDEBUG\nENTER\ntype 2\nENTER\nENTER");
  EXPECT_EQ(r.rows(3)[0], "Debugging ON    ");
  EXPECT_EQ(r.rows(5)[1], "   2            ");
  EXPECT_EQ(beeps_of(r, 5), 1);
  EXPECT_EQ(r.rows(6)[0], "INPUT 0         ");
  EXPECT_EQ(r.rows(6)[1], "12              ");
}

TEST(EditText, DebugKeyTogglesThenIsTyped) {
  Harness h;
  h.write_source(text_source(5));
  const RunResult r = h.run("type a\nDEBUG\nENTER\nENTER\nENTER");
  EXPECT_EQ(r.rows(3)[0], "Debugging ON    ");
  EXPECT_EQ(beeps_of(r, 5), 0);
  EXPECT_EQ(std::string(Tables[0].fields[0].value), "a\x8D");
}

}  // namespace
