// Assemble, disassemble, assemble again: the bytes must not change. The
// programs together use every opcode and every operand form.
#include <gtest/gtest.h>

#include <random>
#include <set>

#include "language/tool_test_support.h"

namespace {

// Jumps and the forms of IF, with names where the language has them and plain numbers where it
// does not, such as CODE(127). Targets are labels before and after their use as well as bare
// offsets, some far beyond the end of the program. The raw string hands quotes and backslashes to
// the assembler untouched.
const char* const kControlProgram = R"(
top:    NOP
        CLEAR
        WAITKEY
        BEEP
        DEBUG
        IF RESULT == KEY_F4 GOTO top
        IF RESULT != '3' GOTO top
        IF RESULT == RESULT_SCANNED GOTO top
        IF RESULT == 100 GOTO top
        IF DATA GOTO top
        IF NOT DATA GOTO top
        IF EMPTY 1.2 GOTO top
        IF NOT FILE "ART" GOTO top
        IF BARCODE == 0x89 GOTO top
        IF BARCODE != BARCODE_NONE GOTO top
        IF FLAGS & FLAG_EAN13 GOTO top
        IF NOT FLAGS & 0xFE GOTO top
        IF 1.1 == "5" GOTO top
        IF "AB" != 2.3 GOTO top
        IF 1.1 < 1.2 GOTO top
        IF NOT 1.1 <= "" GOTO top
        IF CODE(0) GOTO top
        IF NOT CODE(0) GOTO @0
        IF CODE(127) GOTO @4000
        GOTO end
        GOTO @65535
end:    END
)";

// Tables and the commands that work on fields. Format bits without a name are given as numbers
// beside the named ones, as in 0x40 or 0xE0. The fields of type '=' matter because the same byte
// also introduces an initial value, so the decoder has to tell a new field from the value of the
// one before it. Tables 1 and 10 are the ends of the accepted range.
const char* const kRecordProgram = R"(
        DATADEF
        FIELD NUMERIC, FORMAT_PAD|FORMAT_ZERO_FILL, -5, 2 = "-1.5"
        FIELD NUMERIC, FORMAT_COMMA|FORMAT_SIGN_AFTER|FORMAT_NO_POINT|0x40, 3, 0
        FIELD ALPHA, FORMAT_PAD|FORMAT_LEFT, 10
        FIELD ALPHA, 0xF8, 3 = "ABCDE"
        FIELD CONST, 0, ""
        FIELD DATE, DATE_SLASH|DATE_MDY|DATE_YMD|DATE_NO_SEPARATOR
        FIELD DATE, DATE_YEAR_ONLY|DATE_MONTH_ONLY|DATE_DAY_ONLY
        FIELD TIME, TIME_SECONDS|TIME_NO_SEPARATOR|0xE0
        FIELD TIME, TIME_HOURS_ONLY|TIME_MINUTES_ONLY|TIME_SECONDS_ONLY
        FIELD 'X', 7
        DATADEF
        FIELD 0, 0
        FIELD '=', 0x41
        FIELD ALPHA, 0, 1 = ""
        FIELD '=', 0
        PUTDATA 1
        STOREDATA 10
        LOAD "ART", 1, 1.2
        STORE "ART", 2, "3"
        STORE "OUT", 1, ""
        DELETE ""
        DELETE "ART"
        LOOKUPV 1.1, "ART", 2.1
        FIND "\x1F4711", "ART", 2.1
        SET 1.1 = 1.2
        SET 1.1 + "1"
        SET 1.1 - "-2"
        SET 1.1 * 2.2
        SET 1.1 / "3"
        SET 1.3 = ""
        SET 1.3 = FREE_DISK_KB
        SET 1.3 = RECORD_LENGTH(2)
        SET 1.3 = FILE_SIZE("DATA")
        SET 1.3 = SYSTEM(0)
        SET 1.3 = SYSTEM(255)
        SET 1.3 OP(0x41) " text"
        FILTER 1.3, "0123456789", KEEP
        FILTER 1.3, "", REMOVE
        FILTER 1.3, "-", 7
        END
)";

