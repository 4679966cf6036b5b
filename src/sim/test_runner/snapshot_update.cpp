/*
 * Rewrites a test's text from what its run displayed. The updates are first parsed into a map by
 * line number, then the text is walked once, each line copied, replaced, or followed by new rows.
 * Numbers count lines of the old text from 1, so rows added or dropped on the way do not shift
 * later matches.
 */
#include "sim/test_runner/snapshot_update.h"

#include <cstdio>
#include <fstream>
#include <map>
#include <string_view>
#include <vector>

#include "language/assembler.h"

namespace {

using language::split_lines;

bool is_row(std::string_view line) {
  const size_t first = line.find_first_not_of(" \t");
  return first != std::string::npos && line[first] == '|';
}

// What the run showed at a line: the eight rows of a block, or a new line.
struct Shown {
  std::vector<std::string> rows;
  std::string line;
};

// Reads at most nine digits, so the int cannot overflow; "12 expect-cursor" gives 12, and text
// without a leading digit 0.
int line_number(std::string_view text) {
  int number = 0;
  for (char c : text.substr(0, 9)) {
    if (c < '0' || c > '9') break;
    number = number * 10 + (c - '0');
  }
  return number;
}

// Line number -> what was shown there.
std::map<int, Shown> updates_by_line(const std::string& updates) {
  std::map<int, Shown> shown;
  const std::vector<std::string_view> lines = split_lines(updates);
  for (size_t i = 0; i < lines.size(); ++i) {
    // A space marks a replaced line; a number alone starts a block, taken only if eight more lines
    // follow it.
    const size_t blank = lines[i].find(' ');
    if (blank != std::string_view::npos) {
      shown[line_number(lines[i])].line = std::string(lines[i].substr(blank + 1));
    } else if (i + 9 <= lines.size()) {
      shown[line_number(lines[i])].rows.assign(lines.begin() + static_cast<long>(i) + 1, lines.begin() + static_cast<long>(i) + 9);
      i += 8;
    }
  }
  return shown;
}

}  // namespace

UpdatedText apply_display_updates(const std::string& text, const std::string& updates) {
  const auto shown = updates_by_line(updates);
  const std::vector<std::string_view> lines = split_lines(text);
  UpdatedText out;
  for (size_t i = 0; i < lines.size(); ++i) {
    const auto at = shown.find(static_cast<int>(i) + 1);
    if (at == shown.end()) {
      out.text.append(lines[i]) += '\n';
      continue;
    }
    const std::string indent(lines[i].substr(0, lines[i].find_first_not_of(" \t")));
    if (!at->second.line.empty()) {
      out.text += indent + at->second.line + "\n";
      ++out.lines;
      continue;
    }
    // The block's own line stays. All old rows below it are skipped, however many, and the new
    // ones take its indentation.
    out.text.append(lines[i]) += '\n';
    while (i + 1 < lines.size() && is_row(lines[i + 1])) ++i;
    for (const std::string& row : at->second.rows) out.text += indent + row + "\n";
    ++out.screens;
  }
  return out;
}

