/*
 * Walks a program whose commands already have offsets and collects a Problem for each place where
 * running it differs from what the source suggests. The constructor numbers the DATADEFs in
 * program order, and this table list must be complete before the checks ask for fields or widths.
 * run() then checks each command's references and display places, and afterwards makes separate
 * passes for reachability, jumps and leftover key hints. The passes add to one shared list through
 * warn(), so warnings come out grouped by pass and not sorted by line.
 */
#include "language/source_warnings.h"

#include <cstring>
#include <string>

#include "core/opcodes.h"
#include "core/screen.h"
#include "dialogue/hint_row.h"
#include "dialogue/input.h"
#include "dialogue/menu.h"
#include "language/assembler.h"
#include "language/hint_row_flow.h"
#include "platform/display.h"

namespace language {

namespace {

using command_layout::kEndOpcode;
using command_layout::opcode_of;
// Looked up by command name at compile time, which is what lets check_display use them as case
// labels.
constexpr uint8_t kGotoOpcode = opcode_of("GOTO");
constexpr uint8_t kTextOpcode = opcode_of("TEXT");
constexpr uint8_t kMenuOpcode = opcode_of("MENU");
constexpr uint8_t kInputOpcode = opcode_of("INPUT");
constexpr uint8_t kInkeyOpcode = opcode_of("INKEY");
constexpr uint8_t kDatadefOpcode = opcode_of("DATADEF");

constexpr int kColumns = Display::kColumns;
constexpr int kRows = Display::kRows;
// Cells are numbered row by row from 0, so kCells is one past the last. Several messages below
// spell out 16 columns and 8 rows as text and would have to change together with Display's
// constants.
constexpr int kCells = kColumns * kRows;

constexpr uint8_t kF4KeyNumber = 1;
constexpr int kMenuKeyHintLength = 3;  // PREV, NEXT and ENTER, one cell each

// Characters of a key's label as TEXT shows it: " F4", the Enter glyph, "CLR", ...
int key_label_length(int key_number) { return static_cast<int>(std::strlen(key_name_of(key_number))); }

// The notation the source itself uses, such as "2.3" for field 3 of table 2.
std::string field_name(const Operand& ref) { return std::to_string(ref.table) + "." + std::to_string(ref.field); }

// Holds references and pointers into the ProgramView it was built from, so the view and its
// instructions must outlive it and stay unchanged.
class WarningFinder {
 public:
  // The position in tables_ gives the table number: the first DATADEF becomes table 1 at index 0.
  // DB lines have a null instruction and are passed over.
  explicit WarningFinder(const ProgramView& program) : program_(program) {
    for (const PlacedCommand& command : program.commands)
      if (command.instruction && command.instruction->opcode == kDatadefOpcode)
        tables_.push_back({&command.instruction->operands[0], command.line});
  }

  // Usable once per finder, since it moves the collected list out at the end.
  std::vector<Problem> run() {
    for (const PlacedCommand& command : program_.commands) {
      if (!command.instruction) continue;
      // References come before places, so an undefined field in a TEXT or INPUT is reported first;
      // its width then counts as 0 and adds no warning about length.
      for (const Operand& operand : command.instruction->operands) check_references(operand);
      check_display(*command.instruction);
    }
    check_reachable();
    check_jumps();
    // The search for leftover hints needs field widths but has no table list of its own, so it
    // gets this lookup. The lambda captures this and must not be kept beyond the call.
    const std::function<int(const Operand&)> width = [this](const Operand& ref) { return field_width_of(ref); };
    for (Problem& p : find_hint_row_leftovers(program_, width)) warnings_.push_back(std::move(p));
    return std::move(warnings_);
  }

 private:
  struct Table {
    const Operand* fields;  // the DATADEF's field list
    int line;
  };

  // The name is what WarningSettings is matched against. A new one must also be added to
  // kWarningNames, or -Wno- will refuse it.
  void warn(const char* name, SourcePosition where, std::string message) {
    warnings_.push_back({where, std::move(message), name});
  }

  // Table numbers count from 1. Zero and numbers above the count of DATADEFs give nullptr, which
  // callers take as "never defined".
  const Table* table(int number) const {
    return number >= 1 && number <= static_cast<int>(tables_.size()) ? &tables_[number - 1] : nullptr;
  }

