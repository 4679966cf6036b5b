#pragma once
// Warnings about a program that assembles but will not do what its source
// seems to say: fields of tables no DATADEF defines, texts placed beyond the
// display, scrolling it or under the key hints of row 7, jumps into the
// middle of a command or of DB bytes or past the program's end, commands no
// jump reaches. Each says what happens at run time.
#include <cstddef>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "language/operand_checks.h"

namespace language {

// What the runtime draws where, as the warnings need it.
namespace screen_layout {
constexpr int kColumns = 16;
constexpr int kRows = 8;
constexpr int kHintRow = 7;
constexpr int kEditorHintColumns = 15;  // the editors blank row 7 up to column 14
constexpr int kMenuCapacity = 8;        // items beyond it are not drawn
// Cells of row 7 the menu's hints write: KEY_PREV, KEY_NEXT, KEY_ENTER; " F4".
constexpr int kMenuKeyHintColumn = 1;
constexpr int kMenuKeyHintLength = 3;
constexpr int kMenuF4HintColumn = 12;
constexpr int kMenuF4HintLength = 3;
constexpr char kMenuAllowF4 = 0x01;
constexpr int kTextKindLiteral = 0x00;
constexpr int kTextKindField = 0x10;
constexpr int kTextKindKeyLabel = 0x20;
// Characters of each key's label as TEXT shows it: " F4", the Enter glyph, "CLR", ...
constexpr int kKeyLabelLengths[kLastKeyNumber + 1] = {0, 3, 1, 3, 3, 3, 3, 3, 1, 1, 1, 1};
}  // namespace screen_layout

// One command or DB line as placed in the program.
struct PlacedCommand {
  const Instruction* instruction = nullptr;  // nullptr for DB bytes
  size_t offset = 0;
  size_t size = 0;  // bytes
  int line = 0;
};

struct ProgramView {
  std::vector<PlacedCommand> commands;  // in program order
  std::set<size_t> jump_targets;        // every offset a GOTO or IF names
  std::map<std::string, size_t> labels; // each label's offset
  size_t file_size = 0;                 // program and trailer, as the loader reads them
  bool trailer = true;
};

// Tables are taken to be defined in the order of their DATADEFs in the source,
// the first defining table 1: the order in which a program runs them once at
// its start.
std::vector<Problem> find_warnings(const ProgramView& program);

}  // namespace language
