// LOAD, STORE and DELETE on record files, through whole runs.
#include <gtest/gtest.h>

#include <string>

#include "core/state.h"
#include "records/records_support.h"
#include "records/tables.h"

namespace {

// Table 1: records of 18 bytes, name, separator and price.
constexpr const char* kArticles = R"(
        DATADEF
        FIELD   ALPHA, FORMAT_PAD|FORMAT_LEFT, 8
        FIELD   CONST, 0, ";"
        FIELD   NUMERIC, FORMAT_PAD|FORMAT_ZERO_FILL, 4, 2
)";
// 8 + 1 + 7 characters and CR LF make 18 bytes, the length the table computes, so record n starts
// at byte (n - 1) * 18.
const std::string kApple = "APPLE   ;0001.50\r\n";
const std::string kBanana = "BANANA  ;0012.25\r\n";
const std::string kCherry = "CHERRY  ;0100.00\r\n";
// Has to stay below the three records it joins, because these objects are initialised in the order
// in which they are written.
const std::string kThree = kApple + kBanana + kCherry;

std::string program(const std::string& commands) { return std::string(kArticles) + commands + "\nEND\n"; }

TEST(Load, ReadsARecordByItsNumberIntoTheFields) {
  Harness h;
  h.write_file("ART", kThree);
  h.write_source(program(R"(LOAD "ART", 1, "2")"));
  h.run("ENTER");
  EXPECT_EQ(std::string(Tables[0].record_line), kBanana);  // bytes 18 to 35, CR LF kept
  EXPECT_STREQ(Tables[0].fields[0].value, "BANANA  ");
  EXPECT_STREQ(Tables[0].fields[1].value, ";");
  // The field gets the number without its leading zeros, though the record line keeps 0012.25.
  EXPECT_STREQ(Tables[0].fields[2].value, "12.25");
}

// A number that is zero, negative, empty, not numeric or too large selects the position after the
// last whole record. Reading there gives an empty line, or the rest of an incomplete record if the
// file has one. Digits followed by letters count up to the first letter, so 3abc is 3.
TEST(Load, RecordNumbersOutsideTheFileReadThePlaceAfterTheLastRecord) {
  const struct {
    std::string file;
    const char* number;
    const char* line;
    const char* name;
    const char* price;
  } cases[] = {
      {kThree, "\"4\"", "", "        ", ""},
      {kThree, "\"0\"", "", "        ", ""},
      {kThree, "\"-3\"", "", "        ", ""},
      {kThree, "\"x7\"", "", "        ", ""},
      {kThree, "\"\"", "", "        ", ""},
      {kThree, "\"99\"", "", "        ", ""},
      {kThree, "\"3abc\"", "CHERRY  ;0100.00\r\n", "CHERRY  ", "100"},
      {kApple + kBanana + "KIWI", "\"3\"", "KIWI", "KIWI    ", ""},  // 40 bytes hold 2 records
      {kApple + kBanana + "KIWI", "\"5\"", "KIWI", "KIWI    ", ""},
  };
  for (const auto& c : cases) {
    Harness h;
    h.write_file("ART", c.file);
    h.write_source(program(std::string("LOAD \"ART\", 1, ") + c.number));
    h.run("ENTER");
    SCOPED_TRACE(c.number);
    // For the KIWI files, 40 / 18 gives two whole records, so both 3 and 5 lead to byte 36 and the
    // four bytes there.
    EXPECT_EQ(std::string(Tables[0].record_line), c.line);
    // A missing name is read as eight blanks, the full width of its field, while a missing price
    // is read as an empty value.
    EXPECT_STREQ(Tables[0].fields[0].value, c.name);
    EXPECT_STREQ(Tables[0].fields[2].value, c.price);
  }
}

