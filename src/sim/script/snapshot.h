#pragma once
// The snapshot text of the display, as --screens writes it: "screen N", the
// 8 framed rows in UTF-8, and a line with cursor, highlighted cells and beeps.
// Written into a fixed buffer, so taking one at every wait allocates nothing.
#include <cstddef>
#include <string>

#include "platform/terminal.h"

struct SnapshotText {
  // The longest snapshot: rows of 3-byte glyphs and a highlight list of
  // every other cell fit with room to spare.
  static constexpr size_t kCapacity = 2048;
  char text[kCapacity];
  size_t length = 0;
};

void write_snapshot(const Terminal& terminal, int number, SnapshotText& out);
std::string display_snapshot(const Terminal& terminal, int number);
