// IF: every condition in both senses, through whole runs. A jump lands on a
// BEEP, so the beeps tell whether it was taken.
#include <gtest/gtest.h>

#include <string>

#include "core/state.h"
#include "records/records_support.h"

namespace {

constexpr const char* kFields = R"(
        DATADEF
        FIELD   ALPHA, 0, 5 = "AB"
        FIELD   ALPHA, 0, 5 = "0"
        FIELD   NUMERIC, 0, 4, 2 = "0.00"
        FIELD   NUMERIC, 0, 4, 2 = "5"
        FIELD   ALPHA, 0, 5 = "5"
        FIELD   NUMERIC, 0, 4, 0 = "10"
        FIELD   ALPHA, 0, 5 = "10"
        FIELD   ALPHA, 0, 5
        FIELD   NUMERIC, 0, 4, 2
)";

struct ConditionCase {
  std::string setup;      // commands before the IF
  std::string condition;  // as IF takes it, without NOT
  bool holds;
};

// Runs IF and IF NOT on the condition; both must agree with holds.
void expect_condition(const ConditionCase& c, const std::string& script = "ENTER") {
  for (const bool negated : {false, true}) {
    Harness h;
    h.write_file("ART", "a");
    h.write_file("EMPTYFILE", "");
    h.write_source(std::string(kFields) + c.setup + "\nIF " + (negated ? "NOT " : "") + c.condition +
                   " GOTO yes\nEND\nyes: BEEP\nEND\n");
    const RunResult r = h.run(script);
    EXPECT_EQ(final_beeps(r), c.holds != negated ? 1 : 0)
        << (negated ? "IF NOT " : "IF ") << c.condition << " after " << c.setup;
  }
}

TEST(If, ResultCodeBarcodeAndFlags) {
  const ConditionCase cases[] = {
      {"", "RESULT == 0", true},
      {R"(FIND "x", "NONE", 1.1)", "RESULT == 255", true},
      {R"(FIND "x", "NONE", 1.1)", "RESULT == 0", false},
      {"", "BARCODE == 0", true},
      {"", "BARCODE == 0x80", false},
      {"", "FLAGS & 0", true},
      {"", "FLAGS & 1", false},
      {"", "CODE(7)", false},
      {"", "CODE(0)", false},
      {"", "CODE(127)", false},
  };
  for (const ConditionCase& c : cases) expect_condition(c);
}

TEST(If, BarcodeAndFlagsAfterAScan) {
  // EAN-13 4006381333931, read with symbology 2.
  const ConditionCase cases[] = {
      {"INPUT 0, 0, SCANNER, 1.8", "BARCODE == 0x82", true},
      {"INPUT 0, 0, SCANNER, 1.8", "BARCODE == 0x80", false},
      {"INPUT 0, 0, SCANNER, 1.8", "FLAGS & FLAG_EAN13", true},
      {"INPUT 0, 0, SCANNER, 1.8", "FLAGS & 3", false},
      {"INPUT 0, 0, SCANNER, 1.8", "RESULT == RESULT_SCANNED", true},
  };
  for (const ConditionCase& c : cases) expect_condition(c, "scan 4006381333931 2\nENTER");
}

TEST(If, FilesAndData) {
  const ConditionCase cases[] = {
      {"", "DATA", false},
      {"STOREDATA 8", "DATA", true},  // an empty record line still gives CR LF
      {"STOREDATA 8\nDELETE \"\"", "DATA", false},
      {"", "FILE \"ART\"", true},
      {"", "FILE \"art\"", true},
      {"", "FILE \"EMPTYFILE\"", false},
      {"", "FILE \"MISSING\"", false},
  };
  for (const ConditionCase& c : cases) expect_condition(c);
}

