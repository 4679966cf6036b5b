// Every command form, run by the interpreter, leaves pc exactly where the one
// description of the operand layouts says its next command begins.
#include <gtest/gtest.h>

#include "core/opcodes.h"
#include "core/program_area.h"
#include "core/state.h"
#include "support/harness.h"

namespace {

struct Form {
  const char* source;  // one command, run alone (an IF's target is the next command)
  const char* script;  // what its waits need, then a key for the end screen
};

const Form kForms[] = {
    {"NOP", "ENTER"},
    {"CLEAR", "ENTER"},
    {"WAITKEY", "ENTER\nENTER"},
    {"BEEP", "ENTER"},
    {"TEXT 0, 1, \"Article\"", "ENTER"},
    {"TEXT 3, 2, 1.2, INVERSE", "ENTER"},
    {"TEXT 12, 7, KEY_F4", "ENTER"},
    {"TEXT 0, 0, KIND(0x30)", "ENTER"},
    {"MENU 0, 1, 1, [\"One\", \"Two\"], ALLOW_F4", "ENTER\nENTER"},
    {"MENU 0, 1, 0, [\"One\"]", "ENTER\nENTER"},
    {"INPUT 0, 3, KEYPAD|SCANNER, 1.1, [KEY_F4, KEY_ENTER]", "ENTER\nENTER"},
    {"INPUT 0, 3, SCANNER, 1.1", "scan 123\nENTER"},
    {"INKEY 15, 7, [KEY_ENTER]", "ENTER\nENTER"},
    {"SET 1.3 + \"1.5\"", "ENTER"},
    {"SET 1.1 = 2.1", "ENTER"},
    {"SET 1.1 = FREE_DISK_KB", "ENTER"},
    {"SET 1.1 = RECORD_LENGTH(1)", "ENTER"},
    {"SET 1.1 = FILE_SIZE(\"DATA\")", "ENTER"},
    {"FILTER 1.1, \"0123456789\", KEEP", "ENTER"},
    {"PUTDATA 1", "ENTER"},
    {"STOREDATA 1", "ENTER"},
    {"STORE \"REC\", 1, \"1\"", "ENTER"},
    {"LOAD \"REC\", 1, 1.3", "ENTER"},
    {"DELETE \"\"", "ENTER"},
    {"LOOKUPV \"4711\", \"ART\", 1.1", "ENTER"},
    {"FIND 1.1, \"ART\", 1.1", "ENTER"},
    {"SEND \"\"", "ENTER"},
    {"RECEIVE \"NEW\"", "host \\x020\\x02\nENTER"},
    {"CONFIG CONFIG_BAUD_RATE, \"19200\"", "ENTER"},
    {"IF RESULT == KEY_F4 GOTO next\nnext:", "ENTER"},
    {"IF NOT DATA GOTO next\nnext:", "ENTER"},
    {"IF 1.3 <= \"0\" GOTO next\nnext:", "ENTER"},
    {"IF CODE(9) GOTO next\nnext:", "ENTER"},
    {"DATADEF\nFIELD ALPHA, 0, 5 = \"ab\"\nFIELD NUMERIC, 0, -3, 1\nFIELD CONST, 0, \";\"", "ENTER"},
};

TEST(OperandLayouts, EveryFormLeavesPcOnTheNextCommand) {
  for (const Form& form : kForms) {
    Harness h;
    h.command_limit = 1;
    h.write_source(form.source);
    const std::string macro = h.read_file("MACRO");
    const auto* bytes = reinterpret_cast<const uint8_t*>(macro.data());
    const size_t size = command_layout::command_size(bytes, macro.size());
    ASSERT_GT(size, 0u) << form.source;
    const RunResult r = h.run(form.script);
    EXPECT_EQ(r.code, 0) << form.source << ": " << r.end_reason;
    EXPECT_EQ(pc, size) << form.source;
  }
}

}  // namespace
