// The listing: offsets in decimal and hex beside the bytes of each line, the
// symbols, and the record layout of each table.
#include <gtest/gtest.h>

#include <string>

#include "language/assembler.h"

namespace {

// The tests below quote offsets, line numbers and columns of this program, so inserting or
// changing a line here moves the expected text in all of them. The empty CONST and the second,
// shorter table are there for the record layout.
const char* const kSource =
    "QTY     EQU 1.3\n"
    "ROWS    EQU 8\n"
    "        DATADEF\n"
    "        FIELD   ALPHA, FORMAT_PAD|FORMAT_LEFT, 13\n"
    "        FIELD   CONST, 0, \";\"\n"
    "        FIELD   NUMERIC, FORMAT_PAD, -5, 2 = \"0\"\n"
    "        FIELD   DATE, DATE_YMD\n"
    "        FIELD   CONST, 0, \"\"\n"
    "        DATADEF\n"
    "        FIELD   TIME, TIME_SECONDS\n"
    "next:   CLEAR\n"
    "        GOTO    next\n";

std::string listing() {
  language::Assembly assembly = language::assemble(kSource);
  EXPECT_TRUE(assembly.errors.empty());
  // The listing needs the source as well as the assembly, because it prints the source lines
  // beside their bytes; both must come from the same text.
  return language::format_listing(assembly, kSource);
}

TEST(Listing, EachLineShowsItsOffsetInDecimalAndHexAndItsBytes) {
  std::string text = listing();
  EXPECT_NE(text.find("   8 0008  4E 01 FB 02 3D 30 00         6          FIELD   NUMERIC"), std::string::npos) << text;
  // Offset 25 is 0x19. CLEAR takes one byte and the GOTO after it three, which puts the trailer at
  // 29, or 0x1D, as the next check expects.
  EXPECT_NE(text.find("  25 0019  02                          11  next:   CLEAR"), std::string::npos) << text;
  // Only the first eight of the trailer's ten bytes are on this row.
  EXPECT_NE(text.find("  29 001D  FF FF FF FF FF FF FF FF        trailer"), std::string::npos) << text;
}

TEST(Listing, SymbolsShowEachLabelAndConstantWithItsValueAndLine) {
  std::string text = listing();
  // The line break in front ties the heading to the start of a line. A number is shown in decimal
  // and hex, a field as table.field, and a label with its offset.
  EXPECT_NE(text.find("\nsymbols\n"
                      "name  kind    value          line\n"
                      "QTY   field   1.3            1\n"
                      "ROWS  number  8 (0x0008)     2\n"
                      "next  label   25 (0x0019)    11\n"),
            std::string::npos)
      << text;
}

TEST(Listing, EachTableShowsItsFieldsColumnsAndRecordLength) {
  std::string text = listing();
  // Widths add up to the record length: 13 + 1 + 9 + 10 + 0 + 2 = 35. The numeric field is 9 wide
  // from one place for the sign, 5 digits, the point and 2 decimals. Each field starts one column
  // after the last one ended, so 14 is followed by 15-23. The empty constant takes no column and
  // shows a dash, and the line end counts as the last two.
  EXPECT_NE(text.find("\ntable 1 (DATADEF on line 3): record length 35, columns counted from 1\n"
                      "field  type     format                       width  columns  line  details\n"
                      "1.1    ALPHA    FORMAT_PAD|FORMAT_LEFT       13     1-13     4\n"
                      "1.2    CONST    0                            1      14       5     \";\"\n"
                      "1.3    NUMERIC  FORMAT_PAD                   9      15-23    6     signed, 5 digits, 2 decimals, initial \"0\"\n"
                      "1.4    DATE     DATE_YMD                     10     24-33    7\n"
                      "1.5    CONST    0                            0      -        8     \"\"\n"
                      "       CR LF                                 2      34-35\n"),
            std::string::npos)
      << text;
  // Columns start again at 1 for the second table: 8 for the time and 2 for the line end make 10.
  EXPECT_NE(text.find("\ntable 2 (DATADEF on line 9): record length 10, columns counted from 1\n"), std::string::npos);
  EXPECT_NE(text.find("2.1    TIME     TIME_SECONDS                 8      1-8      10\n"), std::string::npos) << text;
}

}  // namespace
