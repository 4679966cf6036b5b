/*
 * Answers questions between program offsets and source lines from the assembler's tables. Offset
 * lookups use a binary search, so commands_ must be ordered by offset.
 */
#include "sim/observe/source_map.h"

#include <algorithm>

SourceMap::SourceMap(std::string path, const language::Assembly& assembly)
    : path_(std::move(path)), commands_(assembly.commands), symbols_(assembly.symbols) {
  for (const language::Symbol& s : symbols_)
    if (s.kind == language::SymbolKind::Label) labels_.push_back({s.name, static_cast<size_t>(s.value), s.line});
  // The stable sort leaves labels at one offset in symbol order.
  std::stable_sort(labels_.begin(), labels_.end(),
                   [](const language::LabelPlace& a, const language::LabelPlace& b) { return a.offset < b.offset; });
}

int SourceMap::line_of(uint32_t offset) const {
  // Finds the first command beginning past offset; the one before it is the candidate. A command
  // at 10 with size 3 covers 10 to 12, and a size of 0 still covers its own offset.
  auto after = std::upper_bound(commands_.begin(), commands_.end(), offset,
                                [](uint32_t o, const language::CommandPlace& c) { return o < c.offset; });
  if (after == commands_.begin()) return 0;
  const language::CommandPlace& c = *(after - 1);
  return offset < c.offset + std::max<size_t>(c.size, 1) ? c.line : 0;
}

std::string SourceMap::where(uint32_t offset) const {
  const int line = line_of(offset);
  return line == 0 ? std::string() : path_ + ":" + std::to_string(line);
}

const language::CommandPlace* SourceMap::command_at_or_after(int line) const {
  const language::CommandPlace* best = nullptr;
  // Commands are ordered by offset, not line, so all are searched; on equal lines the earlier one
  // stays.
  for (const language::CommandPlace& c : commands_)
    if (c.line >= line && (best == nullptr || c.line < best->line)) best = &c;
  return best;
}
