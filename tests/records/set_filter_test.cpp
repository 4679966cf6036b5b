// SET and FILTER through whole runs.
#include <gtest/gtest.h>
#include <sys/statvfs.h>

#include <string>

#include "core/state.h"
#include "records/records_support.h"
#include "records/tables.h"

namespace {

// Table 1: 1.1 alphanumeric of width 5, 1.2 numeric without decimals, 1.3
// numeric with two, 1.4 a constant, 1.5 a date, 1.6 numeric with a format
// the number routines do not take; 2.1 alphanumeric wider than a value.
constexpr const char* kFields = R"(
        DATADEF
        FIELD   ALPHA, FORMAT_PAD, 5 = "AB"
        FIELD   NUMERIC, FORMAT_PAD, 4, 0 = "10"
        FIELD   NUMERIC, FORMAT_PAD|FORMAT_COMMA, -4, 2 = "1.25"
        FIELD   CONST, 0, "K"
        FIELD   DATE, 0
        FIELD   NUMERIC, 0x40, 4, 0 = "3"
        DB      0xF0, 'A', 0, 45, 0
)";

struct SetCase {
  std::string command;
  int field;  // of table 1
  std::string value;
};

void expect_sets(const SetCase* cases, size_t count, const std::string& prelude = "") {
  for (size_t i = 0; i < count; ++i) {
    const SetCase& c = cases[i];
    Harness h;
    h.write_file("FORTY", std::string(40, 'f'));
    h.write_source(std::string(kFields) + prelude + c.command + "\nEND\n");
    h.run("ENTER");
    EXPECT_EQ(Tables[0].fields[c.field - 1].value, c.value) << c.command;
  }
}

TEST(Set, AlphanumericFieldsAssignAppendAndAreCutToTheirWidth) {
  const SetCase cases[] = {
      {R"(SET 1.1 = "XY")", 1, "XY"},
      {R"(SET 1.1 = "LONGER TEXT")", 1, "LONGE"},
      {R"(SET 1.1 + "CDEFG")", 1, "ABCDE"},
      {R"(SET 1.1 + 1.1)", 1, "ABAB"},
      {R"(SET 1.1 - "Z")", 1, "AB"},
      {R"(SET 1.1 * "Z")", 1, "AB"},
      {R"(SET 1.1 = 1.3)", 1, "1.25"},
      {R"(SET 1.1 = "")", 1, ""},
      {R"(SET 1.1 = RECORD_LENGTH(1))", 1, "34"},
      {R"(SET 1.1 = FILE_SIZE("FORTY"))", 1, "40"},
      {R"(SET 1.1 + SYSTEM(9))", 1, "AB"},
  };
  expect_sets(cases, std::size(cases));
}

TEST(Set, AFieldWiderThanAValueIsCutAtTheValue) {
  Harness h;
  h.write_source(std::string(kFields) + "SET 2.1 = \"" + std::string(39, 'w') + "\"\nSET 2.1 + \"vvvv\"\nEND\n");
  h.run("ENTER");
  EXPECT_EQ(Tables[1].fields[0].width, 45);
  EXPECT_EQ(std::string(Tables[1].fields[0].value), std::string(39, 'w') + "v");
}

TEST(Set, NumericFieldsComputeWithTheFieldOnTheLeft) {
  const SetCase cases[] = {
      {R"(SET 1.2 - "3")", 2, "7."},
      {R"(SET 1.2 + "2.5")", 2, "12.5"},
      {R"(SET 1.2 * "1.5")", 2, "15."},
      {R"(SET 1.2 / "4")", 2, "2.5"},
      {R"(SET 1.2 / "0")", 2, ""},
      {R"(SET 1.2 = 1.3)", 2, "1.25"},  // kept as it is: PUTDATA formats it
      {R"(SET 1.2 = "007.50")", 2, "7.5"},
      {R"(SET 1.2 + 1.2)", 2, "20."},
      {R"(SET 1.3 = 1.1)", 3, ""},            // "AB" read as a number
      {R"(SET 1.3 = "2,5")", 3, "2.5"},       // the destination's comma
      {R"(SET 1.3 = "-2,5")", 3, "-2.5"},     // a signed destination takes the sign
      {R"(SET 1.2 = "-2")", 2, "2"},          // an unsigned one does not
      {R"(SET 1.2 = FILE_SIZE("FORTY"))", 2, "40"},
      {R"(SET 1.2 + FILE_SIZE("NONE"))", 2, "10."},
      {R"(SET 1.2 = RECORD_LENGTH(3))", 2, "0"},  // undefined
      {R"(SET 1.2 = RECORD_LENGTH(2))", 2, "47"},
      {R"(SET 1.2 = SYSTEM(0))", 2, ""},
      {R"(SET 1.2 OP(0x25) "5")", 2, "10"},  // an operator without a meaning changes nothing
      {R"(SET 1.6 = "5")", 6, ""},           // a format canonical_number does not take
      {R"(SET 1.6 + 1.2)", 6, "13."},
  };
  expect_sets(cases, std::size(cases));
}

