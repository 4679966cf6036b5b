// Operands written as expressions: label+N, label-N, constant arithmetic and
// names defined with EQU, with their range errors.
#include <gtest/gtest.h>

#include "language/tool_test_support.h"

namespace {

// One row of the table below: a short source and the program bytes it must give, without the
// trailer. EachFormGivesTheBytesItsValueStandsFor walks the rows.
struct ExpressionCase {
  const char* source;
  language::Bytes bytes;
};

// The expected bytes can be worked out by hand. With here at offset 1, here+3 is 4, stored low
// byte first as 04 00. @0x10+'A' is 16 + 65 = 81, or 0x51. BIG|0x0F is 0xC8 | 0x0F = 0xCF, and
// -DIGITS is -5, stored as 0xFB. A name for field 2.3 becomes the two bytes 02 03, whether it
// stands in SET, IF or TEXT, where TEXT puts its kind byte 0x10 before them.
const ExpressionCase kExpressionCases[] = {
    // Offsets: NOP at 0, the GOTO at 1.
    {"  NOP\nhere: GOTO here+3", {0x00, 0x01, 0x04, 0x00}},
    {"  NOP\nhere: GOTO here-1", {0x00, 0x01, 0x00, 0x00}},
    {"  NOP\nhere: GOTO here + 2 - 1", {0x00, 0x01, 0x02, 0x00}},
    {"  GOTO @0x10+'A'", {0x01, 0x51, 0x00}},
    {"START EQU 0x20\n  GOTO START+1", {0x01, 0x21, 0x00}},
    {"ROW EQU 3\n  TEXT 1+1, ROW-1, \"x\"", {0x03, 0x02, 0x02, 0x00, 'x', 0x00}},
    {"COL EQU 'B'-'A'\n  INKEY COL, 7", {0x11, 0x01, 0x07, 0x00}},
    {"BIG EQU 200\n  DB BIG+55, BIG|0x0F", {0xFF, 0xCF}},
    {"QTY EQU 2.3\n  SET QTY + \"1\"", {0x07, 0x02, 0x03, '+', '1', 0x00}},
    {"QTY EQU 2.3\n  TEXT 0, 0, QTY", {0x03, 0x00, 0x00, 0x10, 0x02, 0x03}},
    {"QTY EQU 2.3\n  IF QTY == \"0\" GOTO @0", {0x05, 0x41, 0x02, 0x03, '0', 0x00, 0x00, 0x00}},
    {"QTY EQU 2.3\n  SET 1.1 = QTY", {0x07, 0x01, 0x01, '=', 0x02, 0x03}},
    {"DIGITS EQU 5\n  DATADEF\n  FIELD NUMERIC, 0, -DIGITS, 1", {0xF0, 'N', 0x00, 0xFB, 0x01, 0x00}},
    {"  TEXT 0, 0, \"a\", INVERSE-1", {0x03, 0x00, 0x00, 0x00, 'a', 0x00}},
};

TEST(Expressions, EachFormGivesTheBytesItsValueStandsFor) {
  for (const ExpressionCase& c : kExpressionCases) {
    SCOPED_TRACE(c.source);
    // program_bytes also fails the test when the source has an error, so a row cannot pass on
    // bytes left over from a refused line.
    EXPECT_EQ(program_bytes(c.source), c.bytes);
  }
}

// Returns the errors in the order the assembler reports them, formatted as a user sees them with
// p.dcm as the file name. Warnings are not included, and a source without errors gives an empty
// list.
std::vector<std::string> errors_of(const std::string& source) {
  std::vector<std::string> errors;
  for (const language::Problem& problem : language::assemble(source).errors)
    errors.push_back(language::format_error("p.dcm", problem));
  return errors;
}

TEST(Expressions, ResultsOutOfRangeAndMisusedNamesAreErrors) {
  // Positions are line and column, both counted from 1: in "  TEXT 250+6" the operand starts at
  // column 8. The limits are tested just past their ends, 256 and -1 for a byte, 65536 and -1 for
  // a jump target. The row with LATER shows that a constant must be defined above its use, while a
  // label may be used before its line.
  const struct {
    const char* source;
    const char* error;
  } cases[] = {
      {"  TEXT 250+6, 0, \"x\"", "p.dcm:1:8: error: value 256 is outside 0 to 255"},
      {"  TEXT 0-1, 0, \"x\"", "p.dcm:1:8: error: value -1 is outside 0 to 255"},
      {"start: GOTO start-1", "p.dcm:1:13: error: jump target start-1 is -1, outside 0 to 65535"},
      {"  GOTO @0xFFFF+1", "p.dcm:1:8: error: jump target 65536 is outside 0 to 65535"},
      {"start: GOTO start+65536", "p.dcm:1:13: error: jump target 65536 is outside 0 to 65535"},
      {"N EQU 1\nN EQU 2", "p.dcm:2:1: error: 'N' is defined twice (first on line 1)"},
      {"KEY_F4 EQU 3", "p.dcm:1:1: error: 'KEY_F4' is a name of the language and cannot be defined with EQU"},
      {"text EQU 3", "p.dcm:1:1: error: 'text' is a name of the language and cannot be defined with EQU"},
      {"N EQU 1\nN: NOP", "p.dcm:2:1: error: 'N' is already defined with EQU on line 1: a label needs a name of its own"},
      {"F EQU 1.2\n  PUTDATA F", "p.dcm:2:11: error: 'F' names a field, not a number"},
      {"  PUTDATA LATER\nLATER EQU 1", "p.dcm:1:11: error: unknown name 'LATER' for a number"},
      {"N EQU 1, 2", "p.dcm:1:8: error: unexpected ',': EQU takes one number or one field reference"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.source);
    // Comparing the whole list demands exactly one error, so a mistake that sets off a second
    // message fails too.
    EXPECT_EQ(errors_of(c.source), std::vector<std::string>{c.error});
  }
}

TEST(Expressions, AJumpToTheLastTargetAssembles) {
  // start is at offset 0, so the target is 65535, one below the first value that the test above
  // expects to be refused.
  const language::Assembly assembly = language::assemble("start: GOTO start+65535\n");
  ASSERT_TRUE(assembly.errors.empty()) << assembly.errors.front().message;
  // Must hold before bytes 1 and 2 are read; they are the target after the opcode.
  ASSERT_GE(assembly.file.size(), 3u);
  EXPECT_EQ(assembly.file[1], 0xFF);
  EXPECT_EQ(assembly.file[2], 0xFF);
}

TEST(Expressions, ConstantsAndLabelsAreInTheSymbolTable) {
  language::Assembly assembly = language::assemble("ROW EQU 3\nQTY EQU 2.4\n  NOP\nloop: GOTO loop\n");
  ASSERT_TRUE(assembly.errors.empty());
  // The checks below index the symbols, so the count has to stop the test if it is wrong. The
  // order is that of the definitions in the source.
  ASSERT_EQ(assembly.symbols.size(), 3u);
  EXPECT_EQ(assembly.symbols[0].name, "ROW");
  EXPECT_EQ(assembly.symbols[0].kind, language::SymbolKind::Number);
  EXPECT_EQ(assembly.symbols[0].value, 3);
  EXPECT_EQ(assembly.symbols[1].kind, language::SymbolKind::Field);
  // A field constant is split over two members: for 2.4, value holds the table 2 and field holds
  // the 4.
  EXPECT_EQ(assembly.symbols[1].value, 2);
  EXPECT_EQ(assembly.symbols[1].field, 4);
  EXPECT_EQ(assembly.symbols[2].name, "loop");
  EXPECT_EQ(assembly.symbols[2].kind, language::SymbolKind::Label);
  EXPECT_EQ(assembly.symbols[2].value, 1);
  EXPECT_EQ(assembly.symbols[2].line, 4);
}

}  // namespace
