/*
 * Runs small TEXT programs up to a wait for a key, then compares the 16-column rows of the screen
 * and a status text that gives the cursor, the highlight and the beeps. Programs go in as source
 * through write_source, or as raw bytes through write_macro. Screens are counted by waits: rows(n)
 * and status_of(r, n) belong to the nth one, so a command that adds a wait shifts the index and
 * needs one more line of input. Several results depend on the scratch text, which one TEXT leaves
 * behind for the next.
 */
#include <gtest/gtest.h>

#include "core/state.h"
#include "dialogue/snapshot_status.h"
#include "records/tables.h"
#include "support/harness.h"

namespace {

TEST(Text, LiteralsAtTheirPlaceWithTheirAttribute) {
  Harness h;
  h.write_source(R"(
    TEXT 3, 0, "Inverse", INVERSE
    TEXT 3, 1, "Plain", 2
    TEXT 20, 2, "Wrapped"
    TEXT 9, 5, ""
    WAITKEY
  )");
  const RunResult r = h.run("ENTER");
  const auto rows = r.rows(1);
  EXPECT_EQ(rows[0], "   Inverse      ");
  EXPECT_EQ(rows[1], "   Plain        ");
  EXPECT_EQ(rows[3], "    Wrapped     ");  // column 20 of row 2 is column 4 of row 3
  // The empty literal draws nothing but still moves the cursor to 9,5. Attribute 2 on "Plain"
  // gives no highlight, so only the seven cells of "Inverse", columns 3 to 9, are listed.
  EXPECT_EQ(status_of(r, 1), "cursor 9,5 hidden; highlight 0:3-9; beeps 0");
}

TEST(Text, ALiteralIsCutAtTheScratchText) {
  Harness h;
  // The assembler refuses such a literal.
  h.write_macro(program_bytes("03 00 00 00 '" + std::string(45, 'y') + "' 00 0C FF"));
  const RunResult r = h.run("ENTER");
  // Of the 45 characters 39 arrive: 16 fill row 0, 16 fill row 1 and 7 begin row 2.
  EXPECT_EQ(r.rows(1)[1], std::string(16, 'y'));
  EXPECT_EQ(r.rows(1)[2], std::string(7, 'y') + std::string(9, ' '));
}

TEST(Text, AnEscapeThatBeginsNoHighlightIsShownAsSent) {
  const std::pair<const char*, const char*> cases[] = {
      {"1B 'AB'", "\u2190AB"},          // the display shows ESC as its code page glyph
      {"1B '7x'", "\u21907x"},
      {"1B '0r]'", "\u21900r]"},
      {"'a' 1B '7r[b' 1B '0r[c'", "abc"},  // beside a highlight that is one
  };
  for (const auto& [bytes, row] : cases) {
    Harness h;
    h.write_macro(program_bytes(std::string("03 00 00 00 ") + bytes + " 00 0C FF"));
    const RunResult r = h.run("ENTER");
    // The arrow glyph takes several bytes in UTF-8, so the prefix is measured in bytes of the
    // expected text, not in columns.
    EXPECT_EQ(r.rows(1)[0].substr(0, std::string(row).size()), row) << bytes;
    // Only the last case contains "7r[", which starts a highlight that "0r[" ends. Neither takes
    // up a cell, so 'b' is highlighted in column 1.
    const char* highlight = std::string(bytes).find("7r[") != std::string::npos ? "highlight 0:1;" : "highlight none";
    EXPECT_NE(status_of(r, 1).find(highlight), std::string::npos) << bytes << ": " << status_of(r, 1);
  }
}

TEST(Text, KeyLabels) {
  Harness h;
  h.write_source(R"(
    TEXT 0, 0, KEY_F4
    TEXT 3, 0, KEY_ENTER
    TEXT 4, 0, KEY_CLR
    TEXT 7, 0, KEY_F1
    TEXT 10, 0, KEY_F2
    TEXT 13, 0, KEY_F3
    TEXT 0, 1, KEY_F4_ALT
    TEXT 3, 1, KEY_PREV
    TEXT 4, 1, KEY_NEXT
    TEXT 5, 1, KEY_UP
    TEXT 6, 1, KEY_DOWN
    TEXT 7, 1, KEY_NONE
    DB 3, 8, 1, 0x20, 12
    WAITKEY
  )");
  const RunResult r = h.run("ENTER");
  EXPECT_EQ(r.rows(1)[0], " F4↵CLR F1 F2 F3");
  EXPECT_EQ(r.rows(1)[1], " F4←→↑↓         ");
  // The cursor stands at the position of the last TEXT although its label is empty.
  EXPECT_EQ(status_of(r, 1), "cursor 8,1 hidden; highlight none; beeps 0");  // 0 and 12 show nothing
}

TEST(Text, EscKeyboardShowsTheF4LabelsAsEsc) {
  Harness h;
  h.identity.keyboard_variant = 0x84;
  h.write_source(R"(
    TEXT 0, 0, KEY_F4
    TEXT 4, 0, KEY_F4_ALT
    TEXT 8, 0, " F4x"
    WAITKEY
  )");
  const RunResult r = h.run("ENTER");
  // Both labels stay three cells wide, and the literal " F4x" is left alone: the exchange goes by
  // key label, not by the characters shown.
  EXPECT_EQ(r.rows(1)[0], "ESC ESC  F4x    ");
}

TEST(Text, AKindWithoutItemShowsTheScratchTextAsLeft) {
  Harness h;
  h.write_source(R"(
    TEXT 0, 0, "abc"
    TEXT 0, 3, KIND(0x30), INVERSE
    TEXT 0, 4, "ok"
    WAITKEY
  )");
  const RunResult r = h.run("ENTER");
  EXPECT_EQ(r.rows(1)[3], "abc             ");
  EXPECT_EQ(r.rows(1)[4], "ok              ");
  // The leftover "abc" is drawn with the attribute of the second TEXT, hence the highlight on row
  // 3.
  EXPECT_EQ(status_of(r, 1), "cursor 2,4 hidden; highlight 3:0-2; beeps 0");
}

TEST(Text, TraceDrawsTheItemAtRowTwo) {
  Harness h;
  h.write_source(R"(
    DEBUG
    TEXT 3, 5, "Hi", INVERSE
    TEXT 0, 0, KIND(0x40)
  )");
  // Debugging ON, the command trace and TEXT's own wait, twice
  const RunResult r = h.run("ENTER\nENTER\nENTER\nENTER\nENTER\nENTER");
  EXPECT_EQ(r.rows(3)[0], "TEXT3,5,0,1     ");
  EXPECT_EQ(r.rows(3)[2], "Hi              ");
  EXPECT_EQ(r.rows(3)[5], "                ");
  EXPECT_NE(status_of(r, 3).find("highlight 2:0-1;"), std::string::npos);
  EXPECT_EQ(r.rows(5)[0], "TEXT0,0,64,0    ");
  // Kind 0x40 (64 in the trace) has no item, so it shows the scratch text, which by then holds the
  // trace line itself.
  EXPECT_EQ(r.rows(5)[2], "TEXT0,0,64,0    ");
}

TEST(Text, NumericFieldInItsDisplayFormBlanksItsWidth) {
  Harness h;
  h.write_source(R"(
    TEXT 0, 1, "################"
    DATADEF
    FIELD NUMERIC, 0, 5, 2 = "12.5"
    FIELD ALPHA, 0, 6 = "ab"
    TEXT 2, 1, 1.1, INVERSE
    TEXT 10, 2, 1.2
    TEXT 0, 3, 1.3
    DB 3, 0, 4, 0x10, 11, 1  ; TEXT 0, 4, 11.1: no such table
    WAITKEY
  )");
  const RunResult r = h.run("ENTER");
  // Cells 2 to 9 are rewritten: five with 12.50 and three with blanks.
  EXPECT_EQ(r.rows(1)[1], "##12.50   ######");  // only the value is inverted
  EXPECT_EQ(r.rows(1)[2], "          ab    ");
  EXPECT_EQ(r.rows(1)[3], "                ");  // fields that were never defined show nothing
  EXPECT_EQ(status_of(r, 1), "cursor 0,4 hidden; highlight 1:2-6; beeps 0");
}

TEST(Text, ADateOrTimeFieldIsRefreshedAndKeepsTheMoment) {
  Harness h;
  h.write_source(R"(
    DATADEF
    FIELD TIME, TIME_SECONDS
    INPUT 0, 0, SCANNER, 1.1
    TEXT 0, 1, 1.1
    WAITKEY
  )");
  const RunResult r = h.run("scan old\nENTER");
  EXPECT_EQ(r.rows(2)[0], "old             ");
  EXPECT_EQ(r.rows(2)[1], "14:05:09        ");
  // Field 1.1 of the source is fields[0] of Tables[0]. Drawing it replaced the scanned "old" in
  // the table as well as on the screen.
  EXPECT_STREQ(Tables[0].fields[0].value, "14:05:09");
}

TEST(Text, TraceShowsTheFieldLineWithNumbersFromZero) {
  Harness h;
  h.write_source(R"(
    DATADEF
    FIELD ALPHA, 0, 3
    FIELD NUMERIC, 0, -5, 2 = "-1.5"
    DEBUG
    TEXT 3, 6, 1.2, INVERSE
  )");
  // Debugging ON, the command trace, the field line, TEXT's own wait
  const RunResult r = h.run("ENTER\nENTER\nENTER\nENTER\nENTER");
  EXPECT_EQ(r.rows(3)[0], "TEXT3,6,16,1    ");
  // Field 1.2 appears as 0,1 because the trace counts tables and fields from zero; -5 and 2 are
  // the length and decimals of its definition.
  EXPECT_EQ(r.rows(3)[1], "VAR 0,1,9,-5,2  ");
  EXPECT_EQ(r.rows(3)[2], "                ");
  EXPECT_EQ(r.rows(4)[2], "-1.50           ");
  EXPECT_EQ(status_of(r, 4), "cursor 5,2 hidden; highlight 2:0-4; beeps 0");
}

}  // namespace