TEST(Set, OtherFieldsAndOutOfRangeReferencesAreNeverWritten) {
  const SetCase cases[] = {
      {R"(SET 1.4 = "X")", 4, "K"},
      {R"(SET 1.5 = "X")", 5, "07.03.2024"},
      {"DB 0x07, 11, 1, '=', \"X\", 0\nSET 1.1 = \"Q\"", 1, "Q"},          // pc lands on the next SET
      {"DB 0x07, 1, 21, '=', \"X\", 0\nSET 1.1 + \"Q\"", 1, "ABQ"},
      {"DB 0x07, 1, 1, '=', 11, 1\nSET 1.1 + \"Q\"", 1, "Q"},            // a source naming no field
      {"DB 0x07, 1, 2, '+', 0x1F, 2, 11\nSET 1.2 + \"1\"", 2, "11."},    // no table 11: 0
  };
  expect_sets(cases, std::size(cases));
}

TEST(Set, FreeDiskSpaceIsCountedInKibWithoutOverflow) {
  Harness h;
  h.write_source(R"(
        DATADEF
        FIELD   NUMERIC, 0, 10, 0
        SET     1.1 = FREE_DISK_KB
        END
)");
  struct statvfs st {};
  ASSERT_EQ(statvfs(h.disk.c_str(), &st), 0);
  const long long expected = static_cast<long long>(st.f_bavail) * st.f_frsize / 1024;
  h.run("ENTER");
  const long long kib = std::stoll(Tables[0].fields[0].value);
  EXPECT_NEAR(static_cast<double>(kib), static_cast<double>(std::min<long long>(expected, INT32_MAX)),
              256.0 * 1024);  // other writers on the disk move it a little
}

TEST(Set, TraceShowsOperatorSourceAndNewValue) {
  Harness h;
  h.write_source(std::string(kFields) + R"(
        DEBUG
        SET     1.1 + "CD"
        SET     1.2 * "3"
        SET     1.2 = "4"
        SET     1.4 = "X"
        END
)");
  const RunResult r = h.run(enters(12));
  ASSERT_EQ(r.code, 0);
  const auto screens = screens_titled(r, "SET ");
  ASSERT_EQ(screens.size(), 3u);  // the constant gives no screen of its own to wait at
  EXPECT_EQ(screens[0][0], "SET +           ");
  EXPECT_EQ(screens[0][1], "CD              ");
  EXPECT_EQ(screens[0][3], "ABCD            ");
  EXPECT_EQ(screens[1][0], "SET *           ");
  EXPECT_EQ(screens[1][1], "10              ");
  EXPECT_EQ(screens[1][3], "3               ");
  EXPECT_EQ(screens[1][5], "30.             ");
  EXPECT_EQ(screens[2][1], "                ");  // no current value shown for "="
  EXPECT_EQ(screens[2][5], "4               ");
}

TEST(Filter, KeepsOrRemovesTheCharactersOfASet) {
  const SetCase cases[] = {
      {R"(SET 1.1 = "A1-2"
          FILTER 1.1, "0123456789", KEEP)", 1, "12"},
      {R"(SET 1.1 = "A1-2"
          FILTER 1.1, "0123456789", REMOVE)", 1, "A-"},
      {R"(SET 1.1 = "A1-2"
          FILTER 1.1, "0123456789", 7)", 1, "A-"},
      {R"(FILTER 1.1, "", KEEP)", 1, ""},
      {R"(FILTER 1.1, "", REMOVE)", 1, "AB"},
      {R"(FILTER 1.4, "K", REMOVE)", 4, ""},  // any type
      {R"(FILTER 1.3, ".", REMOVE)", 3, "125"},
      {"DB 0x13, 1, 21, \"A\", 0, 1\nSET 1.1 + \"Q\"", 1, "ABQ"},
  };
  expect_sets(cases, std::size(cases));
}

}  // namespace