TEST(If, EmptyFields) {
  const ConditionCase cases[] = {
      {"", "EMPTY 1.1", false},
      {"", "EMPTY 1.2", false},  // "0" in an alphanumeric field is a text
      {"", "EMPTY 1.3", true},   // 0.00 in a numeric one is zero
      {"", "EMPTY 1.4", false},
      {"", "EMPTY 1.8", true},
      {"", "EMPTY 1.9", true},
      {"SET 1.4 - \"5\"", "EMPTY 1.4", true},
      {"", "EMPTY 1.20", true},  // a field never defined holds the empty text
  };
  for (const ConditionCase& c : cases) expect_condition(c);
}

TEST(If, ComparesTextsOrNumbers) {
  const ConditionCase cases[] = {
      {"", R"(1.4 == "5.0")", true},     // numeric: one side is a numeric field
      {"", R"("5.0" == 1.4)", true},
      {"", R"(1.5 == "5.0")", false},    // alphanumeric: the texts differ
      {"", R"("5" == "5.0")", false},    // literals alone are texts
      {"", R"(1.5 == "5")", true},
      {"", R"(1.4 != "5")", false},
      {"", R"(1.4 != 1.3)", true},
      {"", R"(1.6 < "9")", false},       // 10 < 9 as numbers
      {"", R"(1.7 < "9")", true},        // "10" < "9" as texts
      {"", R"("AB" < "ABC")", true},     // a prefix is the smaller
      {"", R"("ABC" < "AB")", false},
      {"", R"("AB" < "AB")", false},
      {"", R"("AB" <= "AB")", true},
      {"", R"("AC" <= "AB")", false},
      {"", R"("A" < "\xE4")", true},     // unsigned character codes
      {"", R"(1.1 == "AB")", true},
      {"", R"(1.8 == "")", true},
      {"", R"(1.9 <= "-1")", false},     // the empty text is zero
      {"", R"(1.9 == "0")", true},
  };
  for (const ConditionCase& c : cases) expect_condition(c);
}

TEST(If, ComparesAtMost39Characters) {
  const std::string a(40, 'a');
  const std::string b = std::string(39, 'a') + "b";
  const ConditionCase cases[] = {
      {"DB 0xF0, 'A', 0, 40, '=', \"" + a + "\\0\", 'A', 0, 40, '=', \"" + b + "\\0\", 0", "2.1 == 2.2", true},
      {"DB 0xF0, 'A', 0, 40, '=', \"" + a + "\\0\", 'A', 0, 40, '=', \"" + b + "\\0\", 0", "2.1 == 1.1", false},
  };
  for (const ConditionCase& c : cases) expect_condition(c);
}

TEST(If, TheConditionByteSpellsOutSenseAndCode) {
  // 0x80: code 0 with sense 1 always jumps; 0x00 never does and steps over the target.
  Harness h;
  h.write_source(R"(
        DB      0x05, 0x00, 0x06, 0x00
        BEEP
        DB      0x05, 0x80, 0x0A, 0x00
        BEEP
        BEEP
        END
)");
  const RunResult r = h.run("ENTER");
  EXPECT_EQ(final_beeps(r), 2);
}

TEST(If, TraceShowsCodeSenseAndResultThenTheJump) {
  Harness h;
  h.write_source(R"(
        DEBUG
        IF      NOT "A" == "B" GOTO there
        NOP
there:  IF      "A" == "B" GOTO there
        END
)");
  const RunResult r = h.run(enters(8));
  ASSERT_EQ(r.code, 0);
  const auto ifs = screens_titled(r, "IF ");
  ASSERT_EQ(ifs.size(), 2u);
  EXPECT_EQ(ifs[0][0], "IF 65,1,0       ");
  EXPECT_EQ(ifs[1][0], "IF 65,0,0       ");
  const auto gotos = screens_titled(r, "GOTO ");
  ASSERT_EQ(gotos.size(), 1u);  // only the first IF jumps
  EXPECT_EQ(gotos[0][0], "GOTO 10         ");
}

TEST(If, AJumpToZeroRestartsWithoutResetting) {
  Harness h;
  h.command_limit = 10;
  h.write_source("BEEP\nIF NOT CODE(0) GOTO @0\n");
  const RunResult r = h.run("ENTER");
  EXPECT_EQ(final_beeps(r), 5);
}

}  // namespace
