/*
 * Holds the written form and the operand counts of each command in a constant table and finds an
 * entry by its opcode.
 */
#include "language/command_usage.h"

namespace language {

namespace {

// An operand that may be left out makes the two counts differ: TEXT takes 3, or 4 with its
// attribute. The item list of MENU counts as one operand, and the FIELD lines of DATADEF do not
// count.
constexpr CommandUsage kUsages[] = {
    {0x00, "NOP", 0, 0},
    {0x01, "GOTO label", 1, 1},
    {0x02, "CLEAR", 0, 0},
    {0x03, "TEXT col, row, \"text\" | t.f | KEY_... [, attribute]", 3, 4},
    {0x04, "MENU col, row, default, [\"item\", ...] [, ALLOW_F4]", 4, 5},
    {0x05, "IF [NOT] condition GOTO label", 1, 1},
    {0x06, "INPUT col, row, mode, t.f [, [keys]]", 4, 5},
    {0x07, "SET t.f operator source", 1, 1},
    {0x08, "PUTDATA table", 1, 1},
    {0x09, "STOREDATA table", 1, 1},
    {0x0A, "SEND \"file\"", 1, 1},
    {0x0B, "DELETE \"file\"", 1, 1},
    {0x0C, "WAITKEY", 0, 0},
    {0x0D, "LOOKUPV key, \"file\", t.f", 3, 3},
    {0x0E, "FIND key, \"file\", t.f", 3, 3},
    {0x0F, "RECEIVE \"file\"", 1, 1},
    {0x10, "CONFIG code, \"text\"", 2, 2},
    {0x11, "INKEY col, row [, [keys]]", 2, 3},
    {0x12, "BEEP", 0, 0},
    {0x13, "FILTER t.f, \"characters\", KEEP | REMOVE", 3, 3},
    {0x14, "STORE \"file\", table, record", 3, 3},
    {0x15, "LOAD \"file\", table, record", 3, 3},
    {0xF0, "DATADEF, then one FIELD line for each field", 0, 0},
    {0xFE, "DEBUG", 0, 0},
    {0xFF, "END", 0, 0},
};

}  // namespace

// Searches because the opcodes have gaps, as between 0x15 and 0xF0. The pointer refers to the
// static table and stays valid.
const CommandUsage* find_command_usage(uint8_t opcode) {
  for (const CommandUsage& usage : kUsages)
    if (usage.opcode == opcode) return &usage;
  return nullptr;
}

}  // namespace language
