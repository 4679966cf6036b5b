// Record lines cut by a DATADEF layout into typed values, as the collector
// writes them into records_N.
#include "collect/record_layout.h"

#include <gtest/gtest.h>

#include "language/assembler.h"
#include "host/transfer_test_support.h"

namespace {

using collect::RecordLayout;

// Wraps the FIELD lines in a DATADEF of their own, writes that as a program and loads its table 1,
// so a test states only the fields it is about.
RecordLayout layout_of(const std::string& fields) {
  transfer_test::ScratchDirectory d;
  d.write("p.dcm", "        DATADEF\n" + fields + "        END\n");
  std::string error;
  std::optional<RecordLayout> layout = collect::load_record_layout(d.file("p.dcm"), 1, error);
  EXPECT_TRUE(layout.has_value()) << error;
  // ASSERT_TRUE can't be used in a function that returns a value, so a failed load is recorded
  // above and the caller goes on with an empty layout.
  return layout.value_or(RecordLayout{});
}

struct Cut {
  const char* field;  // one FIELD line
  const char* text;   // the field's text in the record line
  // NUMERIC loses padding and needless zeros and gets a point for a comma; ALPHA loses trailing
  // blanks but keeps inner ones; DATE and TIME stay as written.
  const char* value;  // what the column gets; nullptr: the line does not fit
};

TEST(RecordLayout, CutsEachFieldTypeAsTheTerminalWritesIt) {
  // A NUMERIC text is as wide as its digits, the point if there are decimals, and a sign place if
  // the first number is negative: -5, 2 takes 1 + 5 + 1 + 2 = 9 characters. Texts meant to be
  // refused for their content keep the right width, such as "-12" for 3, 0.
  const Cut cuts[] = {
      {"NUMERIC, FORMAT_PAD, -5, 2", "-   12.30", "-12.3"},
      {"NUMERIC, FORMAT_PAD, -5, 2", "    12.30", "12.3"},
      {"NUMERIC, FORMAT_PAD, -5, 2", "     0.00", "0"},
      {"NUMERIC, FORMAT_PAD|FORMAT_SIGN_AFTER, -5, 2", "   12.30-", "-12.3"},
      {"NUMERIC, FORMAT_PAD|FORMAT_COMMA, 3, 2", "  1,05", "1.05"},
      {"NUMERIC, FORMAT_PAD|FORMAT_ZERO_FILL, 5, 0", "00042", "42"},
      {"NUMERIC, FORMAT_PAD, 18, 0", "123456789012345678", "123456789012345678"},
      {"NUMERIC, FORMAT_PAD, 3, 2", "  x.50", nullptr},
      {"NUMERIC, FORMAT_PAD, 3, 2", "1.2.30", nullptr},
      {"NUMERIC, FORMAT_PAD, 3, 2", "      ", nullptr},
      {"NUMERIC, FORMAT_PAD, 3, 0", "-12", nullptr},  // an unsigned field has no sign
      {"ALPHA, FORMAT_PAD|FORMAT_LEFT, 6", "AB 1  ", "AB 1"},
      {"DATE, 0", "24.12.2026", "24.12.2026"},
      {"DATE, DATE_SHORT_YEAR|DATE_NO_SEPARATOR", "241226", "241226"},
      {"DATE, DATE_SLASH|DATE_MDY", "12/24/2026", "12/24/2026"},
      {"DATE, 0", "24-12-2026", nullptr},
      {"TIME, TIME_SECONDS", "08:30:05", "08:30:05"},
      {"TIME, TIME_HOURS_ONLY", "08", "08"},
      {"TIME, 0", "8:30a", nullptr},
  };
  for (const Cut& cut : cuts) {
    const RecordLayout layout = layout_of(std::string("        FIELD   ") + cut.field + "\n");
    std::string why;
    const auto values = collect::cut_record_line(layout, cut.text, why);
    if (cut.value == nullptr) {
      EXPECT_FALSE(values.has_value()) << cut.field << " '" << cut.text << "'";
      EXPECT_FALSE(why.empty());
    } else {
      // Must be fatal, as the next line dereferences values; the rows after a failing one are then
      // not tried.
      ASSERT_TRUE(values.has_value()) << cut.field << " '" << cut.text << "': " << why;
      EXPECT_EQ(*values, std::vector<std::string>{cut.value}) << cut.field << " '" << cut.text << "'";
    }
  }
}

TEST(RecordLayout, ConstantsGetNoColumnButMustStandWhereTheyBelong) {
  const RecordLayout layout = layout_of("        FIELD   ALPHA, FORMAT_PAD|FORMAT_LEFT, 3\n"
                                        "        FIELD   CONST, 0, \";\"\n"
                                        "        FIELD   NUMERIC, FORMAT_PAD, 2, 0\n");
  ASSERT_EQ(layout.columns().size(), 2u);
  // Numbers count every FIELD from 1, constants included, so the second column is field 3.
  EXPECT_EQ(layout.columns()[1]->number, 3);
  std::string why;
  EXPECT_EQ(collect::cut_record_line(layout, "AB ;12", why), (std::vector<std::string>{"AB", "12"}));
  EXPECT_EQ(collect::cut_record_line(layout, "AB ,12", why), std::nullopt);
  EXPECT_EQ(why, "field 2 is no constant text: ','");
  // The widths add up to 3 + 1 + 2 = 6, so one digit more refuses the whole line rather than being
  // cut off.
  EXPECT_EQ(collect::cut_record_line(layout, "AB ;123", why), std::nullopt);
  EXPECT_EQ(why, "7 characters, the layout has 6");
}

TEST(RecordLayout, TheNthDatadefOfAProgramOrOfItsMacroIsTableN) {
  transfer_test::ScratchDirectory d;
  const std::string source =
      "        DATADEF\n        FIELD   ALPHA, FORMAT_PAD, 4\n"
      "        DATADEF\n        FIELD   NUMERIC, FORMAT_PAD, 3, 1\n        END\n";
  d.write("p.dcm", source);
  std::string error;
  const auto second = collect::load_record_layout(d.file("p.dcm"), 2, error);
  ASSERT_TRUE(second.has_value()) << error;
  // 3 digits, the point and 1 decimal make 5; the first table's length would be 4, so this tells
  // the two apart.
  EXPECT_EQ(second->line_length(), 5);
  // The same source in assembled form must give the same table 2 as its text did.
  const language::Assembly assembly = language::assemble(source);
  d.write("MACRO", std::string(assembly.file.begin(), assembly.file.end()));
  const auto from_macro = collect::load_record_layout(d.file("MACRO"), 2, error);
  ASSERT_TRUE(from_macro.has_value()) << error;
  EXPECT_EQ(from_macro->line_length(), 5);
  // Only two tables are defined, so 3 is the first number past the end.
  EXPECT_EQ(collect::load_record_layout(d.file("p.dcm"), 3, error), std::nullopt);
  EXPECT_NE(error.find("defines no table 3"), std::string::npos) << error;
}

}  // namespace
