/*
 * Warns where a command waits for the operator while row 7 mixes cells written since the last wait
 * with text left from before it. A work list carries a HintRow from each command to its successors
 * and merges the states where ways meet, until nothing changes. A second pass then replays each
 * waiting command on its settled state and builds the warnings. Both passes take their picture of
 * the screen from shown(), so an opcode without a case there counts as drawing nothing.
 */
#include "language/hint_row_flow.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>

#include "core/opcodes.h"
#include "core/screen.h"
#include "dialogue/hint_row.h"
#include "dialogue/menu.h"
#include "platform/display.h"

namespace language {

namespace {

using command_layout::opcode_of;
constexpr uint8_t kGoto = opcode_of("GOTO"), kClear = opcode_of("CLEAR"), kText = opcode_of("TEXT");
constexpr uint8_t kMenu = opcode_of("MENU"), kIf = opcode_of("IF"), kInput = opcode_of("INPUT");
constexpr uint8_t kWaitkey = opcode_of("WAITKEY"), kInkey = opcode_of("INKEY"), kEnd = command_layout::kEndOpcode;

constexpr int kColumns = Display::kColumns;
constexpr int kRows = Display::kRows;
constexpr int kHintRowCell = kHintRow * kColumns;  // the first cell of row 7
constexpr int kMenuKeyHintLength = 3;               // PREV, NEXT and ENTER, one cell each
constexpr uint8_t kF4KeyNumber = 1;

int key_label_length(int key_number) { return static_cast<int>(std::strlen(key_name_of(key_number))); }

// What row 7 shows on the ways into a command: for each cell, the line of
// the command whose text stands there (0: blank on every way), and the
// cells written since the last wait, on some way.
struct HintRow {
  std::array<int, kColumns> writer{};
  // One bit for each column, bit 0 for column 0, so kColumns must not exceed 16.
  uint16_t current = 0;
  // Tells a command that no way reaches from one reached with a blank row.
  bool reached = false;

  // Takes in what another way brings; true when that changed anything.
  bool merge(const HintRow& other) {
    // The first arrival counts as a change even with a blank row; otherwise the command would not
    // be queued and the flow would stop there.
    bool changed = !reached;
    reached = true;
    for (int c = 0; c < kColumns; ++c) {
      const int w = other.writer[c];
      if (w != 0 && (writer[c] == 0 || w < writer[c])) writer[c] = w, changed = true;
    }
    if ((current | other.current) != current) current |= other.current, changed = true;
    return changed;
  }
};

// The first cell of a text at a place, as the runtime puts it, or -1 beyond the display.
int first_cell(int column, int row) {
  // The row wraps, then a column beyond the right edge carries into the rows below: column
  // kColumns + 2 on row 1 becomes column 2 of row 2. The carry is not wrapped again, hence the -1.
  const int shown_row = row % kRows + column / kColumns;
  return shown_row < kRows ? shown_row * kColumns + column % kColumns : -1;
}

// Writes characters from a cell; text holds them, or is empty for length
// characters that are not known (a field's value).
void write(HintRow& row, int cell, int length, const std::string& text, int line) {
  if (cell < 0) return;
  for (int i = 0; i < length; ++i) {
    // A text that starts above row 7 can run on into it: 5 characters from 2 cells before the row
    // fill its columns 0 to 2.
    const int at = cell + i - kHintRowCell;
    if (at < 0) continue;
    if (at >= kColumns) break;
    const bool blank = !text.empty() && text[static_cast<size_t>(i)] == ' ';
    // A blank takes the old text away but still counts as written since the last wait. Characters
    // that are not known count as visible.
    row.writer[static_cast<size_t>(at)] = blank ? 0 : line;
    row.current |= static_cast<uint16_t>(1u << at);
  }
}

class HintRowFlow {
 public:
  // Both arguments are kept by reference and must outlive the object.
  HintRowFlow(const ProgramView& program, const std::function<int(const Operand&)>& field_width)
      : program_(program), field_width_(field_width) {
    for (size_t i = 0; i < program.commands.size(); ++i) index_[program.commands[i].offset] = i;
  }

  std::vector<Problem> run() {
    if (program_.commands.empty()) return {};
    states_.assign(program_.commands.size(), HintRow{});
    std::vector<size_t> work;
    // The entry has no way leading into it that would mark it, so it is marked by hand, with a
    // blank row.
    states_[0].reached = true;
    work.push_back(0);
    while (!work.empty()) {
      const size_t i = work.back();
      work.pop_back();
      HintRow out = states_[i];
      const PlacedCommand& command = program_.commands[i];
      // The way ends here, so a command that is reached only through such bytes stays unreached
      // and gets no warning.
      if (!command.instruction) continue;  // DB bytes: what they do is not known
      shown(*command.instruction, command.line, out);
      // The text stays in writer but becomes that of an earlier screen. This must follow shown(),
      // because MENU and INPUT draw before they wait.
      if (is_wait(command.instruction->opcode)) out.current = 0;
      for (size_t next : successors(i))
        if (states_[next].merge(out)) work.push_back(next);
    }
    std::vector<Problem> warnings;
    // Checked once the states have settled, since a later merge could still change the line a
    // warning names.
    for (size_t i = 0; i < program_.commands.size(); ++i) check_wait(i, warnings);
    return warnings;
  }

 private:
  static bool is_wait(uint8_t opcode) {
    return opcode == kInput || opcode == kInkey || opcode == kMenu || opcode == kWaitkey;
  }

