/*
 * Checks the expectations of a script against the state of the run, and writes display lines anew
 * from that state. check_expectation hands an expectation by its kind to a check function, which
 * compares it with the display, the disk, the bytes sent or the runtime's registers and tables. An
 * Outcome without a value means that the expectation holds; otherwise it carries the message to
 * show. display_line goes the other way: it copies what the display shows into an expectation and
 * has that written as a script line.
 */
#include "sim/script/expectation.h"

#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "language/source_writer.h"
#include "platform/terminal.h"
#include "sim/observe/highlight_runs.h"
#include "sim/observe/runtime_view.h"

namespace {

using Kind = Expectation::Kind;
using Outcome = std::optional<std::string>;

std::string without_trailing_blanks(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

std::string quoted(const std::string& text) { return "\"" + text + "\""; }

// Text given as |cells| must match the whole row, blanks included. Otherwise blanks at the end
// count on neither side, so "AB" matches a row of "AB" and blanks, while blanks at the start still
// matter.
Outcome check_row(const Expectation& e, const Terminal& t) {
  const std::string shown = t.display.row_text(e.number);
  const std::string row = "row " + std::to_string(e.number);
  if (e.exact) {
    if (shown == e.text) return std::nullopt;
    return "expected " + row + " |" + e.text + "| but it is |" + shown + "|";
  }
  if (without_trailing_blanks(shown) == without_trailing_blanks(e.text)) return std::nullopt;
  return "expected " + row + " " + quoted(e.text) + " but it is " + quoted(without_trailing_blanks(shown));
}

// A block with rows must hold at least Display::kRows of them, since the loop indexes e.rows by
// display row. The rows carry their frames, hence the comparison with framed_row; the first row
// that differs is reported.
Outcome check_screen(const Expectation& e, const Terminal& t) {
  if (e.rows.empty()) return "expected the screen of an empty block but it has no rows (fill it with dcterm test --update)";
  for (int row = 0; row < Display::kRows; ++row)
    if (framed_row(t, row) != e.rows[static_cast<size_t>(row)])
      return "expected the screen of the block but row " + std::to_string(row) + " is " + framed_row(t, row) +
             ", not " + e.rows[static_cast<size_t>(row)];
  return std::nullopt;
}

std::string cell_name(int column, int row) { return std::to_string(column) + "," + std::to_string(row); }

std::string highlight_of(uint16_t columns) {
  return columns == 0 ? "no highlight" : "highlighted at " + highlight_runs(columns);
}

// A negative number asks for a display without highlight and reports the first row that has one.
// Otherwise the columns must equal the expected bits exactly, so an extra highlighted column fails
// just as a missing one does.
Outcome check_highlight(const Expectation& e, const Display& d) {
  if (e.number < 0) {
    for (int row = 0; row < Display::kRows; ++row)
      if (const uint16_t shown = highlighted_columns(d, row); shown != 0)
        return "expected no highlight but row " + std::to_string(row) + " is " + highlight_of(shown);
    return std::nullopt;
  }
  const std::string row = "row " + std::to_string(e.number);
  if (e.to_fill) return "expected the highlight of " + row + " but the line names no columns (fill it with dcterm test --update)";
  const uint16_t shown = highlighted_columns(d, e.number);
  if (shown == e.columns) return std::nullopt;
  return "expected " + row + (e.columns == 0 ? " with " : " ") + highlight_of(e.columns) + " but it " +
         (shown == 0 ? "has " : "is ") + highlight_of(shown);
}

Outcome check_cursor(const Expectation& e, const Display& d) {
  if (e.to_fill) return std::string("expected the cursor but the line names no cell (fill it with dcterm test --update)");
  const std::string shown = cell_name(d.cursor_column(), d.cursor_row());
  // For a hidden cursor the cell does not matter and only serves the message. A cursor expected at
  // a cell must be visible as well as in place.
  if (e.hidden) {
    if (!d.cursor_visible()) return std::nullopt;
    return "expected the cursor hidden but it is shown at " + shown;
  }
  if (d.cursor_visible() && d.cursor_column() == e.column && d.cursor_row() == e.number) return std::nullopt;
  return "expected the cursor at " + cell_name(e.column, e.number) + " but it is " +
         (d.cursor_visible() ? "at " + shown : std::string("hidden"));
}

// The value of field F of table T, or nothing when the table has no such field.
std::optional<std::string> field_value(int table_number, int field) {
  const RecordTable* table = runtime_view::table(table_number);
  // Fields count from 1 but the array from 0. Both limits, kFieldCount and the table's own
  // field_count, are checked before indexing.
  if (table == nullptr || field < 1 || field > kFieldCount || field > table->field_count) return std::nullopt;
  return std::string(runtime_view::field_value(table->fields[field - 1]));
}

Outcome check_field(const Expectation& e) {
  const std::string place = std::to_string(e.number) + "." + std::to_string(e.field);
  const std::optional<std::string> value = field_value(e.number, e.field);
  if (!value) return "expected field " + place + " " + quoted(e.text) + " but table " + std::to_string(e.number) +
                     " has no field " + std::to_string(e.field);
  if (*value == e.text) return std::nullopt;
  return "expected field " + place + " " + quoted(e.text) + " but it is " + quoted(*value);
}

Outcome check_value(const char* name, int expected, int actual) {
  if (expected == actual) return std::nullopt;
  return std::string("expected ") + name + " " + std::to_string(expected) + " but it is " + std::to_string(actual);
}

// The bytes of a disk file; nothing when there is none (or the name is refused).
std::optional<std::string> disk_file(const Terminal& t, const std::string& name) {
  const std::optional<std::string> path = t.disk.resolve(name.c_str());
  struct stat st {};
  // A folder or device under the name counts as no file, so check_no_file passes on it.
  if (!path || stat(path->c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  std::ifstream in(*path, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

// Where two byte strings part: " the first difference at byte offset N (line L)".
std::string first_difference(const std::string& held, const std::string& wanted) {
  // When one string is the start of the other, at stops at the shorter length.
  size_t at = 0;
  while (at < held.size() && at < wanted.size() && held[at] == wanted[at]) ++at;
  size_t line = 1;
  for (size_t i = 0; i < at; ++i) line += held[i] == '\n';
  return "the first difference at byte offset " + std::to_string(at) + " (line " + std::to_string(line) + ")";
}

// Line number (from 1) of each file at their first difference, in both,
// written as the assembler writes texts:
//   DATA line 2:         "4000000000013;    1\r\n"
//   capture.DATA line 2: the file has no line 2
std::string differing_lines(const std::string& held, const std::string& held_name, const std::string& wanted,
                            const std::string& wanted_name) {
  size_t at = 0;
  while (at < held.size() && at < wanted.size() && held[at] == wanted[at]) ++at;
  // The search starts at the byte before the difference, so a newline that itself differs belongs
  // to the line it ends. For "ab\ncd" and "ab\ncx" the difference is at 4 and the newline found at
  // 2, so start is 3 and the line number 2.
  const size_t begin = held.rfind('\n', at == 0 ? 0 : at - 1);
  const size_t start = begin == std::string::npos || at == 0 ? 0 : begin + 1;
  size_t number = 1;
  for (size_t i = 0; i < start; ++i) number += held[i] == '\n';
  const auto line_of = [&](const std::string& text) {
    if (start >= text.size()) return "the file has no line " + std::to_string(number);
    const size_t end = text.find('\n', start);
    // The newline stays in the text shown, so a difference in line ends alone can be seen.
    return language::string_literal(text.substr(start, end == std::string::npos ? std::string::npos : end - start + 1));
  };
  const std::string a = held_name + " line " + std::to_string(number) + ":";
  const std::string b = wanted_name + " line " + std::to_string(number) + ":";
  const size_t width = std::max(a.size(), b.size()) + 1;
  return "\n  " + a + std::string(width - a.size(), ' ') + line_of(held) + "\n  " + b +
         std::string(width - b.size(), ' ') + line_of(wanted);
}

// Without a record of the bytes sent the expectation fails rather than being skipped.
Outcome check_sent(const Expectation& e, const std::string* sent) {
  const std::string head = "expected the line to have carried the " + std::to_string(e.bytes.size()) +
                           " bytes of " + e.path + " but ";
  if (sent == nullptr) return head + "the run has a live line";
  if (*sent == e.bytes) return std::nullopt;
  return head + std::to_string(sent->size()) + " bytes were sent, " + first_difference(*sent, e.bytes);
}

Outcome check_file(const Expectation& e, const Terminal& t) {
  const std::string head = "expected " + e.text + " to hold the " + std::to_string(e.bytes.size()) +
                           " bytes of " + e.path + " but ";
  const std::optional<std::string> held = disk_file(t, e.text);
  if (!held) return head + "the disk has no file " + e.text;
  if (*held == e.bytes) return std::nullopt;
  return head + "it holds " + std::to_string(held->size()) + " bytes, " + first_difference(*held, e.bytes) +
         differing_lines(*held, e.text, e.bytes, e.path);
}

Outcome check_no_file(const Expectation& e, const Terminal& t) {
  const std::optional<std::string> held = disk_file(t, e.text);
  if (!held) return std::nullopt;
  return "expected no file " + e.text + " but the disk holds it with " + std::to_string(held->size()) + " bytes";
}

}  // namespace

std::string framed_row(const Terminal& terminal, int row) { return "|" + terminal.display.row_text(row) + "|"; }

// A highlight expectation with a negative number covers the whole display and names no row to fill
// in, so it is left out.
bool is_display_line(const Expectation& e) {
  return e.kind == Kind::Cursor || (e.kind == Kind::Highlight && e.number >= 0);
}

// Takes only what is_display_line accepts, since whatever is not a highlight is treated as a
// cursor. The copy keeps the other fields of e, and to_fill is cleared because the line now has
// something to check.
std::string display_line(const Expectation& e, const Terminal& terminal) {
  const Display& d = terminal.display;
  Expectation shown = e;
  shown.to_fill = false;
  if (e.kind == Kind::Highlight) {
    shown.columns = highlighted_columns(d, e.number);
  } else {
    shown.hidden = !d.cursor_visible();
    shown.column = d.cursor_column();
    shown.number = d.cursor_row();
  }
  return expectation_line(shown);
}

// Field, Result, Flags and Barcode read the runtime through runtime_view rather than through
// state, so they see it as it is at the moment of the call.
std::optional<std::string> check_expectation(const Expectation& e, const RunState& state) {
  const Terminal& t = state.terminal;
  switch (e.kind) {
    case Kind::Row: return check_row(e, t);
    case Kind::Screen: return check_screen(e, t);
    case Kind::Highlight: return check_highlight(e, t.display);
    case Kind::Cursor: return check_cursor(e, t.display);
    case Kind::Field: return check_field(e);
    case Kind::Result: return check_value("ResultCode", e.number, runtime_view::registers().result_code);
    case Kind::Flags: return check_value("InputFlags", e.number, runtime_view::registers().input_flags);
    case Kind::Barcode: return check_value("BarcodeType", e.number, runtime_view::registers().barcode_type);
    case Kind::Beeps: return check_value("beeps", e.number, t.beeps);
    case Kind::File: return check_file(e, t);
    case Kind::NoFile: return check_no_file(e, t);
    case Kind::Sent: return check_sent(e, state.sent);
    case Kind::End:
      if (state.ended) return std::nullopt;
      return std::string("expected the end of the program but it waits");
  }
  return std::nullopt;
}