// Screen, key, menu, setting and transfer commands, with empty strings, empty lists and characters
// that need an escape. Its own DB lines keep it out of ProgramsDisassembleToCommandsNotData.
const char* const kDialogueProgram = R"(
        TEXT 0, 0, "Hello, \"world\"\t\\"
        TEXT 3, 2, 1.2, INVERSE
        TEXT 15, 7, ""
        TEXT 20, 2, KEY_NONE
        TEXT 0, 7, KEY_DOWN, 15
        TEXT 0, 0, KIND(0x30)
        TEXT 0, 0, KIND(0xF0), INVERSE
        TEXT 255, 255, "\x80\xFF\x01"
        INPUT 0, 1, KEYPAD, 1.1
        INPUT 0, 1, SCANNER, 1.1, [KEY_F4_ALT]
        INPUT 0, 1, KEYPAD|SCANNER|0x80, 10.20, [KEY_F4, KEY_ENTER, KEY_CLR, KEY_F1, KEY_F2, KEY_F3, KEY_PREV, KEY_NEXT, KEY_UP, KEY_DOWN]
        INPUT 0, 0, 0, 1.1
        INKEY 15, 7, [KEY_ENTER, KEY_F4]
        INKEY 0, 0
        MENU 0, 1, 1, ["One", "Two", "Three"], ALLOW_F4
        MENU 0, 0, 0, []
        MENU 2, 0, 9, ["1", "2", "3", "4", "5", "6", "7", "8"], "\x02 other"
        CONFIG CONFIG_BAUD_RATE, "19200"
        CONFIG CONFIG_PROTOCOL, "2"
        CONFIG CONFIG_OPTION3, "7"
        CONFIG CONFIG_ALPHA_KEYBOARD, "no"
        CONFIG CONFIG_FIRMWARE_SWITCH, "-1"
        CONFIG CONFIG_STATUS_TEXT, "12345678"
        CONFIG 200, ""
        SEND "DATA"
        RECEIVE "ART"
        RECEIVE ""
        DB 0x16, 0x00, "text"
        DB "\x00\xFF"
        END
)";

// Assembles to three bytes. program_bytes cuts a trailer only from files of ten bytes or more, so
// these stay whole in the coverage test as well.
const char* const kNoTrailerProgram = R"(
        NOTRAILER
        DB 0x17, 0x05, 0x00     ; no command, then IF with a truncated target
)";

const char* const kPrograms[] = {kControlProgram, kRecordProgram, kDialogueProgram, kNoTrailerProgram};

// Returns the bytes after one trip through the disassembler and back. Errors on the way are
// recorded with the source, but the result is still returned, so the caller's comparison runs in
// either case.
language::Bytes round_trip(const language::Bytes& file, bool addresses) {
  language::DisassemblyOptions options;
  options.addresses = addresses;
  std::string source = language::disassemble(file, options);
  language::Assembly again = language::assemble(source);
  for (const language::Problem& problem : again.errors) ADD_FAILURE() << language::format_error("dis", problem) << "\n" << source;
  return again.file;
}

TEST(RoundTrip, ProgramsReassembleToTheSameBytes) {
  for (const char* program : kPrograms) {
    SCOPED_TRACE(program);
    language::Bytes file = assemble_clean(program);
    EXPECT_EQ(round_trip(file, false), file);
    // With addresses on, the source carries an offset and bytes for its lines; they must not
    // change what is assembled.
    EXPECT_EQ(round_trip(file, true), file);
  }
}

TEST(RoundTrip, ProgramsDisassembleToCommandsNotData) {
  // Every command of the corpus is one the assembler accepts, so none may come
  // back as DB; only the corpus's own DB lines do.
  for (const char* program : {kControlProgram, kRecordProgram}) {
    std::string source = language::disassemble(assemble_clean(program), {});
    // This looks for the two letters anywhere in the source, so no string or name in these two
    // programs may contain them.
    EXPECT_EQ(source.find("DB"), std::string::npos) << source;
  }
}

// The codes met while decoding the corpus, one set for each kind of operand that has a table of
// its own. Sets suffice because only presence counts.
struct Coverage {
  std::set<int> opcodes, conditions, text_kinds, system_values, field_types;
};