  // What the command shows before it waits or ends.
  void shown(const Instruction& instruction, int line, HintRow& row) const {
    const auto& operands = instruction.operands;
    switch (instruction.opcode) {
      // Also drops the marks of cells written earlier on the same screen.
      case kClear: row = HintRow{{}, 0, true}; break;
      case kText: text(instruction, line, row); break;
      case kInput:
        write(row, first_cell(operands[0].number, operands[1].number), field_width_(operands[3]), "", line);
        break;
      case kMenu: {
        const auto& items = operands[3].parts;
        // Item i stands i rows below the first; items beyond kMenuCapacity are not drawn.
        for (size_t i = 0; i < items.size() && i < static_cast<size_t>(kMenuCapacity); ++i)
          write(row, first_cell(operands[0].number, operands[1].number + static_cast<int>(i)),
                static_cast<int>(items[i].text.size()), items[i].text, line);
        write(row, kHintRowCell + kMenuKeyHintColumn, kMenuKeyHintLength, "", line);
        // The options operand may be missing or empty; its first byte alone decides on the F4
        // hint.
        const bool f4 = operands.size() > 4 && !operands[4].text.empty() &&
                        operands[4].text[0] == static_cast<char>(MENU_ALLOW_F4);
        if (f4) write(row, kHintRowCell + kF4HintColumn, key_label_length(kF4KeyNumber), "", line);
        break;
      }
      default: break;
    }
  }

  void text(const Instruction& instruction, int line, HintRow& row) const {
    const Operand& item = instruction.operands[2];
    if (item.parts.empty()) return;
    const int cell = first_cell(instruction.operands[0].number, instruction.operands[1].number);
    // The masked bits of the leading byte choose the kind of text; a kind not handled below draws
    // nothing.
    const int kind = item.number & command_layout::kTextKindMask;
    if (kind == command_layout::kTextLiteral)
      write(row, cell, static_cast<int>(item.parts[0].text.size()), item.parts[0].text, line);
    else if (kind == command_layout::kTextField)
      write(row, cell, field_width_(item.parts[0]), "", line);
    else if (kind == command_layout::kTextKeyLabel && item.parts[0].number >= 0 && item.parts[0].number <= kLastKeyNumber)
      write(row, cell, key_label_length(item.parts[0].number), "", line);
  }

  // GOTO leads to its target alone, IF to the next command and its target, END nowhere. The
  // command must be a decoded one, which run() makes sure of.
  std::vector<size_t> successors(size_t i) const {
    const Instruction& instruction = *program_.commands[i].instruction;
    std::vector<size_t> next;
    const uint8_t opcode = instruction.opcode;
    if (opcode != kGoto && opcode != kEnd && i + 1 < program_.commands.size()) next.push_back(i + 1);
    if (opcode == kGoto || opcode == kIf) {
      // The target must be the exact offset of a command; a jump elsewhere adds no way.
      const auto target = index_.find(static_cast<size_t>(instruction.operands.back().number));
      if (target != index_.end()) next.push_back(target->second);
    }
    return next;
  }

  void check_wait(size_t i, std::vector<Problem>& warnings) const {
    const PlacedCommand& command = program_.commands[i];
    if (!command.instruction || !is_wait(command.instruction->opcode) || !states_[i].reached) return;
    HintRow row = states_[i];
    shown(*command.instruction, command.line, row);
    // Nothing was written on row 7 since the last wait, so there are no new hints to stand beside
    // old text.
    if (row.current == 0) return;
    int writer = 0;
    std::string columns;  // "1", "1, 4 to 8": the cells left by the first writer found, in runs
    int count = 0;
    for (int c = 0; c < kColumns; ++c) {
      // A cell is left over when it holds text not written since the last wait. Until writer is
      // set any line matches; after that only cells of the same line do, so the warning names a
      // single writer.
      const auto left = [&](int at) {
        return at < kColumns && row.writer[at] != 0 && !(row.current & (1u << at)) && (!writer || row.writer[at] == writer);
      };
      if (!left(c)) continue;
      writer = row.writer[c];
      int end = c;
      while (left(end + 1)) ++end;
      // Left cells 1, 4, 5 and 6 give "1, 4 to 6" and a count of 4; the search goes on behind the
      // run.
      columns += (columns.empty() ? "" : ", ") + std::to_string(c) + (end > c ? " to " + std::to_string(end) : "");
      count += end - c + 1;
      c = end;
    }
    if (writer == 0) return;
    columns = (count == 1 ? "column " : "columns ") + columns;
    warnings.push_back({command.instruction->where,
                        "the key hints this screen shows on row 7 stand beside " + columns + ", which line " +
                            std::to_string(writer) +
                            " wrote for an earlier screen and nothing blanked on the way here: blank the row "
                            "(TEXT 0, 7 with 15 blanks) or CLEAR before writing the hints",
                        "hint-row-left"});
  }

  const ProgramView& program_;
  const std::function<int(const Operand&)>& field_width_;
  std::map<size_t, size_t> index_;  // command offset -> index
  std::vector<HintRow> states_;     // on the ways into each command
};

}  // namespace

std::vector<Problem> find_hint_row_leftovers(const ProgramView& program,
                                             const std::function<int(const Operand&)>& field_width) {
  return HintRowFlow(program, field_width).run();
}

}  // namespace language
