// Breakpoint conditions agree with IF: each condition is run by the runtime's
// own IF (a jump to a BEEP tells its verdict), then compiled for a breakpoint
// and evaluated on the state the run left; "a > b" and "a >= b", which IF
// lacks, agree with the IF of the swapped "<" and "<=".
#include <gtest/gtest.h>

#include <string>

#include "platform/terminal.h"
#include "records/records_support.h"
#include "sim/dap/engine/break_condition.h"

namespace {

constexpr const char* kFields = R"(
        DATADEF
        FIELD   ALPHA, 0, 5 = "AB"
        FIELD   NUMERIC, 0, 4, 2 = "5"
        FIELD   ALPHA, 0, 5 = "5"
        FIELD   NUMERIC, 0, 4, 0 = "10"
        FIELD   ALPHA, 0, 5 = "10"
        FIELD   ALPHA, 0, 5
        FIELD   NUMERIC, 0, 4, 2 = "0.00"
)";

struct Case {
  std::string setup;       // commands before the IF
  std::string condition;   // for the breakpoint
  std::string as_if;       // the same for IF, when IF writes it otherwise
};

// The runtime's verdict on condition, with the state of its run left behind.
bool runtime_verdict(Harness& h, const Case& c) {
  h.write_file("ART", "a");
  h.write_source(std::string(kFields) + c.setup + "\nIF " + (c.as_if.empty() ? c.condition : c.as_if) +
                 " GOTO yes\nEND\nyes: BEEP\nEND\n");
  return final_beeps(h.run("ENTER")) == 1;
}

bool breakpoint_verdict(const Harness& h, const std::string& condition) {
  std::string error;
  const auto compiled = compile_condition(condition, error);
  EXPECT_TRUE(compiled) << condition << ": " << error;
  if (!compiled) return false;
  Terminal terminal(h.identity, Disk(h.disk));  // FILE and DATA look at the run's disk
  install_terminal(&terminal);
  const bool holds = condition_holds(*compiled);
  install_terminal(nullptr);
  return holds;
}

TEST(BreakCondition, AgreesWithIf) {
  const Case cases[] = {
      {"", "RESULT == 0", ""},
      {R"(FIND "x", "NONE", 1.1)", "RESULT == 255", ""},
      {R"(FIND "x", "NONE", 1.1)", "RESULT != 255", ""},
      {"", "NOT RESULT == 0", ""},
      {"", "BARCODE == 0", ""},
      {"", "FLAGS & 1", ""},
      {"", "DATA", ""},
      {"STOREDATA 1", "DATA", ""},
      {"", R"(FILE "art")", ""},
      {"", R"(FILE "MISSING")", ""},
      {"", "EMPTY 1.6", ""},
      {"", "EMPTY 1.7", ""},
      {"", "EMPTY 1.1", ""},
      {"", R"(1.2 == "5.0")", ""},
      {"", R"(1.3 == "5.0")", ""},
      {"", R"(1.4 < "9")", ""},
      {"", R"(1.5 < "9")", ""},
      {"", R"("AB" <= 1.1)", ""},
      {"SET 1.2 + \"6\"", R"(1.2 == 1.5)", ""},
      {"", R"(1.4 > "9")", R"("9" < 1.4)"},
      {"", R"(1.5 > "9")", R"("9" < 1.5)"},
      {"", R"(1.4 >= 1.4)", R"(1.4 <= 1.4)"},
      {"", R"(1.1 > "A>B")", R"("A>B" < 1.1)"},
  };
  for (const Case& c : cases) {
    Harness h;
    const bool runtime = runtime_verdict(h, c);
    EXPECT_EQ(breakpoint_verdict(h, c.condition), runtime) << c.condition << " after '" << c.setup << "'";
  }
}

// Bytes 11 to 30 begin a reference to a table there is none of, as in IF;
// the assembler writes none, so the condition's bytes are given as they are.
TEST(BreakCondition, AReferenceToATableAboveTenAgreesWithIf) {
  for (const int table : {10, 11, 20, 30, 31}) {
    for (const char* value : {"", "x"}) {
      Harness h;
      std::string bytes = "0x05, 65, " + std::to_string(table) + ", 1";
      for (const char* c = value; *c != 0; ++c) bytes += ", " + std::to_string(static_cast<int>(*c));
      // IF at 0 jumps to the BEEP behind its own bytes and an END.
      const int target = 4 + static_cast<int>(std::string(value).size()) + 1 + 2 + 1;
      h.write_source("DB " + bytes + ", 0, " + std::to_string(target) + ", 0\nEND\nBEEP\nEND\n");
      const bool runtime = final_beeps(h.run("ENTER")) == 1;
      BreakCondition condition{{65, static_cast<uint8_t>(table), 1}};
      for (const char* c = value; *c != 0; ++c) condition.bytes.push_back(static_cast<uint8_t>(*c));
      condition.bytes.push_back(0);
      Terminal terminal(h.identity, Disk(h.disk));
      install_terminal(&terminal);
      EXPECT_EQ(condition_holds(condition), runtime) << "table " << table << " == \"" << value << "\"";
      install_terminal(nullptr);
    }
  }
}

// A line break lets a second command in behind the first condition's jump.
TEST(BreakCondition, TwoCommandsAreNoCondition) {
  std::string error;
  EXPECT_FALSE(compile_condition("RESULT == 1 GOTO dcterm_breakpoint_target\n IF RESULT == 2", error));
  EXPECT_EQ(error, "not a condition of IF");
  EXPECT_FALSE(compile_condition("RESULT == 1 GOTO dcterm_breakpoint_target\n BEEP\n IF RESULT == 2", error));
  EXPECT_EQ(error, "not a condition of IF");
}

TEST(BreakCondition, WhatIsNoConditionIsRefusedWithTheAssemblersReason) {
  for (const char* text : {"", "RESULT ==", "1.2 ~ 3", "GOTO x", "type 123"}) {
    std::string error;
    EXPECT_FALSE(compile_condition(text, error)) << text;
    EXPECT_NE(error.find("not a condition of IF"), std::string::npos) << text;
  }
}

}  // namespace