// Adds the codes of these operands and of the operands nested inside them to coverage. It only
// ever inserts, so one Coverage can collect over all programs.
void note_operands(const std::vector<language::Operand>& operands, Coverage& coverage) {
  namespace cl = command_layout;
  for (const language::Operand& operand : operands) {
    using K = cl::OperandKind;
    if (operand.kind == K::Condition) {
      // The mask leaves just the condition's code; other bits in the number must not make the
      // lookup miss.
      int code = operand.number & cl::kConditionCodeMask;
      coverage.conditions.insert(cl::find_condition(static_cast<uint8_t>(code)) ? code : -1);
    } else if (operand.kind == K::TextItem) {
      int kind = operand.number & cl::kTextKindMask;
      coverage.text_kinds.insert(cl::find_text_kind(static_cast<uint8_t>(kind)) ? kind : -1);
    } else if (operand.kind == K::SetSource && operand.form == language::ValueForm::System) {
      // The form has to be checked first: only in the System form is the number looked up as a
      // system value.
      coverage.system_values.insert(cl::find_system_value(static_cast<uint8_t>(operand.number)) ? operand.number : -1);
    } else if (operand.kind == K::FieldDefinition) {
      coverage.field_types.insert(cl::find_field_type(static_cast<uint8_t>(operand.number)) ? operand.number : -1);
    }
    // Operands can hold further operands in parts, and those may carry codes too. The recursion
    // ends at operands whose parts are empty.
    note_operands(operand.parts, coverage);
  }
}

TEST(RoundTrip, CorpusUsesEveryOpcodeAndEveryVariableForm) {
  namespace cl = command_layout;
  Coverage coverage;
  for (const char* program : kPrograms) {
    language::Bytes bytes = program_bytes(program);
    // The loop header does not advance, because the step depends on whether a command was decoded.
    for (size_t offset = 0; offset < bytes.size();) {
      auto decoded = language::decode_instruction(bytes.data() + offset, bytes.size() - offset);
      if (!decoded) {
        // Moves on one byte and tries again. For the bytes 17 05 00, nothing decodes at 0, the IF
        // at 1 is cut short, and the 00 at 2 is read as NOP, which ends the walk.
        ++offset;
        continue;
      }
      coverage.opcodes.insert(decoded->instruction.opcode);
      note_operands(decoded->instruction.operands, coverage);
      offset += decoded->size;
    }
  }
  // Driven by the layout tables and not by a list kept here: a command or form added to a table
  // fails this test until the corpus uses it.
  for (const auto& layout : cl::kCommandLayouts) EXPECT_TRUE(coverage.opcodes.count(layout.opcode)) << layout.name;
  for (const auto& layout : cl::kConditionLayouts) EXPECT_TRUE(coverage.conditions.count(layout.code)) << int(layout.code);
  for (const auto& layout : cl::kTextKindLayouts) EXPECT_TRUE(coverage.text_kinds.count(layout.kind)) << int(layout.kind);
  for (const auto& layout : cl::kSystemValueLayouts) EXPECT_TRUE(coverage.system_values.count(layout.code));
  for (const auto& layout : cl::kFieldTypeLayouts) EXPECT_TRUE(coverage.field_types.count(layout.type));
  // -1 stands for the forms without an entry of their own: other codes, kinds and types.
  EXPECT_TRUE(coverage.conditions.count(-1));
  EXPECT_TRUE(coverage.text_kinds.count(-1));
  EXPECT_TRUE(coverage.system_values.count(-1));
  EXPECT_TRUE(coverage.field_types.count(-1));
}

// Small edits of the corpus give sources the corpus does not hold; whatever of
// them assembles must come back from the disassembler as the same bytes.
TEST(RoundTrip, EditedSourcesThatAssembleComeBackIdentically) {
  static constexpr char kAlphabet[] = " ,.[]()|:=<&+-*/\"'\\@;0123456789xXabNOTFIELD_\n";
  // The raw output of this generator is fixed by the C++ standard, and it is used directly with %,
  // so the seed gives the same edits with every standard library.
  std::mt19937 random(99);
  int assembled = 0;
  for (int i = 0; i < 1500; ++i) {
    // Works on a fresh copy and takes the programs in turn, so 1500 rounds give each of the four
    // 375 edited versions.
    std::string source = kPrograms[i % std::size(kPrograms)];
    for (int edit = 0; edit < 2; ++edit) {
      // Drawn anew for each edit, since the first one has changed the length. The position is
      // below the size and therefore valid for erase as well as insert.
      size_t at = random() % source.size();
      // The size of the array includes the closing NUL, which the - 1 keeps out of the choice.
      if (random() % 2) source.insert(at, 1, kAlphabet[random() % (sizeof kAlphabet - 1)]);
      else source.erase(at, 1);
    }
    language::Assembly assembly = language::assemble(source);
    // Most useful edits are those that still assemble; a refused source has no bytes to compare
    // and is passed over.
    if (!assembly.errors.empty()) continue;
    ++assembled;
    ASSERT_EQ(round_trip(assembly.file, false), assembly.file) << source;
  }
  EXPECT_GT(assembled, 150) << assembled;  // the edits must leave enough programs that assemble
}

}  // namespace