  // The definition of a field, or nullptr when the program defines none.
  const Operand* definition(const Operand& ref) const {
    const Table* defined = table(ref.table);
    // Fields count from 1 as well: 1.3 reads parts[2] of the first DATADEF, and needs at least
    // three parts there.
    if (!defined || ref.field < 1 || ref.field > defined->fields->parts.size()) return nullptr;
    return &defined->fields->parts[ref.field - 1];
  }

  // The part in brackets of the messages on undefined tables, worded apart for no DATADEF, one and
  // several.
  std::string defined_tables() const {
    if (tables_.empty()) return "the program has no DATADEF";
    if (tables_.size() == 1) return "the program's one DATADEF defines table 1";
    return "the program's " + std::to_string(tables_.size()) + " DATADEFs define tables 1 to " +
           std::to_string(tables_.size());
  }

  void check_table(const Operand& operand, int number) {
    // Numbers outside 1 to kTableCount get no warning here; this one is for numbers that could
    // name a table but have no DATADEF.
    if (number < 1 || number > kTableCount || table(number)) return;
    warn("undefined-table", operand.where, "table " + std::to_string(number) + " is never defined (" + defined_tables() +
                            "): at run time it has no fields and reads as empty");
  }

  // Tells two cases apart, because the remedy differs: the whole table has no DATADEF, or the
  // table exists and has fewer fields. References outside the limits of tables and fields are
  // passed over, as in check_table.
  void check_field(const Operand& ref) {
    if (ref.table < 1 || ref.table > kTableCount || ref.field < 1 || ref.field > kFieldsPerTable) return;
    const Table* defined = table(ref.table);
    if (!defined) {
      warn("undefined-field", ref.where, "field " + field_name(ref) + " is in table " + std::to_string(ref.table) +
                          ", which is never defined (" + defined_tables() + "): it reads as empty");
      return;
    }
    // With a DATADEF of two fields, 1.2 passes and 1.3 is reported along with the line of that
    // DATADEF.
    size_t count = defined->fields->parts.size();
    if (ref.field <= count) return;
    warn("undefined-field", ref.where, "field " + field_name(ref) + " does not exist: the DATADEF of table " +
                        std::to_string(ref.table) + " on line " + std::to_string(defined->line) + " defines " +
                        std::to_string(count) + (count == 1 ? " field" : " fields") + "; it reads as empty");
  }

  // Goes down through the parts, since a reference can sit inside a condition, a list or a text
  // item. The table and field members of a ValueRef or SetSource count only when its form is
  // Field; a literal or system value is not a reference.
  void check_references(const Operand& operand) {
    bool field = operand.kind == OperandKind::FieldRef ||
                 ((operand.kind == OperandKind::ValueRef || operand.kind == OperandKind::SetSource) &&
                  operand.form == ValueForm::Field);
    if (field) check_field(operand);
    if (operand.kind == OperandKind::TableNumber) check_table(operand, operand.number);
    for (const Operand& part : operand.parts) check_references(part);
  }

  // The row show_text puts the first character on: a column of 16 or more
  // goes on to the following rows.
  static int shown_row_of(int column, int row) { return row % kRows + column / kColumns; }

  // The first cell of a place on the display, or -1 beyond it.
  static int cell_of(int column, int row) {
    // With 16 columns, column 20 of row 2 is shown on row 3, which makes cell 3 * 16 + 4 = 52. Row
    // 9 gives -1 although it would wrap to row 1, because the source names a row that the display
    // does not have.
    int shown_row = shown_row_of(column, row);
    return row < kRows && shown_row < kRows ? shown_row * kColumns + column % kColumns : -1;
  }

