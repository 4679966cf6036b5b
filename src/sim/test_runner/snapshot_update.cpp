/*
 * Splices recorded screens into the text of a test and saves the result. The updates become a map
 * from line number to eight rows; a walk over the text copies each line and, below a line the map
 * names, puts the recorded rows in place of the framed ones. Saving is a separate step.
 */
#include "sim/test_runner/snapshot_update.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string_view>
#include <vector>

#include "dctool/assembler.h"

namespace {

using dctool::split_lines;

bool is_row(std::string_view line) {
  const size_t first = line.find_first_not_of(" \t");
  return first != std::string::npos && line[first] == '|';
}

// Line number -> the eight rows shown there.
std::map<int, std::vector<std::string>> blocks_of(const std::string& updates) {
  std::map<int, std::vector<std::string>> blocks;
  const std::vector<std::string_view> lines = split_lines(updates);
  // A record is nine lines, so 20 lines give two blocks and the last two lines are ignored.
  for (size_t i = 0; i + 9 <= lines.size(); i += 9) {
    blocks[std::atoi(std::string(lines[i]).c_str())] = std::vector<std::string>(lines.begin() + static_cast<long>(i) + 1,
                                                                   lines.begin() + static_cast<long>(i) + 9);
  }
  return blocks;
}

}  // namespace

std::string update_screen_blocks(const std::string& text, const std::string& updates) {
  const auto blocks = blocks_of(updates);
  const std::vector<std::string_view> lines = split_lines(text);
  std::string out;
  for (size_t i = 0; i < lines.size(); ++i) {
    out.append(lines[i]) += '\n';
    // Numbers mean lines of the old text, which i counts, so replaced rows do not shift later
    // lookups.
    const auto block = blocks.find(static_cast<int>(i) + 1);
    if (block == blocks.end()) continue;
    const std::string indent(lines[i].substr(0, lines[i].find_first_not_of(" \t")));
    while (i + 1 < lines.size() && is_row(lines[i + 1])) ++i;
    for (const std::string& row : block->second) out += indent + row + "\n";
  }
  return out;
}

bool replace_file(const std::string& path, const std::string& text) {
  const std::string fresh = path + ".new";
  {
    std::ofstream out(fresh, std::ios::binary);
    out << text;
    // The old file stays whole until the rename, so a failed write costs only the new one.
    if (!out.flush()) return std::remove(fresh.c_str()), false;
  }
  return std::rename(fresh.c_str(), path.c_str()) == 0;
}
