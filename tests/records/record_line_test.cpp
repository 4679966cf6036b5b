/*
 * Exercises the two directions between a record line and a table's fields. Each test builds a
 * table in memory from a field layout, hands it to parse_record_line or build_record_line, and
 * compares the values or the line left in that same table. Building also changes the field values,
 * so both sides of the table are checked there. Tests that build from the clock or read back what
 * was built keep a FixedClock alive for their whole body.
 */
#include "records/record_line.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/state.h"
#include "records/records_support.h"

namespace {

// A negative digits argument makes a numeric field signed: -4 reads "-  12 " as "-12", while 4
// drops the sign and " -1.0  " gives "1".
FieldDef field(char type, uint8_t format, uint8_t width, int8_t digits = 0, uint8_t decimals = 0,
               const char* value = "") {
  FieldDef f{};
  f.type = type;
  f.format = format;
  f.width = width;
  f.int_digits = digits;
  f.decimals = decimals;
  // strncpy adds no terminator when the value fills all kValueSize - 1 characters; the zeroed
  // struct supplies it.
  std::strncpy(f.value, value, kValueSize - 1);
  return f;
}

RecordTable table_of(const std::vector<FieldDef>& fields, const char* line = "") {
  RecordTable t{};
  t.field_count = static_cast<int16_t>(fields.size());
  // Starts at 2 for the "\r\n" that ends a record: widths 5, 7, 1 and 2 give 17, the length of
  // "ABC  0012.50;XY\r\n".
  t.record_length = 2;
  for (size_t i = 0; i < fields.size(); ++i) {
    t.fields[i] = fields[i];
    t.record_length = static_cast<int16_t>(t.record_length + fields[i].width);
  }
  std::strncpy(t.record_line, line, kRecordLineSize - 1);
  return t;
}

std::vector<std::string> values_of(const RecordTable& t) {
  std::vector<std::string> out;
  for (int i = 0; i < t.field_count; ++i) out.emplace_back(t.fields[i].value);
  return out;
}

using Values = std::vector<std::string>;

TEST(ParseRecordLine, CutsTheLineIntoItsFields) {
  // The fields take positions 0-4, 5-11, 12 and 13-14. In "   AB  12.5 #Z" position 14 lies past
  // the end, so the last field reads "Z ".
  const std::vector<FieldDef> layout = {
      field('A', 0x01, 5), field('N', 0x01, 7, 4, 2), field('C', 0, 1, 0, 0, ";"), field('A', 0, 2)};
  const struct {
    const char* line;
    Values values;
  } cases[] = {
      {"ABC  0012.50;XY\r\n", {"ABC  ", "12.5", ";", "XY"}},
      {"   AB  12.5 #Z", {"   AB", "12.5", ";", "Z "}},   // a "C" field is skipped, not read
      {"A\tB\x01\xE4 -1.0  ", {"A B \xE4", "1", ";", "  "}},  // controls are blanks; 0xE4 is kept
      {"SHORT", {"SHORT", "", ";", "  "}},                  // positions past the line are blanks
      {"", {"     ", "", ";", "  "}},
  };
  for (const auto& c : cases) {
    RecordTable t = table_of(layout, c.line);
    parse_record_line(t);
    EXPECT_EQ(values_of(t), c.values) << c.line;
  }
}

TEST(ParseRecordLine, NumericFieldsDropOuterBlanksOnly) {
  const struct {
    FieldDef field;
    const char* line;
    const char* value;
  } cases[] = {
      {field('N', 0x01, 6, 6, 0), " 2024 ", "2024"},
      {field('N', 0x01, 6, -4, 0), "-  12 ", "-12"},          // signed: the sign leads
      {field('N', 0x11, 6, -4, 0), "   12-", "-12"},          // sign after the number
      {field('N', 0x01, 9, 5, 2), "00012,50 ", "12.5"},      // a comma is a decimal separator
      {field('N', 0x21, 7, 5, 2), "0001250", "12.5"},       // no point: the position gives it
      {field('N', 0x40, 4, 4, 0, "kept"), "1234", "kept"},  // a format that parses nothing
      {field('D', 0, 8, 0, 0, "01.01.24"), "31.12.99", "01.01.24"},
      {field('T', 0, 5, 0, 0, "10:00"), "11:11", "10:00"},
  };
  // The preset values "kept", "01.01.24" and "10:00" differ from the line's text, so a field that
  // parsing must leave alone would show a write.
  for (const auto& c : cases) {
    RecordTable t = table_of({c.field}, c.line);
    parse_record_line(t);
    EXPECT_STREQ(t.fields[0].value, c.value) << c.line;
  }
}

TEST(ParseRecordLine, AFieldWiderThanScratchTextGivesItsFirst39Characters) {
  // "END" begins at position 60; advancing by only the 39 characters kept would put "xxx" in the
  // second field.
  RecordTable t = table_of({field('A', 0, 60), field('A', 0, 3)}, (std::string(60, 'x') + "END").c_str());
  parse_record_line(t);
  EXPECT_EQ(std::string(t.fields[0].value), std::string(39, 'x'));
  EXPECT_STREQ(t.fields[1].value, "END");  // positions still advance by the whole width
}

TEST(BuildRecordLine, JoinsTheFormattedFieldsAndWritesBack) {
  // Date and time fields take their text from this stopped clock, not from their value, which
  // stays "old".
  FixedClock clock("2024-03-07T14:05:09");
  const struct {
    std::vector<FieldDef> fields;
    const char* line;
    Values values;
  } cases[] = {
      {{field('A', 0x03, 5, 0, 0, "AB"), field('C', 0, 1, 0, 0, ";"), field('N', 0x01, 5, 5, 0, "42")},
       "AB   ;   42",
       {"AB   ", ";", "42"}},
      {{field('A', 0, 3, 0, 0, "ABCDE"), field('A', 0, 4, 0, 0, "Z"), field('C', 0, 1, 0, 0, "|")},
       "ABCZ|",  // without FORMAT_PAD a short text moves the fields after it left
       {"ABC", "Z", "|"}},
      {{field('N', 0x05, 7, 4, 2, "12.5"), field('N', 0x11, 5, -3, 0, "-7")}, "0012.50  7-", {"12.5", "-7"}},
      {{field('N', 0x40, 5, 5, 0, "123"), field('A', 0x01, 2, 0, 0, "x")}, " x", {"123", " x"}},
      {{field('D', 0x00, 10, 0, 0, "old"), field('T', 0x01, 8, 0, 0, "old")},
       "07.03.202414:05:09",
       {"old", "old"}},
      {{field('A', 0x05, 4, 0, 0, "7")}, "0007", {"0007"}},
  };
  for (const auto& c : cases) {
    // The old line text must be replaced, not appended to, so "stale" would show up in the
    // comparison.
    RecordTable t = table_of(c.fields, "stale");
    build_record_line(t);
    EXPECT_STREQ(t.record_line, c.line);
    EXPECT_EQ(values_of(t), c.values) << c.line;
  }
}

TEST(BuildRecordLine, CutsALongLineAtTheRecordLine) {
  std::vector<FieldDef> fields;
  // Padding makes each field 39 characters, so eight give 312, more than the line holds.
  for (int i = 0; i < 8; ++i) fields.push_back(field('A', 0x01, 39, 0, 0, "x"));
  RecordTable t = table_of(fields);
  build_record_line(t);
  EXPECT_EQ(std::strlen(t.record_line), 255u);
}

TEST(ParseRecordLine, ReadsBackWhatBuildWrote) {
  FixedClock clock("2024-03-07T14:05:09");
  RecordTable t = table_of({field('A', 0x03, 6, 0, 0, "ART"), field('N', 0x01, 9, -5, 2, "-3.5"),
                            field('C', 0, 1, 0, 0, "/"), field('N', 0x05, 3, 3, 0, "9")});
  build_record_line(t);
  EXPECT_STREQ(t.record_line, "ART   -    3.50/009");
  // Taken after building because the write-back pads "ART" to "ART   ", which is also what parsing
  // returns; the starting values would not match.
  const Values built = values_of(t);
  parse_record_line(t);
  EXPECT_EQ(values_of(t), built);
}

}  // namespace