  // Returns false, with a warning, when the place is beyond the display.
  bool check_place(const Operand& at, int column, int row, int& cell) {
    int shown_row = shown_row_of(column, row);
    std::string place = "column " + std::to_string(column) + ", row " + std::to_string(row);
    // Tested before the plain row check, because a wrapped row can still leave the display: column
    // 16 of row 7 gives 7 + 1 = 8, and column 16 of row 15 gives the same.
    if (shown_row >= kRows) {
      warn("off-display", at.where, place + " is beyond the display (16 columns, 8 rows; a column of 16 or more continues on "
                             "the following rows): nothing shows where the source says");
      return false;
    }
    // Only the row number is too large here, and the text does appear, but elsewhere: column 3 of
    // row 9 shows at column 3 of row 1.
    if (row >= kRows) {
      warn("off-display", at.where, place + " is beyond the display's rows 0 to 7: the runtime shows it at column " +
                         std::to_string(column % kColumns) + ", row " + std::to_string(shown_row));
      return false;
    }
    // Set only on success, so callers must not use cell after a false return. The two tests above
    // reject the same places for which cell_of gives -1.
    cell = cell_of(column, row);
    return true;
  }

  // Gives at most one warning, the most serious first: a text that scrolls the display is not also
  // reported as wrapping. A length of 0 or -1 means that nothing is written or that the length is
  // unknown.
  void check_extent(const Operand& at, int cell, int length, const std::string& what) {
    if (length <= 0) return;
    int end = cell + length;  // one past the last cell written
    std::string shown = what + " of " + std::to_string(length) + (length == 1 ? " character" : " characters");
    // Filling the last cell is enough to scroll: 8 characters from cell 120 end at 128, which
    // equals kCells, while 7 characters stay clear of it. Further up, 10 characters from cell 10
    // pass column 15 and only wrap.
    if (end == kCells)
      warn("display-scroll", at.where, shown + " reaches the last cell (column 15, row 7): the display scrolls up one row");
    else if (end > kCells)
      warn("display-scroll", at.where, shown + " runs past the end of the display: the display scrolls up");
    else if (cell % kColumns + length > kColumns)
      warn("row-wrap", at.where, shown + " does not fit on row " + std::to_string(cell / kColumns) + " from column " +
                         std::to_string(cell % kColumns) + ": it continues on row " +
                         std::to_string(cell / kColumns + 1));
  }

  // The operand at only says where in the source to point; column and row are passed separately
  // because a menu item's row is computed and not written.
  void check_shown(const Operand& at, int column, int row, int length, const std::string& what) {
    int cell = 0;
    if (check_place(at, column, row, cell)) check_extent(at, cell, length, what);
  }

  // An undefined field has width 0, which makes check_extent skip it; check_field has the warning
  // for it.
  int field_width_of(const Operand& ref) const {
    const Operand* field = definition(ref);
    return field ? language::field_width(*field) : 0;
  }

  // The third operand packs the text's kind and its attribute into one number, so the kind is
  // masked out first. Kinds with no length known here keep -1: their place is still checked, their
  // extent is not.
  void check_text(const Instruction& text) {
    const Operand& item = text.operands[2];
    int kind = item.number & command_layout::kTextKindMask;
    int length = -1;
    std::string what = "the text";
    if (kind == command_layout::kTextLiteral && !item.parts.empty()) length = static_cast<int>(item.parts[0].text.size());
    if (kind == command_layout::kTextField && !item.parts.empty()) {
      length = field_width_of(item.parts[0]);
      what = "the field " + field_name(item.parts[0]);
    }
    // The bound keeps numbers above kLastKeyNumber from reaching key_name_of.
    if (kind == command_layout::kTextKeyLabel && !item.parts.empty() && item.parts[0].number <= kLastKeyNumber) {
      length = key_label_length(item.parts[0].number);
      what = "the key label";
    }
    check_shown(text.operands[0], text.operands[0].number, text.operands[1].number, length, what);
  }

  // Both ranges exclude their end, so neighbours do not overlap: cells 10 to 13 and a hint
  // starting at 14 give false.
  static bool overlaps(int cell, int length, int first, int count) {
    return cell < first + count && first < cell + length;
  }

