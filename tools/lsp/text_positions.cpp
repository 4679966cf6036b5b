#include "lsp/text_positions.h"

#include <cstdint>

namespace lsp {

namespace {

struct Step {
  int bytes;  // of one character
  int units;  // UTF-16 code units it takes
};

// The size of the character at the start of text, as UTF-8 if it is valid.
Step step_at(std::string_view text) {
  const uint8_t lead = static_cast<uint8_t>(text[0]);
  int bytes = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
  if (bytes == 0 || static_cast<size_t>(bytes) > text.size()) return {1, 1};
  for (int i = 1; i < bytes; ++i)
    if ((static_cast<uint8_t>(text[i]) >> 6) != 0x2) return {1, 1};
  return {bytes, bytes == 4 ? 2 : 1};
}

}  // namespace

int character_of(std::string_view line, int column) {
  int units = 0;
  size_t at = 0;
  const size_t end = column > 1 ? static_cast<size_t>(column - 1) : 0;
  while (at < end && at < line.size()) {
    const Step step = step_at(line.substr(at));
    at += static_cast<size_t>(step.bytes);
    units += step.units;
  }
  if (end > line.size()) units += static_cast<int>(end - line.size());
  return units;
}

int column_of(std::string_view line, int character) {
  int units = 0;
  size_t at = 0;
  while (at < line.size() && units < character) {
    const Step step = step_at(line.substr(at));
    at += static_cast<size_t>(step.bytes);
    units += step.units;
  }
  return static_cast<int>(at) + 1;
}

}  // namespace lsp
