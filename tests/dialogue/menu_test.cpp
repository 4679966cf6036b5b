/*
 * Runs programs with a single MENU or INKEY command, from source or from raw bytes, and checks the
 * chosen result, the drawn rows, the highlight and the beeps. ResultCode is read after the run,
 * the rest from snapshots, where snapshot n is taken before the n-th key. MENU reports an item as
 * a digit character and F4 as the key number 1, while INKEY reports key numbers.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "core/state.h"
#include "dialogue/snapshot_status.h"
#include "support/harness.h"

namespace {

// The items are pasted in as they are, so the caller supplies the quotes and commas. The menu
// starts at column 2, row 1, which puts item n in row n.
std::string menu_source(int default_item, const std::string& items, bool allow_f4) {
  return "MENU 2, 1, " + std::to_string(default_item) + ", [" + items + "]" +
         (allow_f4 ? ", ALLOW_F4" : "") + "\nEND\n";
}

constexpr const char* kThree = R"("One", "Two", "Three")";

TEST(Menu, DrawsItemsWithTheDefaultInvertedAndTheHints) {
  Harness h;
  h.write_source(menu_source(2, kThree, true));
  const RunResult r = h.run("ENTER");
  const auto rows = r.rows(1);
  EXPECT_EQ(rows[1], "  One           ");
  EXPECT_EQ(rows[2], "  Two           ");
  EXPECT_EQ(rows[3], "  Three         ");
  EXPECT_EQ(rows[7], " ←→↵         F4 ");
  // Row 2, columns 2 to 4: the highlight covers the three letters of "Two" and not the rest of the
  // row.
  EXPECT_EQ(status_of(r, 1), "cursor 15,7 hidden; highlight 2:2-4; beeps 0");
  EXPECT_EQ(ResultCode, '2');
}

// A default of 0 or 4 highlights nothing, yet the selection stands on the first item: ENTER gives
// '1' and NEXT moves to 2. The selection does not wrap; a step past either end beeps and stays. A
// digit moves the highlight but does not choose, and one without an item beeps.
TEST(Menu, KeysMoveSelectAndChoose) {
  struct Case {
    int default_item;
    const char* items;
    bool allow_f4;
    const char* script;
    uint8_t result;
    int beeps;
    const char* highlight;  // before the last key
  } const cases[] = {
      {0, kThree, false, "ENTER", '1', 0, "none"},
      {4, kThree, false, "ENTER", '1', 0, "none"},
      {0, kThree, false, "NEXT\nENTER", '2', 0, "2:2-4"},
      {2, kThree, false, "PREV\nPREV\nENTER", '1', 1, "1:2-4"},
      {3, kThree, false, "NEXT\nENTER", '3', 1, "3:2-6"},
      {1, kThree, false, "type 3\nENTER", '3', 0, "3:2-6"},
      {1, kThree, false, "type 4\ntype 0\nUP\nENTER", '1', 3, "1:2-4"},
      {2, kThree, false, "F4\nENTER", '2', 1, "2:2-4"},
      {2, kThree, true, "NEXT\nF4", 1, 0, "3:2-6"},
      {1, R"("Only")", false, "PREV\nNEXT\nENTER", '1', 2, "1:2-5"},
  };
  for (const Case& c : cases) {
    Harness h;
    h.write_source(menu_source(c.default_item, c.items, c.allow_f4));
    const RunResult r = h.run(c.script);
    // Each script line is a single key here, so lines and keys agree; a "type" with several
    // characters would break the count. Snapshot keys shows the state before the last key, keys +
    // 1 the state after it.
    const size_t keys = std::count(c.script, c.script + std::strlen(c.script), '\n') + 1;
    SCOPED_TRACE(c.script);
    EXPECT_EQ(ResultCode, c.result);
    EXPECT_EQ(beeps_of(r, keys + 1), c.beeps);
    EXPECT_NE(status_of(r, keys).find("highlight " + std::string(c.highlight) + ";"), std::string::npos)
        << status_of(r, keys);
  }
}

TEST(Menu, NoF4HintWithoutTheOption) {
  Harness h;
  h.write_source(menu_source(1, kThree, false));
  const RunResult r = h.run("ENTER");
  EXPECT_EQ(r.rows(1)[7], " ←→↵            ");
}

TEST(Menu, DebugKeySwitchesTheTraceThenBeeps) {
  Harness h;
  h.write_source(menu_source(1, kThree, false));
  // The first ENTER dismisses the message and the second chooses. The beep for the DEBUG key
  // therefore shows in snapshot 3.
  const RunResult r = h.run("DEBUG\nENTER\nENTER");
  EXPECT_EQ(r.rows(2)[0], "Debugging ON    ");
  EXPECT_EQ(beeps_of(r, 3), 1);
  EXPECT_EQ(DebugMode, 1);
  EXPECT_EQ(ResultCode, '1');
}

// Items beyond the eighth are neither shown nor chosen, but the command
// still ends behind them.
TEST(Menu, UsesTheFirstEightItemsAndReadsPastTheRest) {
  Harness h;
  // The assembler refuses such a menu: MENU 8,0,1 with ten items, empty options, TEXT, WAITKEY.
  h.write_macro(program_bytes("04 08 00 01 'a'00 'b'00 'c'00 'd'00 'e'00 'f'00 'g'00 'h'00 'i'00 'j'00 00 00"
                              "03 00 00 00 'next' 00 0C FF"));
  // With items starting in row 0, the eighth lands in row 7 among the hints. The 9 beeps although
  // a ninth item exists in the program, and the 8 selects. "next" in row 0 proves that reading
  // went on behind the tenth item.
  const RunResult r = h.run("type 9\ntype 8\nENTER\nENTER");
  EXPECT_EQ(r.rows(1)[7], " ←→↵    h       ");
  EXPECT_EQ(beeps_of(r, 2), 1);
  EXPECT_NE(status_of(r, 3).find("highlight 7:8;"), std::string::npos) << status_of(r, 3);
  EXPECT_EQ(r.rows(4)[0], "next    a       ");
  EXPECT_EQ(ResultCode, '8');
}

TEST(Menu, ALongItemIsCutAtTheScratchText) {
  Harness h;
  h.write_source("MENU 0, 0, 1, [\"" + std::string(45, 'x') + "\"]\nEND\n");
  const RunResult r = h.run("ENTER");
  EXPECT_EQ(r.rows(1)[0], std::string(16, 'x'));
  // Of 45 characters 39 are kept, and they run on over the rows: 16 + 16 + 7.
  EXPECT_EQ(r.rows(1)[2], std::string(7, 'x') + std::string(9, ' '));
}

TEST(Menu, EscKeyboardShowsEscAndItsRawKeyLeaves) {
  Harness h;
  h.identity.keyboard_variant = 0x84;
  h.write_source(menu_source(1, kThree, true));
  // With this keyboard variant the raw code 0x84 counts as F4, so the menu ends with 1.
  const RunResult r = h.run("key 0x84");
  EXPECT_EQ(r.rows(1)[7], " ←→↵        ESC ");
  EXPECT_EQ(ResultCode, 1);
}

// F4 fits both KEY_F4 and KEY_F4_ALT, so the one listed first decides between 1 and 7. The last
// case sends unlisted keys, DEBUG among them, before the match.
TEST(Inkey, ReturnsTheKeyNumberOfTheFirstListedMatch) {
  struct Case {
    const char* keys;
    const char* script;
    uint8_t result;
  } const cases[] = {
      {"KEY_ENTER, KEY_F4", "ENTER", 2},
      {"KEY_ENTER, KEY_F4", "F4", 1},
      {"KEY_ENTER, KEY_F4_ALT", "F4", 7},
      {"KEY_F4_ALT, KEY_F4", "key 0x84", 7},
      {"KEY_CLR, KEY_F1, KEY_F2, KEY_F3", "F3", 6},
      {"KEY_PREV, KEY_NEXT, KEY_UP, KEY_DOWN", "DOWN", 11},
      {"KEY_ENTER", "type a\nUP\nDEBUG\nF4\nENTER", 2},
  };
  for (const Case& c : cases) {
    Harness h;
    h.write_source(std::string("INKEY 5, 3, [") + c.keys + "]\nEND\n");
    const RunResult r = h.run(c.script);
    SCOPED_TRACE(c.script);
    EXPECT_EQ(ResultCode, c.result);
    EXPECT_EQ(status_of(r, 1), "cursor 5,3 shown; highlight none; beeps 0");
    // every key outside the list was ignored silently
    EXPECT_EQ(r.last_rows()[1], "End of program  ");
    EXPECT_NE(last_status(r).find("beeps 0"), std::string::npos);
  }
}

TEST(Inkey, AListThatNothingMatchesEndsWithTheScript) {
  // INKEY 0,0 with no keys, and with the numbers 12 and 200 (which the assembler refuses)
  for (const char* program : {"11 00 00 00 FF", "11 00 00 0C C8 00 FF"}) {
    Harness h;
    h.write_macro(program_bytes(program));
    const RunResult r = h.run("ENTER\nF4");
    EXPECT_EQ(r.code, 3);
    EXPECT_NE(r.end_reason.find("nothing more"), std::string::npos) << r.end_reason;
    // Snapshot 3 follows both keys. beeps_of gives -1 where there is no such snapshot, so 0 also
    // shows that the wait went on after them.
    EXPECT_EQ(beeps_of(r, 3), 0);
  }
}

TEST(Inkey, TraceShowsTheKeyNumber) {
  Harness h;
  h.write_source("DEBUG\nINKEY 0, 0, [KEY_F4]\nEND\n");
  // The first ENTER dismisses the debugging message and the second the command trace; F4 then
  // answers INKEY itself, and snapshot 4 shows its result.
  const RunResult r = h.run("ENTER\nENTER\nF4\nENTER");
  EXPECT_EQ(r.rows(4)[0], "INKEY 1         ");
  EXPECT_EQ(r.rows(5)[1], "End of program  ");
}

}  // namespace
