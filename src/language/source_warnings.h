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
