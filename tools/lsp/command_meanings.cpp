/*
 * Holds one row of help text for each command and source word, and looks rows up for hover and
 * completion. A row found by find_meaning or listed by all_meanings is handed to written_form,
 * which finds the operand form in the row itself or, for a command, through its opcode in the
 * language's own tables. The rows are constant and static, so pointers and spans to them stay
 * valid for the whole run.
 */
#include "lsp/command_meanings.h"

#include "core/opcodes.h"
#include "language/command_usage.h"
#include "language/constant_names.h"

namespace lsp {

namespace {

// A null form marks a command, whose operand form is looked up by its word; the last four rows are
// no commands and bring their own. A new command row needs its word spelled exactly as in
// kCommandLayouts, or written_form shows only the bare word.
constexpr CommandMeaning kMeanings[] = {
    {"NOP", nullptr, "Does nothing."},
    {"GOTO", nullptr, "Jumps to the target."},
    {"CLEAR", nullptr, "Clears the display; the cursor goes to column 0, row 0."},
    {"TEXT", nullptr, "Shows a text, a field's value or a key's label at a column and row, normal or inverse."},
    {"MENU", nullptr, "Shows up to 8 items and sets RESULT to the chosen one, '1' to '8' (KEY_F4 with ALLOW_F4)."},
    {"IF", nullptr, "Jumps to the target when the condition holds; with NOT, when it does not."},
    {"INPUT", nullptr,
     "Lets the operator type or scan a value into the field; RESULT 0 accepted, 255 abandoned, 254 scanned, or the "
     "exit key's number."},
    {"SET", nullptr, "Sets the field from a field, a text or a system value with =, +, -, * or /."},
    {"PUTDATA", nullptr, "Builds the table's record line from its fields (and the clock), in their formats."},
    {"STOREDATA", nullptr, "Appends the table's record line and CR LF to DATA."},
    {"SEND", nullptr, "Sends the file over the serial line (\"\" is DATA); waits until all is sent."},
    {"DELETE", nullptr, "Deletes the file (\"\" is DATA)."},
    {"WAITKEY", nullptr, "Waits for any key; the key is not kept."},
    {"LOOKUPV", nullptr,
     "Looks the key up in the file, sorted by the searched field, halving it; fills the table on a hit; RESULT 0 "
     "found, 255 not found."},
    {"FIND", nullptr,
     "Reads the file from its first record for one whose field matches the key; fills the table; RESULT 0 found, "
     "255 not found."},
    {"RECEIVE", nullptr,
     "Receives the file over the serial line, replacing it only when all arrived; RESULT 0 received, 255 failed or "
     "abandoned (F4)."},
    {"CONFIG", nullptr, "Changes a setting of the runtime (baud rate, protocol, ...) for the rest of the run."},
    {"INKEY", nullptr, "Puts the cursor at its place and waits for one of the keys; RESULT is the key's number."},
    {"BEEP", nullptr, "Beeps once."},
    {"FILTER", nullptr, "Keeps (KEEP) or removes (REMOVE) the field's characters that are in the set."},
    {"STORE", nullptr, "Writes the table's record line as record n of the file; 0 or beyond the last appends."},
    {"LOAD", nullptr, "Reads record n of the file into the table's record line and its fields."},
    {"DATADEF", nullptr, "Defines the next table from the FIELD lines that follow: fields, widths, initial values."},
    {"DEBUG", nullptr, "Switches the trace on or off, then waits for a key."},
    {"END", nullptr, "Ends the program: \"End of program\", then waits for a key."},
    {"FIELD", "FIELD type, format, operands [= \"initial value\"]", "One field of the DATADEF above it."},
    {"DB", "DB byte, \"text\", ...", "Bytes as they stand: numbers, character literals and strings (no NUL added)."},
    {"NOTRAILER", "NOTRAILER", "Leaves out the ten 0xFF trailer bytes behind the program."},
    {"EQU", "NAME EQU number | t.f", "Defines a name for a number or a field, known from its line on."},
};

}  // namespace

// The scan stops at the first row that same_name accepts, so a second row for the same word would
// not be reached.
const CommandMeaning* find_meaning(std::string_view word) {
  for (const CommandMeaning& meaning : kMeanings)
    if (language::same_name(meaning.word, word)) return &meaning;
  return nullptr;
}

// For GOTO the form is null, so the layout named "GOTO" gives the opcode, and the opcode gives the
// usage text. For DB the row's own form is returned at once.
std::string_view written_form(const CommandMeaning& meaning) {
  if (meaning.form) return meaning.form;
  for (const auto& layout : command_layout::kCommandLayouts)
    if (std::string_view(layout.name) == meaning.word)
      if (const language::CommandUsage* usage = language::find_command_usage(layout.opcode)) return usage->form;
  // Reached when no layout has this name or its opcode has no usage entry; the word alone still
  // makes a usable label.
  return meaning.word;
}

// Completion lists the rows in this order.
std::span<const CommandMeaning> all_meanings() { return kMeanings; }

}  // namespace lsp
