/*
 * Runs small programs that define tables and then checks the global table state they leave behind:
 * DefinedTables, and the widths, values and record lengths in Tables. Most sources go through the
 * assembler as DATADEF and FIELD lines; definitions meant to overrun a limit inside a table are
 * written as raw DB bytes instead. Where input is to be skipped, a BEEP follows the definition,
 * and a count of one beep shows that execution resumed exactly behind the skipped bytes.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/state.h"
#include "records/tables.h"
#include "records/records_support.h"
#include "support/harness.h"

namespace {

TEST(Datadef, DefinesFieldsWidthsAndRecordLength) {
  Harness h;
  h.write_source(R"(
        DATADEF
        FIELD   NUMERIC, FORMAT_PAD, 5, 0
        FIELD   NUMERIC, FORMAT_PAD|FORMAT_ZERO_FILL, -5, 2 = "007.50"
        FIELD   NUMERIC, 0, 0, 2
        FIELD   NUMERIC, 0, 0, 0
        FIELD   ALPHA, FORMAT_PAD|FORMAT_LEFT, 13 = "ab"
        FIELD   CONST, 0, ";;"
        FIELD   DATE, DATE_SHORT_YEAR
        FIELD   TIME, TIME_SECONDS
        FIELD   'X', 7
        DATADEF
        FIELD   ALPHA, 0, 4
        END
)");
  h.run("ENTER");
  EXPECT_EQ(DefinedTables, 2);
  const RecordTable& t = Tables[0];
  ASSERT_EQ(t.field_count, 9);
  // Numeric widths add up sign, integer digits, point and decimals: -5, 2 gives 1 + 5 + 1 + 2 = 9,
  // and 0, 2 gives 1 + 2 = 3. A constant is as wide as its text, and the unknown type 'X' gets
  // width 0.
  const int widths[] = {5, 9, 3, 0, 13, 2, 8, 8, 0};
  for (int i = 0; i < 9; ++i) EXPECT_EQ(t.fields[i].width, widths[i]) << "field " << i + 1;
  // The leading 2 is for the line end; the sum is 50.
  EXPECT_EQ(t.record_length, 2 + 5 + 9 + 3 + 13 + 2 + 8 + 8);
  EXPECT_EQ(t.fields[1].int_digits, -5);
  EXPECT_EQ(t.fields[1].decimals, 2);
  EXPECT_EQ(t.fields[1].format, 0x05);
  EXPECT_STREQ(t.fields[1].value, "007.50");  // stored exactly as written
  EXPECT_STREQ(t.fields[0].value, "");
  EXPECT_STREQ(t.fields[4].value, "ab");
  EXPECT_STREQ(t.fields[5].value, ";;");
  EXPECT_STREQ(t.fields[6].value, "07.03.24");
  EXPECT_STREQ(t.fields[7].value, "14:05:09");
  EXPECT_EQ(t.fields[8].type, 'X');
  EXPECT_EQ(t.fields[8].format, 7);
  EXPECT_STREQ(t.record_line, "");
  EXPECT_EQ(Tables[1].field_count, 1);
  EXPECT_EQ(Tables[1].record_length, 6);
}

TEST(Datadef, TraceShowsEachFieldAndWaits) {
  Harness h;
  h.write_source(R"(
        DEBUG
        DATADEF
        FIELD   NUMERIC, 0, -5, 2
        FIELD   ALPHA, '0', 12
        FIELD   CONST, 'c', "Sep"
        FIELD   DATE, 0
        END
)");
  // Debugging ON, the command trace, then one screen per field.
  const RunResult r = h.run("ENTER\nENTER\nENTER\nENTER\nENTER\nENTER\nENTER");
  ASSERT_EQ(r.code, 0);
  EXPECT_EQ(r.rows(2)[0], "Command         ");
  EXPECT_EQ(r.rows(3)[0], "DATADEF N       ");  // a format byte 0 ends the text
  // The computed width comes first, then the integer digits and decimals as written.
  EXPECT_EQ(r.rows(3)[1], "9,-5,2          ");
  EXPECT_EQ(r.rows(4)[0], "DATADEF A0      ");
  EXPECT_EQ(r.rows(4)[1], "12              ");
  EXPECT_EQ(r.rows(5)[0], "DATADEF Cc      ");
  EXPECT_EQ(r.rows(5)[2], "Sep             ");
  EXPECT_EQ(r.rows(6)[0], "DATADEF D       ");
  EXPECT_EQ(r.rows(6)[1], "                ");
  EXPECT_EQ(r.rows(7)[1], "End of program  ");
}

TEST(Datadef, AnEleventhTableIsReadPastWithoutDefiningAnything) {
  std::string source;
  // Each table's field is as wide as the table's number, so a width tells which definition ended
  // up in a slot.
  for (int t = 1; t <= 11; ++t) source += "DATADEF\nFIELD ALPHA, 0, " + std::to_string(t) + " = \"v\"\n";
  source += "BEEP\nEND\n";
  Harness h;
  h.write_source(source);
  const RunResult r = h.run("ENTER");
  EXPECT_EQ(DefinedTables, 10);
  EXPECT_EQ(Tables[9].fields[0].width, 10);
  EXPECT_EQ(Tables[0].fields[0].width, 1);  // nothing wrapped round to table 1
  EXPECT_EQ(Tables[0].record_length, 3);
  EXPECT_EQ(final_beeps(r), 1);  // pc landed on BEEP
}

TEST(Datadef, FieldsPastTheTwentiethAreReadPast) {
  // 22 alphanumeric fields of width 1, each with an initial value: more than
  // the assembler accepts, so written as data bytes.
  std::string fields;
  // The initial values run from "a" upwards, so the twentieth field must hold "t".
  for (int f = 0; f < 22; ++f) fields += ", 'A', 0, 1, '=', \"" + std::string(1, char('a' + f)) + "\\0\"";
  Harness h;
  h.write_source("DB 0xF0" + fields + ", 0\nBEEP\nEND\n");
  const RunResult r = h.run("ENTER");
  EXPECT_EQ(DefinedTables, 1);
  EXPECT_EQ(Tables[0].field_count, 20);
  // Twenty fields of width 1 and the line end; the two skipped fields add nothing.
  EXPECT_EQ(Tables[0].record_length, 22);
  EXPECT_STREQ(Tables[0].fields[19].value, "t");
  EXPECT_EQ(Tables[1].field_count, 0);
  EXPECT_EQ(final_beeps(r), 1);
}

TEST(Datadef, AnInitialValueIsCutAtTheValueBufferAndReadPastWhole) {
  const std::string long_value(45, '7');
  Harness h;
  h.write_source("DB 0xF0, 'A', 0, 50, '=', \"" + long_value + "\\0\", 0\nBEEP\nEND\n");
  const RunResult r = h.run("ENTER");
  EXPECT_EQ(std::string(Tables[0].fields[0].value), std::string(40, '7'));
  // Only the value is cut, to 40 characters; the declared width stays 50.
  EXPECT_EQ(Tables[0].fields[0].width, 50);
  EXPECT_EQ(final_beeps(r), 1);
}

TEST(Datadef, AConstantIsCutAtTheValueBufferAndTakesItsWidthFromIt) {
  Harness h;
  h.write_source("DB 0xF0, 'C', 0, \"" + std::string(44, 'k') + "\\0\", 0\nBEEP\nEND\n");
  const RunResult r = h.run("ENTER");
  // A constant has no declared width, so its 44 characters count only as the 40 that were kept,
  // and the record length follows as 40 + 2.
  EXPECT_EQ(Tables[0].fields[0].width, 40);
  EXPECT_EQ(Tables[0].record_length, 42);
  EXPECT_EQ(final_beeps(r), 1);
}

}  // namespace

namespace {

// The tenth table, the last there is, serves as any other.
TEST(Datadef, TheTenthTableIsDefinedStoredAndRead) {
  Harness h;
  std::string source;
  for (int table = 1; table <= 10; ++table)
    source += "DATADEF\nFIELD ALPHA, 0, 3 = \"T" + std::to_string(table) + "\"\n";
  // SET replaces the initial "T10" before PUTDATA and STOREDATA run, so DATA must receive "ten".
  source += "SET 10.1 = \"ten\"\nPUTDATA 10\nSTOREDATA 10\nTEXT 0, 0, 10.1\nWAITKEY\nEND\n";
  h.write_source(source);
  // Field 9.1 is checked as well, to show that writing to table 10 leaves its neighbour alone.
  const RunResult r = h.run("expect-field 10.1 \"ten\"\nexpect-field 9.1 \"T9\"\nexpect-row 0 ten\nENTER\nENTER\n");
  EXPECT_EQ(r.code, 0) << r.end_reason;
  EXPECT_EQ(h.read_file("DATA"), "ten\r\n");
}

}  // namespace
