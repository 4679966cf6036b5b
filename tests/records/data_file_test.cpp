// PUTDATA and STOREDATA through whole runs, and what DATA holds when an
// append cannot be completed.
#include <gtest/gtest.h>

#include <string>

#include "core/state.h"
#include "records/records_support.h"
#include "records/tables.h"
#include "support/faults.h"

namespace {

// A built line has 6 + 1 + 5 + 6 = 18 characters, so 20 bytes reach the file with CR LF. The date
// comes out as 070324 because the harness runs at a fixed moment.
constexpr const char* kTable = R"(
        DATADEF
        FIELD   ALPHA, FORMAT_PAD|FORMAT_LEFT, 6
        FIELD   CONST, 0, ";"
        FIELD   NUMERIC, FORMAT_PAD|FORMAT_ZERO_FILL, 3, 1 = "0"
        FIELD   DATE, DATE_SHORT_YEAR|DATE_NO_SEPARATOR
)";

// With one decimal, 2.25 is rounded to 002.3, and adding 10 gives 012.3. The longer name is cut to
// the six places of its field.
TEST(StoreData, AppendsEachBuiltLineWithCrLf) {
  Harness h;
  h.write_source(std::string(kTable) + R"(
        SET     1.1 = "A1"
        SET     1.3 = "2.25"
        PUTDATA 1
        STOREDATA 1
        SET     1.1 = "LONGER NAME"
        SET     1.3 + "10"
        PUTDATA 1
        STOREDATA 1
        END
)");
  const RunResult r = h.run("ENTER");
  ASSERT_EQ(r.code, 0);
  EXPECT_EQ(h.read_file("DATA"), "A1    ;002.3070324\r\nLONGER;012.3070324\r\n");
  EXPECT_EQ(Tables[0].record_length, 2 + 6 + 1 + 5 + 6);
  EXPECT_STREQ(Tables[0].fields[2].value, "12.3");  // written back in its normalised form
}

// DATADEF leaves the record line empty, and STOREDATA does not build one itself; without a PUTDATA
// before it, only the line end is written.
TEST(StoreData, AppendsToAnExistingFileAndRightAfterDatadefOnlyCrLf) {
  Harness h;
  h.write_file("DATA", "old\r\n");
  h.write_source(std::string(kTable) + "STOREDATA 1\nSTOREDATA 1\nEND\n");
  h.run("ENTER");
  EXPECT_EQ(h.read_file("DATA"), "old\r\n\r\n\r\n");
}

// LOAD keeps the CR LF of the record in the record line, and STOREDATA adds its own without
// looking for one.
TEST(StoreData, ALineReadFromAFileGetsASecondCrLf) {
  Harness h;
  h.write_file("ART", "ABCDEF;001.5240101\r\n");
  h.write_source(std::string(kTable) + "LOAD \"ART\", 1, \"1\"\nSTOREDATA 1\nEND\n");
  h.run("ENTER");
  EXPECT_EQ(h.read_file("DATA"), "ABCDEF;001.5240101\r\n\r\n");
}

TEST(StoreData, TracesShowTheLine) {
  Harness h;
  h.write_source(R"(
        DATADEF
        FIELD   ALPHA, FORMAT_PAD, 20 = "x"
        DEBUG
        PUTDATA 1
        STOREDATA 1
        END
)");
  // Debugging ON; for each command its command trace, then its own screen.
  const RunResult r = h.run("ENTER\nENTER\nENTER\nENTER\nENTER\nENTER");
  ASSERT_EQ(r.code, 0);
  EXPECT_EQ(r.rows(3)[0], "PUTDATA         ");
  // The value is set to the right in 20 places, 19 blanks and the x. The first 16 fill this row,
  // so the remaining three blanks and the x appear on the next.
  EXPECT_EQ(r.rows(3)[1], "                ");
  EXPECT_EQ(r.rows(3)[2], "   x            ");  // a long line goes on on the next row
  EXPECT_EQ(r.rows(5)[0], "STOREDATA       ");
  EXPECT_EQ(r.rows(5)[2], "   x            ");
  EXPECT_EQ(r.rows(6)[1], "End of program  ");
  EXPECT_EQ(h.read_file("DATA"), std::string(19, ' ') + "x\r\n");
}

TEST(StoreData, TableNumbersOutsideTheTablesDoNothing) {
  Harness h;
  // Each command byte is followed by table number 0 or 11, the nearest values outside 1 to 10. The
  // BEEP after them is reached only if both bytes of each command are consumed.
  h.write_source(std::string(kTable) + "DB 0x08, 0, 0x08, 11, 0x09, 0, 0x09, 11\nBEEP\nEND\n");
  const RunResult r = h.run("ENTER");
  EXPECT_FALSE(h.file_exists("DATA"));
  EXPECT_EQ(final_beeps(r), 1);
}

TEST(StoreData, ADataFileThatCannotBeOpenedIsLeftAlone) {
  Harness h;
  // A directory called DATA makes the open fail whatever rights the test runs with, even as root.
  ASSERT_EQ(std::system(("mkdir '" + h.disk + "/DATA'").c_str()), 0);
  h.write_source(std::string(kTable) + "PUTDATA 1\nSTOREDATA 1\nBEEP\nEND\n");
  const RunResult r = h.run("ENTER");
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(final_beeps(r), 1);
  // The failed append does not touch the line in memory, so a program could still store it
  // elsewhere.
  EXPECT_STREQ(Tables[0].record_line, "      ;000.0070324");  // unchanged
}

TEST(StoreData, ALineThatDoesNotFitIsCutOffAgainAndTheProgramGoesOn) {
  const std::string before(90, 'd');
  // The line needs 20 bytes after the 90 present. A limit of 100 lets ten of them through, which
  // must be cut off again; a limit of 90 lets none through.
  for (const unsigned long limit : {100ul, 90ul}) {  // a short write, then no room at all
    Harness h;
    h.write_file("DATA", before);
    h.write_source(std::string(kTable) + "SET 1.1 = \"A\"\nPUTDATA 1\nSTOREDATA 1\nBEEP\nEND\n");
    const RunResult r = run_with_file_limit(h, limit);
    EXPECT_EQ(r.code, 0);
    // The beep follows STOREDATA, so it shows that the failed append did not end the program.
    EXPECT_EQ(final_beeps(r), 1);
    EXPECT_EQ(h.read_file("DATA"), before) << "limit " << limit;
  }
}

TEST(StoreData, ALineThatFitsExactlyIsWritten) {
  Harness h;
  h.write_file("DATA", std::string(80, 'd'));
  h.write_source(std::string(kTable) + "SET 1.1 = \"A\"\nPUTDATA 1\nSTOREDATA 1\nEND\n");
  // 80 + 20 bytes end exactly at the limit, which must not be mistaken for a full disk.
  run_with_file_limit(h, 100);
  EXPECT_EQ(h.read_file("DATA"), std::string(80, 'd') + "A     ;000.0070324\r\n");
}

}  // namespace