  // Typing into a numeric or alphanumeric field opens an editor, which blanks
  // row 7 up to column 14 for its hints.
  void check_input_hints(const Instruction& input) {
    const auto& operands = input.operands;
    const Operand* field = definition(operands[3]);
    // Needs all three: keypad input allowed, a defined field, and type 'A' or 'N'. The
    // definition's number holds the type as a character.
    if (!(operands[2].number & INPUT_KEYPAD) || !field || (field->number != 'A' && field->number != 'N')) return;
    int cell = cell_of(operands[0].number, operands[1].number);
    int width = language::field_width(*field);
    // A negative cell means the place is beyond the display, which check_shown has already
    // reported for this INPUT.
    if (cell < 0 || !overlaps(cell, width, kHintRow * kColumns, kEditorHintColumns)) return;
    warn("hint-row", operands[0].where, "the entry field " + field_name(operands[3]) +
                                " lies on row 7, where the editor writes its key hints: typing blanks the field there");
  }

  // The menu draws its items, then its hints over row 7 without blanking it.
  void check_menu_hints(const Instruction& menu) {
    const auto& operands = menu.operands;
    const auto& items = operands[3].parts;
    // The options operand may be absent or empty, so both are ruled out before its first byte is
    // read. Without the option no F4 hint is expected and its cells do not count.
    bool f4 = operands.size() > 4 && !operands[4].text.empty() && operands[4].text[0] == static_cast<char>(MENU_ALLOW_F4);
    int row7 = kHintRow * kColumns;
    // Item i sits i rows below the menu's own row. Items past kMenuCapacity are not tested against
    // the hints.
    for (size_t i = 0; i < items.size() && i < static_cast<size_t>(kMenuCapacity); ++i) {
      int cell = cell_of(operands[0].number, operands[1].number + static_cast<int>(i));
      int length = static_cast<int>(items[i].text.size());
      if (cell < 0) continue;
      if (overlaps(cell, length, row7 + kMenuKeyHintColumn, kMenuKeyHintLength) ||
          (f4 && overlaps(cell, length, row7 + kF4HintColumn, key_label_length(kF4KeyNumber))))
        warn("hint-row", items[i].where, "menu item " + std::to_string(i + 1) +
                                 " reaches row 7, where the menu writes its key hints: they overwrite part of it");
    }
  }

  void check_display(const Instruction& instruction) {
    const auto& operands = instruction.operands;
    switch (instruction.opcode) {
      case kTextOpcode: check_text(instruction); break;
      case kInputOpcode:
        check_shown(operands[0], operands[0].number, operands[1].number, field_width_of(operands[3]),
                    "the entry field " + field_name(operands[3]));
        check_input_hints(instruction);
        break;
      // Length 0 limits the check to the place itself, since INKEY has no text to measure here.
      case kInkeyOpcode: check_shown(operands[0], operands[0].number, operands[1].number, 0, ""); break;
      case kMenuOpcode: {
        const auto& items = operands[3].parts;
        // Each item takes the next row, so in a menu at row 6 the third item lands on row 8 and is
        // reported as off the display. A problem with the first item points at the menu's column
        // operand, where the place is written; later ones point at the item.
        for (size_t i = 0; i < items.size(); ++i)
          check_shown(i == 0 ? operands[0] : items[i], operands[0].number, operands[1].number + static_cast<int>(i),
                      static_cast<int>(items[i].text.size()), "menu item " + std::to_string(i + 1));
        check_menu_hints(instruction);
        break;
      }
      default: break;
    }
  }

  // A command behind GOTO or END that no jump names never runs; one warning
  // for each such stretch. DB bytes may be code reached in ways not shown.
  void check_reachable() {
    // Zero doubles as "reachable", which relies on source lines being numbered from 1.
    int dead_after = 0;  // line of the GOTO or END that nothing follows, or 0
    bool reported = false;
    for (const PlacedCommand& command : program_.commands) {
      // Only a jump to the exact first byte revives a command; a target inside its bytes does not.
      // DB bytes end the stretch too, so code behind them is taken as reachable.
      if (program_.jump_targets.count(command.offset) || !command.instruction) dead_after = 0;
      if (!command.instruction) continue;
      if (dead_after && !reported) {
        warn("unreachable", command.instruction->where, "this command never runs: nothing jumps here, and the " +
                                             std::string(last_opcode_ == kEndOpcode ? "END" : "GOTO") +
                                             " on line " + std::to_string(dead_after) + " does not go on");
        reported = true;
      }
      uint8_t opcode = command.instruction->opcode;
      if (!dead_after && (opcode == kGotoOpcode || opcode == kEndOpcode)) {
        dead_after = command.line;
        last_opcode_ = opcode;
        reported = false;
      }
    }
  }

