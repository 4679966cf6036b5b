// LOOKUPV and FIND through whole runs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/state.h"
#include "records/records_support.h"
#include "records/search.h"
#include "records/tables.h"

namespace {

// Table 1: a two-letter code and a number; records of 2 + 3 + 2 bytes.
constexpr const char* kCodes = R"(
        DATADEF
        FIELD   ALPHA, FORMAT_PAD, 2
        FIELD   NUMERIC, FORMAT_PAD, 3, 0
)";

std::string records(const std::vector<std::string>& codes) {
  std::string file;
  int n = 1;
  for (const std::string& code : codes) {
    char number[12];
    std::snprintf(number, sizeof number, "%3d", n++);
    file += code + number + "\r\n";
  }
  return file;
}

const std::vector<std::string> kSeven = {"AA", "BB", "CC", "DD", "EE", "FF", "GG"};

struct Search {
  const char* command;
  uint8_t result;
  const char* line;
  const char* code;
  const char* number;
  uint32_t reads;
};

void expect_search(const std::string& file, const Search& s) {
  Harness h;
  h.write_file("CODES", file);
  h.write_source(std::string(kCodes) + "SET 1.1 = \"??\"\n" + s.command + "\nEND\n");
  h.run("ENTER");
  SCOPED_TRACE(s.command);
  EXPECT_EQ(ResultCode, s.result);
  EXPECT_STREQ(Tables[0].record_line, s.line);
  EXPECT_STREQ(Tables[0].fields[0].value, s.code);
  EXPECT_STREQ(Tables[0].fields[1].value, s.number);
  EXPECT_EQ(SearchRecordsRead, s.reads);
}

TEST(Lookupv, FindsByHalvingAndLeavesTheRecordInTheTable) {
  const Search cases[] = {
      {R"(LOOKUPV "GG", "CODES", 1.1)", 0, "GG  7\r\n", "GG", "7", 3},   // indexes 3, 5, 6
      {R"(LOOKUPV "DD", "CODES", 1.1)", 0, "DD  4\r\n", "DD", "4", 1},
      {R"(LOOKUPV "AA", "CODES", 1.1)", 0, "AA  1\r\n", "AA", "1", 3},   // 3, 1, 0
      {R"(LOOKUPV "EE", "CODES", 1.1)", 0, "EE  5\r\n", "EE", "5", 3},   // 3, 5, 4
      // A miss reads the second record after the key's place, while there is one.
      {R"(LOOKUPV "CD", "CODES", 1.1)", 255, "EE  5\r\n", "EE", "5", 4},  // 3, 1, 2, then 4
      {R"(LOOKUPV "A", "CODES", 1.1)", 255, "BB  2\r\n", "BB", "2", 4},   // 3, 1, 0, then 1
      {R"(LOOKUPV "FZ", "CODES", 1.1)", 255, "", "  ", "", 4},            // 3, 5, 6, then 7: nothing
      {R"(LOOKUPV "ZZ", "CODES", 1.1)", 255, "", "  ", "", 3},            // after the last: no read
      {R"(LOOKUPV "G", "CODES", 1.1)", 255, "", "  ", "", 4},
  };
  for (const Search& s : cases) expect_search(records(kSeven), s);
}

TEST(Lookupv, ReadsTheSevenRecordExampleAtIndexesThreeFiveAndSix) {
  Harness h;
  h.write_file("CODES", records(kSeven));
  h.write_source(std::string(kCodes) + "DEBUG\nLOOKUPV \"GG\", \"CODES\", 1.1\nEND\n");
  const RunResult r = h.run(enters(14));
  ASSERT_EQ(r.code, 0);
  const auto screens = screens_titled(r, "LOOKUPV");
  ASSERT_EQ(screens.size(), 8u);
  EXPECT_EQ(screens[0][1], "GG              ");
  EXPECT_EQ(screens[0][3], "0/0             ");
  EXPECT_EQ(screens[1][4], "7/7             ");
  // Each read shows the record line, then the searched field's value.
  EXPECT_EQ(screens[2][4].substr(0, 5), "DD  4");
  EXPECT_EQ(screens[3][4], "DD              ");
  EXPECT_EQ(screens[4][4].substr(0, 5), "FF  6");
  EXPECT_EQ(screens[6][4].substr(0, 5), "GG  7");
  EXPECT_EQ(screens[7][4], "GG              ");
}

TEST(Lookupv, AFileOfOneRecordIsReadOnce) {
  expect_search(records({"MM"}), {R"(LOOKUPV "MM", "CODES", 1.1)", 0, "MM  1\r\n", "MM", "1", 1});
  expect_search(records({"MM"}), {R"(LOOKUPV "ZZ", "CODES", 1.1)", 255, "", "  ", "", 1});
}

TEST(Find, ReadsFromTheFirstRecordAndTakesTheFirstMatch) {
  const std::vector<std::string> unsorted = {"KK", "BB", "ZZ", "BB", "AA"};
  const Search cases[] = {
      {R"(FIND "KK", "CODES", 1.1)", 0, "KK  1\r\n", "KK", "1", 1},
      {R"(FIND "BB", "CODES", 1.1)", 0, "BB  2\r\n", "BB", "2", 2},
      {R"(FIND "AA", "CODES", 1.1)", 0, "AA  5\r\n", "AA", "5", 5},
      {R"(FIND "  4", "CODES", 1.2)", 0, "BB  4\r\n", "BB", "4", 4},  // a numeric field by value
      {R"(FIND "QQ", "CODES", 1.1)", 255, "", "  ", "", 5},
      {R"(FIND "B", "CODES", 1.1)", 255, "", "  ", "", 5},  // the field holds its whole width
      {R"(FIND "", "CODES", 1.1)", 255, "", "  ", "", 5},
  };
  for (const Search& s : cases) expect_search(records(unsorted), s);
}

