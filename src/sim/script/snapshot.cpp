/*
 * Renders the display as text into a fixed buffer. write_snapshot empties the buffer and appends
 * piece by piece through Writer, which keeps the length and the ending zero right after each
 * piece; display_snapshot does the same on a local buffer and copies the result into a string.
 */
#include "sim/script/snapshot.h"

#include <cstring>

#include "sim/observe/highlight_runs.h"

namespace {

// Appends to the buffer, cut at its end (which the capacity never meets).
struct Writer {
  SnapshotText& out;
  void text(const char* s) {
    const size_t n = std::strlen(s);
    // One byte is held back for the ending zero, so length stays at most kCapacity - 1.
    const size_t room = SnapshotText::kCapacity - 1 - out.length;
    const size_t taken = n < room ? n : room;
    std::memcpy(out.text + out.length, s, taken);
    out.length += taken;
    out.text[out.length] = 0;
  }
  void number(long value) {
    char digits[24];
    char* p = digits + sizeof digits;
    *--p = 0;
    const bool negative = value < 0;
    // Negated as unsigned, because the magnitude of the smallest long does not fit a long.
    unsigned long magnitude = negative ? 0ul - static_cast<unsigned long>(value) : static_cast<unsigned long>(value);
    do {
      *--p = static_cast<char>('0' + magnitude % 10);
      magnitude /= 10;
    } while (magnitude != 0);
    if (negative) *--p = '-';
    text(p);
  }
};

void highlighted_cells(const Display& display, Writer& w) {
  bool any = false;
  for (int row = 0; row < Display::kRows; ++row) {
    // Columns 3 to 5 and 9 of row 2 come out as 2:3-5 2:9.
    for_each_highlight_run(highlighted_columns(display, row), [&](int first, int last) {
      if (any) w.text(" ");
      any = true;
      w.number(row);
      w.text(":");
      w.number(first);
      if (last > first) {
        w.text("-");
        w.number(last);
      }
    });
  }
  if (!any) w.text("none");
}

}  // namespace

void write_snapshot(const Terminal& terminal, int number, SnapshotText& out) {
  const Display& d = terminal.display;
  // Starting over here lets a caller use one buffer again and again.
  out.length = 0;
  out.text[0] = 0;
  Writer w{out};
  w.text("screen ");
  w.number(number);
  w.text("\n");
  for (int row = 0; row < Display::kRows; ++row) {
    w.text("|");
    for (int col = 0; col < Display::kColumns; ++col) w.text(d.glyph(d.cell(col, row).code));
    w.text("|\n");
  }
  w.text("cursor ");
  w.number(d.cursor_column());
  w.text(",");
  w.number(d.cursor_row());
  w.text(d.cursor_visible() ? " shown" : " hidden");
  w.text("; highlight ");
  highlighted_cells(d, w);
  w.text("; beeps ");
  w.number(terminal.beeps);
  w.text("\n");
}

std::string display_snapshot(const Terminal& terminal, int number) {
  SnapshotText snapshot;
  write_snapshot(terminal, number, snapshot);
  return std::string(snapshot.text, snapshot.length);
}