TEST(Load, TakesTheRecordNumberFromAField) {
  Harness h;
  h.write_file("ART", kThree);
  h.write_source(program(R"(
        DATADEF
        FIELD   NUMERIC, 0, 3, 0 = "3"
        LOAD    "ART", 1, 2.1)"));
  h.run("ENTER");
  EXPECT_EQ(std::string(Tables[0].record_line), kCherry);
}

// When the file is missing, the line built by PUTDATA stays and its fields are taken from it once
// more. That is why "changed" is lost and PEAR comes back, padded to its width.
TEST(Load, AMissingFileLeavesTheRecordLineAndParsesItAgain) {
  Harness h;
  h.write_source(program(R"(
        SET     1.1 = "PEAR"
        SET     1.3 = "7"
        PUTDATA 1
        SET     1.1 = "changed"
        LOAD    "NONE", 1, "1")"));
  h.run("ENTER");
  EXPECT_STREQ(Tables[0].record_line, "PEAR    ;0007.00");
  EXPECT_STREQ(Tables[0].fields[0].value, "PEAR    ");
  EXPECT_STREQ(Tables[0].fields[2].value, "7");
  // A LOAD must not create the file it fails to find.
  EXPECT_FALSE(h.file_exists("NONE"));
}

TEST(Load, TraceShowsFileIndexLengthResultAndLine) {
  Harness h;
  h.write_file("ART", kThree);
  h.write_source("DEBUG\n" + program(R"(LOAD "ART", 1, "2"
        LOAD "ART", 1, "9"
        LOAD "NONE", 1, "1")"));
  // Debugging ON, then per LOAD its command trace and its own screen; the DATADEF trace first.
  const RunResult r = h.run(enters(12));
  ASSERT_EQ(r.code, 0);
  const auto screens = screens_titled(r, "LOAD ");
  ASSERT_EQ(screens.size(), 3u);
  const auto& found = screens[0];
  EXPECT_EQ(found[1], "ART             ");
  // The trace shows the index counted from 0, so record 2 appears as 1, followed by the record
  // length.
  EXPECT_EQ(found[2], "1       18      ");
  EXPECT_EQ(found[3], "18              ");
  EXPECT_EQ(found[4].substr(0, 9), "BANANA  ;");
  const auto& past = screens[1];
  // Number 9 is brought back to index 3, after the three records, where 0 bytes are read; a
  // missing file below gives index 0 and the result -1.
  EXPECT_EQ(past[2], "3       18      ");
  EXPECT_EQ(past[3], "0               ");
  const auto& missing = screens[2];
  EXPECT_EQ(missing[2], "0       18      ");
  EXPECT_EQ(missing[3], "-1              ");
}

// Numbers 1 to 3 overwrite a record in place and leave its neighbours alone. Everything outside
// that range appends, so no number can leave a gap in the file.
TEST(Store, WritesTheRecordAtItsNumberOrAfterTheLast) {
  const std::string pear = "PEAR    ;0002.00\r\n";
  const struct {
    const char* number;
    std::string file;
  } cases[] = {
      {"\"1\"", pear + kBanana + kCherry}, {"\"2\"", kApple + pear + kCherry},
      {"\"3\"", kApple + kBanana + pear},  {"\"4\"", kThree + pear},
      {"\"0\"", kThree + pear},            {"\"\"", kThree + pear},
      {"\"99\"", kThree + pear},           {"\"-1\"", kThree + pear},
  };
  for (const auto& c : cases) {
    Harness h;
    h.write_file("ART", kThree);
    h.write_source(program(std::string("SET 1.1 = \"PEAR\"\nSET 1.3 = \"2\"\nPUTDATA 1\nSTORE \"ART\", 1, ") +
                           c.number));
    h.run("ENTER");
    EXPECT_EQ(h.read_file("ART"), c.file) << c.number;
    // The 16 characters of the line fill the record's data part completely, so the CR LF added for
    // the file directly follow the text in the buffer.
    EXPECT_EQ(std::string(Tables[0].record_line), pear);  // the line filled its record: CR LF follow
  }
}

// A missing file has no records, so number 5 becomes the first record; the empty number then finds
// one record and goes after it.
TEST(Store, CreatesAMissingFileWithTheRecordFirst) {
  Harness h;
  h.write_source(program(R"(
        SET     1.1 = "FIG"
        PUTDATA 1
        STORE   "NEW", 1, "5"
        STORE   "NEW", 1, "")"));
  h.run("ENTER");
  EXPECT_EQ(h.read_file("NEW"), "FIG     ;0000.00\r\nFIG     ;0000.00\r\n");
}

// The LOAD fills the buffer with WXYZ123, and PUTDATA then builds only AB over its start. The rest
// of the old text is still behind the terminating zero and must not reach the file: the record is
// AB, five blanks and CR LF.
TEST(Store, AShortLineIsFilledWithBlanksNotWithWhatTheBufferHeld) {
  Harness h;
  h.write_file("ART", "WXYZ123\r\n");
  h.write_source(R"(
        DATADEF
        FIELD   ALPHA, 0, 4
        FIELD   ALPHA, 0, 3
        LOAD    "ART", 1, "1"
        SET     1.1 = "AB"
        SET     1.2 = ""
        PUTDATA 1
        STORE   "OUT", 1, "1"
        LOAD    "OUT", 1, "1"
        END
)");
  h.run("ENTER");
  EXPECT_EQ(h.read_file("OUT"), "AB     \r\n");
  // Reading the record back shows the blanks as part of the values, so AB does not return as it
  // was set.
  EXPECT_STREQ(Tables[0].fields[0].value, "AB  ");
  EXPECT_STREQ(Tables[0].fields[1].value, "   ");
}

// The filling is for the file only. The line in memory still ends after AB, and the STOREDATA that
// follows writes just those two characters and CR LF.
TEST(Store, KeepsTheTextOfAShortLine) {
  Harness h;
  h.write_source(R"(
        DATADEF
        FIELD   ALPHA, 0, 6 = "AB"
        PUTDATA 1
        STORE   "OUT", 1, "1"
        STOREDATA 1
        END
)");
  h.run("ENTER");
  EXPECT_STREQ(Tables[0].record_line, "AB");
  EXPECT_EQ(h.read_file("DATA"), "AB\r\n");
}

TEST(Store, TraceShowsTheBytesWritten) {
  Harness h;
  h.write_source(program("DEBUG\nSTORE \"NEW\", 1, \"1\""));
  const RunResult r = h.run(enters(5));
  ASSERT_EQ(r.code, 0);
  const auto screens = screens_titled(r, "STORE ");
  ASSERT_EQ(screens.size(), 1u);
  const auto& rows = screens[0];
  EXPECT_EQ(rows[1], "NEW             ");
  EXPECT_EQ(rows[2], "0       18      ");
  // Without a PUTDATA the line is empty, yet a full record is written: 16 blanks and CR LF.
  EXPECT_EQ(rows[3], "18              ");
}

TEST(RecordFiles, TablesWhoseRecordsDoNotFitALineTouchNoFile) {
  // Table 1 undefined (record length 0); table 2 of 2 + 200 + 100 bytes,
  // written as data bytes since the assembler refuses it.
  Harness h;
  h.write_file("ART", kThree);
  h.write_source(R"(
        DATADEF
        FIELD   ALPHA, 0, 1
        DB      0xF0, 'A', 0, 200, 'A', 0, 100, 0
        SET     2.1 = "x"
        PUTDATA 2
        STORE   "ART", 2, "1"
        STORE   "NEW", 2, "1"
        LOAD    "ART", 2, "1"
        STORE   "NEW", 3, "1"
        LOAD    "ART", 3, "1"
        DB      0x14, "NEW", 0, 11, "1", 0, 0x15, "ART", 0, 0, "1", 0
        BEEP
        END
)");
  const RunResult r = h.run("ENTER");
  // Every refused command must still consume its operands, or execution would not arrive at BEEP.
  EXPECT_EQ(final_beeps(r), 1);
  EXPECT_EQ(Tables[1].record_length, 302);
  EXPECT_EQ(h.read_file("ART"), kThree);
  EXPECT_FALSE(h.file_exists("NEW"));
  // PUTDATA still builds the line of the oversized table in memory; it is the file commands that
  // refuse it.
  EXPECT_STREQ(Tables[1].record_line, "x");
  EXPECT_STREQ(Tables[2].record_line, "");
}

TEST(Delete, RemovesTheNamedFileAndAnEmptyNameMeansData) {
  Harness h;
  h.write_file("DATA", "x\r\n");
  h.write_file("ART", kThree);
  h.write_file("KEEP", "k");
  // The beep needs both conditions to hold: DATA is still there after the first two deletions, and
  // gone after the one with the empty name. Deleting a missing file does not stop the program, and
  // "art" reaches the file ART.
  h.write_source(R"(
        DELETE  "art"
        DELETE  "MISSING"
        IF      NOT DATA GOTO gone
        DELETE  ""
        IF      DATA GOTO gone
        BEEP
gone:   END
)");
  const RunResult r = h.run("ENTER");
  EXPECT_EQ(final_beeps(r), 1);
  EXPECT_FALSE(h.file_exists("ART"));
  EXPECT_FALSE(h.file_exists("DATA"));
  EXPECT_TRUE(h.file_exists("KEEP"));
}

}  // namespace