TEST(Find, AMissingOrEmptyFileIsAMissWithoutReading) {
  expect_search("", {R"(FIND "AA", "CODES", 1.1)", 255, "", "  ", "", 0});
  expect_search("AA", {R"(LOOKUPV "AA", "CODES", 1.1)", 255, "", "  ", "", 0});  // no whole record
  expect_search(records(kSeven), {R"(FIND "AA", "OTHER", 1.1)", 255, "", "  ", "", 0});
}

TEST(Find, TraceShowsKeyFieldCountAndEachRecord) {
  Harness h;
  h.write_file("CODES", records({"KK", "BB"}));
  h.write_source(std::string(kCodes) + "DEBUG\nFIND \"  2\", \"CODES\", 1.2\nEND\n");
  const RunResult r = h.run(enters(11));
  ASSERT_EQ(r.code, 0);
  const auto screens = screens_titled(r, "FIND");
  ASSERT_EQ(screens.size(), 6u);
  EXPECT_EQ(screens[0][1], "2               ");  // the key in the field's reading
  EXPECT_EQ(screens[0][3], "0/1             ");
  EXPECT_EQ(screens[1][4], "2/7             ");
  EXPECT_EQ(screens[2][4].substr(0, 5), "KK  1");
  EXPECT_EQ(screens[3][4], "1               ");
  EXPECT_EQ(screens[4][4].substr(0, 5), "BB  2");
  EXPECT_EQ(screens[5][4], "2               ");
  EXPECT_EQ(ResultCode, 0);
}

// Table 1: a signed number with sign after it, and a price; records of 4 + 7 + 2.
constexpr const char* kPrices = R"(
        DATADEF
        FIELD   NUMERIC, FORMAT_PAD|FORMAT_SIGN_AFTER, -3, 0
        FIELD   NUMERIC, FORMAT_PAD|FORMAT_ZERO_FILL, 4, 2
        DATADEF
        FIELD   NUMERIC, FORMAT_PAD, 3, 1 = "012.50"
        FIELD   ALPHA, FORMAT_PAD, 7 = "12.50"
        FIELD   NUMERIC, FORMAT_SIGN_AFTER, -3, 0 = "10-"
)";
const std::string kPriceFile = " 10-0001.50\r\n  5-0012.50\r\n  0 0012.75\r\n  7 0100.00\r\n";

TEST(Search, NumericFieldsCompareValuesNotTexts) {
  const struct {
    const char* command;
    uint8_t result;
    const char* price;
  } cases[] = {
      {R"(LOOKUPV "12.50", "P", 1.2)", 0, "12.5"},
      {R"(LOOKUPV "12.5", "P", 1.2)", 0, "12.5"},
      {R"(LOOKUPV "0012.50", "P", 1.2)", 0, "12.5"},
      {R"(LOOKUPV "100", "P", 1.2)", 0, "100"},
      {R"(LOOKUPV "12.7", "P", 1.2)", 255, "100"},
      {R"(FIND "5-", "P", 1.1)", 0, "12.5"},     // a signed field takes the sign from the end
      {R"(FIND "10-", "P", 1.1)", 0, "1.5"},
      {R"(FIND "-5", "P", 1.1)", 255, ""},       // a leading "-" is no sign there: the key is 5
      {R"(FIND "7", "P", 1.1)", 0, "100"},
      {R"(LOOKUPV 2.1, "P", 1.2)", 0, "12.5"},    // a numeric key field in its own reading
      {R"(LOOKUPV 2.2, "P", 1.2)", 0, "12.5"},    // an alphanumeric key as it stands
      {R"(FIND 2.3, "P", 1.1)", 0, "1.5"},       // 2.3 reads "10-" as -10
  };
  for (const auto& c : cases) {
    Harness h;
    h.write_file("P", kPriceFile);
    h.write_source(std::string(kPrices) + c.command + "\nEND\n");
    h.run("ENTER");
    SCOPED_TRACE(c.command);
    EXPECT_EQ(ResultCode, c.result);
    EXPECT_STREQ(Tables[0].fields[1].value, c.price);
  }
}

TEST(Search, TablesAndFieldsOutsideTheLimitsAreQuiet) {
  const Search cases[] = {
      // A field number past the table's defined fields: its value never changes.
      {"DB 0x0E, \"??\", 0, \"CODES\", 0, 1, 5", 255, "", "  ", "", 7},
      {"DB 0x0E, 0, \"CODES\", 0, 1, 21", 0, "AA  1\r\n", "AA", "1", 1},  // reads as the empty text
      {"DB 0x0E, \"AA\", 0, \"CODES\", 0, 11, 1", 255, "", "??", "", 0},
      {"DB 0x0D, \"AA\", 0, \"CODES\", 0, 2, 1", 255, "", "??", "", 0},  // table 2 undefined
  };
  for (const Search& s : cases) expect_search(records(kSeven), s);
}

}  // namespace