  // A target inside a command's bytes runs its operands as commands; one
  // inside a DB line past its first byte is taken for the same fault, since
  // DB bytes written as code are entered at a line of their own. Beyond the
  // bytes the loader reads lies what the program area held before.
  void check_jumps() {
    for (const PlacedCommand& command : program_.commands) {
      if (!command.instruction) continue;
      // Looks at top-level operands only, which is where GOTO and IF carry their target.
      for (const Operand& operand : command.instruction->operands)
        if (operand.kind == OperandKind::JumpTarget) check_jump(operand);
    }
  }

  // "top+1 (offset 1)" for a target by label, "6" for one by number.
  std::string target_name(const Operand& target) const {
    auto label = program_.labels.find(target.label);
    if (target.label.empty() || label == program_.labels.end()) return std::to_string(target.number);
    // Signed arithmetic, because a target may lie before its label: label 10 and target 8 give
    // "-2", whose sign comes from to_string. Only the plus sign has to be added.
    long delta = static_cast<long>(target.number) - static_cast<long>(label->second);
    std::string shown = target.label + (delta < 0 ? "" : "+") + std::to_string(delta);
    if (delta == 0) shown = target.label;
    return shown + " (offset " + std::to_string(target.number) + ")";
  }

  static std::string bytes(size_t count) { return std::to_string(count) + (count == 1 ? " byte" : " bytes"); }

  void check_jump(const Operand& target) {
    size_t at = static_cast<size_t>(target.number);
    std::string name = "jump target " + target_name(target);
    // file_size includes the trailer, so a jump to a trailer byte is not past the end; it matches
    // no command below and gives no warning.
    if (at >= program_.file_size) {
      check_past_end(target, name);
      return;
    }
    for (const PlacedCommand& command : program_.commands) {
      // Both bounds are exclusive. For a command at 10 with 4 bytes, targets 11 to 13 land inside,
      // 10 is its proper start and 14 belongs to whatever follows.
      if (at <= command.offset || at >= command.offset + command.size) continue;
      std::string into = name + " lands " + bytes(at - command.offset) + " into ";
      if (command.instruction)
        warn("jump-into", target.where, into + "the command on line " + std::to_string(command.line) + ", which starts at " +
                               std::to_string(command.offset) + ": its operand bytes run as commands");
      else
        warn("jump-into", target.where, into + "the DB bytes on line " + std::to_string(command.line) + ", which start at " +
                               std::to_string(command.offset) +
                               ": they run as commands from there; if a command begins there, give it a DB line of "
                               "its own with a label");
      return;
    }
  }

  // Called only for a target at or beyond file_size; a smaller one would make the unsigned
  // subtraction wrap.
  void check_past_end(const Operand& target, const std::string& name) {
    size_t at = static_cast<size_t>(target.number);
    // Counted from the last byte and not from the size: in a program of 20 bytes the last is at
    // 19, so target 20 is 1 byte past it.
    std::string where = name + " is " + bytes(at - program_.file_size + 1) +
                        " past the last byte of the program, which takes " + bytes(program_.file_size) +
                        (program_.trailer ? " with its trailer" : " (NOTRAILER)");
    if (at >= kProgramCapacity)
      warn("jump-past-end", target.where, where + ", and beyond the terminal's " + std::to_string(kProgramCapacity) +
                             "-byte program area: the jump ends the program");
    else
      warn("jump-past-end", target.where, where + ": the terminal runs what its program area holds there (zeros, run as NOP, "
                                 "unless a program is bound into the runtime) and ends the program at offset " +
                                 std::to_string(kProgramCapacity));
  }

  const ProgramView& program_;
  std::vector<Table> tables_;
  std::vector<Problem> warnings_;
  // Opcode of the command that set dead_after in check_reachable, kept for the wording of the
  // message; meaningful only while dead_after is not 0.
  uint8_t last_opcode_ = 0;
};

}  // namespace

std::vector<Problem> find_warnings(const ProgramView& program) { return WarningFinder(program).run(); }

}  // namespace language
