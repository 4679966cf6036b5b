#include <gtest/gtest.h>

#include "core/interpreter.h"
#include "core/state.h"
#include "support/harness.h"

namespace {

TEST(OpcodeTable, DispatchesTheTwentyFourCommandsAndNothingElse) {
  int handled = 0;
  for (int code = 0; code < 256; ++code) handled += find_opcode(static_cast<uint8_t>(code)) != nullptr;
  EXPECT_EQ(handled, 24);
  EXPECT_EQ(find_opcode(22), nullptr);
  EXPECT_EQ(find_opcode(0xFF), nullptr);  // END is tested by the loop, never dispatched
  EXPECT_STREQ(find_opcode(0xF0)->name, "DATADEF");
}

TEST(Interpreter, EndAloneShowsNoTraceEvenInDebugMode) {
  Harness h;
  h.write_source("DEBUG\nEND\n");
  const RunResult r = h.run("ENTER\nENTER");
  ASSERT_EQ(r.code, 0);
  EXPECT_EQ(r.rows(1)[0], "Debugging ON    ");
  EXPECT_EQ(r.rows(2)[1], "End of program  ");
}

TEST(Interpreter, TraceShowsEachCommandAndF4EndsTheProgram) {
  Harness h;
  h.write_source("DEBUG\nNOP\nNOP\nBEEP\nEND\n");
  // The keys answer, in turn, the DEBUG screen, the trace of the NOP at 1, the trace of the NOP at
  // 2 and the end screen.
  const RunResult r = h.run("ENTER\nENTER\nF4\nENTER");
  ASSERT_EQ(r.code, 0);
  EXPECT_EQ(r.rows(2)[0], "Command         ");
  EXPECT_EQ(r.rows(2)[1], "0               ");
  EXPECT_EQ(r.rows(2)[2], "1               ");  // offset of the opcode byte
  EXPECT_EQ(r.rows(3)[2], "2               ");
  EXPECT_EQ(r.rows(4)[1], "End of program  ");
  EXPECT_NE(r.screens[3].find("beeps 0"), std::string::npos);  // BEEP never ran
  for (size_t n : {2u, 3u}) EXPECT_NE(r.screens[n - 1].find("highlight none"), std::string::npos) << r.screens[n - 1];
}

TEST(Interpreter, OtherKeysAtTheTraceShowTasteUntilEnter) {
  Harness h;
  h.write_source("DEBUG\nBEEP\nEND\n");
  // Once 0x41 (65) has brought up the Taste display, F4 no longer ends the program; only ENTER
  // leaves it and lets BEEP run.
  const RunResult r = h.run("ENTER\nkey 0x41\nF4\nENTER\nENTER");
  ASSERT_EQ(r.code, 0);
  EXPECT_EQ(r.rows(3)[3], "Taste           ");
  EXPECT_EQ(r.rows(3)[4], "65              ");
  EXPECT_EQ(r.rows(4)[4], "137             ");  // F4 only shows its code here
  EXPECT_NE(r.screens[4].find("beeps 1"), std::string::npos);  // then BEEP ran
}

TEST(Interpreter, DebugKeyAtTheTraceSwitchesTraceOff) {
  Harness h;
  h.write_source("DEBUG\nNOP\nNOP\nEND\n");
  // Three presses at one trace give OFF, ON, OFF. An even number would leave the trace on, and the
  // second NOP would then stop for a key.
  const RunResult r = h.run("ENTER\nDEBUG\nDEBUG\nDEBUG\nENTER\nENTER");
  ASSERT_EQ(r.code, 0);
  EXPECT_EQ(r.rows(3)[0], "Debugging OFF   ");
  EXPECT_EQ(r.rows(4)[0], "Debugging ON    ");
  EXPECT_EQ(r.rows(5)[0], "Debugging OFF   ");
  EXPECT_EQ(r.rows(6)[1], "End of program  ");  // no trace of the second NOP
  EXPECT_EQ(DebugMode, 0);
}

TEST(Interpreter, UnknownOpcodeShowsItsScreenAndRestartsKeepingState) {
  Harness h;
  h.write_source("BEEP\nDB 22  ; an opcode without a handler\nEND\n");
  // Each key restarts at offset 0, where BEEP runs again, so the second screen counts two beeps.
  // Even the F4 code 0x89 does not end the program here.
  const RunResult r = h.run("ENTER\nENTER\nkey 0x89");
  EXPECT_EQ(r.code, 3);  // restarted: waits again at the unknown opcode
  EXPECT_EQ(r.rows(1)[0], "Unknown         ");
  EXPECT_EQ(r.rows(1)[1], "Command         ");
  EXPECT_EQ(r.rows(1)[2], "22              ");
  EXPECT_EQ(r.rows(1)[3], "1               ");
  EXPECT_NE(r.screens[1].find("beeps 2"), std::string::npos);
}

TEST(Interpreter, CharacterTableListsPagesAndOneStopsIt) {
  Harness h;
  h.write_source("DEBUG\nNOP\nEND\n");
  // trace on, '1' at the NOP's trace: the table; a key per page, '1' ends the second page
  const RunResult r = h.run("ENTER\ntype 1\nENTER\ntype 1\nENTER\nENTER");
  ASSERT_EQ(r.code, 0);
  EXPECT_EQ(r.rows(3)[0], "000             ");
  // A page holds eight codes, one per row: 000 to 007, so the next one starts at 008.
  EXPECT_EQ(r.rows(3)[7].substr(0, 3), "007");
  EXPECT_EQ(r.rows(4)[0], "008             ");
  EXPECT_EQ(r.rows(5)[0].substr(0, 3), "008");  // the extra wait after '1'
  EXPECT_EQ(r.rows(6)[1], "End of program  ");
}

TEST(Interpreter, JumpBeyondTheProgramCountsAsEnd) {
  Harness h;
  // 8192 is twice the 4096 bytes that are loaded from a macro file.
  h.write_source("GOTO @8192\n");
  const RunResult r = h.run("ENTER");
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.rows(1)[1], "End of program  ");
}

TEST(Interpreter, GotoTraceShowsTheTarget) {
  Harness h;
  h.write_source("DEBUG\nGOTO next\nnext: END\n");
  const RunResult r = h.run("ENTER\nENTER\nENTER\nENTER");
  ASSERT_EQ(r.code, 0);
  // DEBUG is at 0, the GOTO opcode at 1 and its two target bytes at 2 and 3, which puts next at 4.
  EXPECT_EQ(r.rows(3)[0], "GOTO 4          ");
}

TEST(Interpreter, CommandLimitEndsARunAsEndDoes) {
  Harness h;
  h.write_source("again: GOTO again\n");
  h.command_limit = 1000;
  const RunResult r = h.run("ENTER");
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.rows(1)[1], "End of program  ");
}

}  // namespace
