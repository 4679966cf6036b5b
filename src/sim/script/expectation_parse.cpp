// The script lines of expectations.
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "language/name_suggestion.h"
#include "platform/display.h"
#include "sim/script/expectation.h"
#include "sim/observe/highlight_runs.h"
#include "sim/script/script.h"

namespace {

using Kind = Expectation::Kind;

// Drives parse_expectation, expectation_line and the spelling hint alike, so a value expectation
// added to the table is read, written and suggested with no other change in this file.
struct ValueWord {
  const char* word;
  Kind kind;
  // The bound is inclusive. 1 << 30 is 1073741824, ten digits, and so still passes the length
  // check of decimal.
  int max;
};
constexpr ValueWord kValueWords[] = {
    {"expect-result", Kind::Result, 255}, {"expect-flags", Kind::Flags, 255},
    {"expect-barcode", Kind::Barcode, 255}, {"expect-beeps", Kind::Beeps, 1 << 30},
};

std::optional<int> decimal(const std::string& text, int max) {
  // Digits alone pass: a sign, a blank or 0x is refused, while 007 is 7. Ten digits fit a 64-bit
  // long, so 9999999999 is compared with max before the value is narrowed to int.
  if (text.empty() || text.size() > 10) return std::nullopt;
  for (char c : text)
    if (c < '0' || c > '9') return std::nullopt;
  const long value = std::strtol(text.c_str(), nullptr, 10);
  if (value > max) return std::nullopt;
  return static_cast<int>(value);
}

// Splits "WORD REST" at the first blank.
std::pair<std::string, std::string> first_word(const std::string& text) {
  const size_t blank = text.find_first_of(" \t");
  if (blank == std::string::npos) return {text, ""};
  // Only the blanks right after the first word go; those inside REST stay, which keeps paths with
  // blanks and lists such as 3 5-7 whole. With nothing but blanks after the word, REST is empty.
  const size_t rest = text.find_first_not_of(" \t", blank);
  return {text.substr(0, blank), rest == std::string::npos ? "" : text.substr(rest)};
}

bool parse_row(const std::string& rest, Expectation& e, std::string& message) {
  const auto [row, text] = first_word(rest);
  const std::optional<int> n = decimal(row, 7);
  if (!n) return message = "expect-row needs a row from 0 to 7 and a text", false;
  e.number = *n;
  // The bars keep blanks that first_word would skip: 2 | AB | gives the exact text of a blank, AB
  // and a blank. The size check keeps a lone | from serving as both bars, so it is plain text.
  e.exact = text.size() >= 2 && text.front() == '|' && text.back() == '|';
  e.text = e.exact ? text.substr(1, text.size() - 2) : text;
  return true;
}

bool parse_field(const std::string& rest, Expectation& e, std::string& message) {
  const auto [place, quoted] = first_word(rest);
  const size_t dot = place.find('.');
  const std::optional<int> table = dot == std::string::npos ? std::nullopt : decimal(place.substr(0, dot), 99);
  const std::optional<int> field = dot == std::string::npos ? std::nullopt : decimal(place.substr(dot + 1), 99);
  const bool is_quoted = quoted.size() >= 2 && quoted.front() == '"' && quoted.back() == '"';
  // The order matters: is_quoted has to hold before substr(1, ...) runs, which throws on an empty
  // string. A closing quote that is itself escaped leaves a backslash at the end, and
  // decode_escapes refuses that.
  if (!table || !field || !is_quoted || !decode_escapes(quoted.substr(1, quoted.size() - 2), e.text))
    return message = "expect-field needs TABLE.FIELD \"TEXT\"", false;
  e.number = *table;
  e.field = *field;
  return true;
}

// "ROW COLUMNS", "ROW none", "ROW" (for --update to fill) or "none" (the whole display).
bool parse_highlight(const std::string& rest, Expectation& e, std::string& message) {
  // Minus one marks the whole display; expectation_line turns a negative number back into none.
  if (rest == "none") return e.number = -1, true;
  const auto [row, columns] = first_word(rest);
  const std::optional<int> n = decimal(row, Display::kRows - 1);
  if (!n) return message = "expect-highlight needs a row from 0 to 7 and its columns, or none", false;
  e.number = *n;
  e.to_fill = columns.empty();
  if (e.to_fill || columns == "none") return true;
  const std::optional<uint16_t> runs = parse_highlight_runs(columns);
  if (!runs) return message = "expect-highlight columns are runs from 0 to 15 in order, as 3 5-7", false;
  e.columns = *runs;
  return true;
}

// "COLUMN,ROW", "hidden", or nothing (for --update to fill).
bool parse_cursor(const std::string& rest, Expectation& e, std::string& message) {
  e.to_fill = rest.empty();
  e.hidden = rest == "hidden";
  if (e.to_fill || e.hidden) return true;
  const size_t comma = rest.find(',');
  // 4,2 is column 4, row 2. Blanks around the comma fail, since decimal takes digits alone.
  const std::optional<int> column = comma == std::string::npos ? std::nullopt : decimal(rest.substr(0, comma), Display::kColumns - 1);
  const std::optional<int> row = comma == std::string::npos ? std::nullopt : decimal(rest.substr(comma + 1), Display::kRows - 1);
  if (!column || !row) return message = "expect-cursor needs COLUMN,ROW (0 to 15, 0 to 7) or hidden", false;
  e.column = *column;
  e.number = *row;
  return true;
}

bool read_expected_file(const std::string& path, std::string& bytes) {
  struct stat st {};
  // The check comes before the open because opening a FIFO would wait for a writer. stat follows
  // links, so a link to a regular file is accepted.
  if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  std::ifstream in(path, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  bytes = content.str();
  // An empty file succeeds with empty bytes: inserting nothing sets the fail bit of content, not
  // of in.
  return static_cast<bool>(in);
}

bool parse_file(const std::string& rest, const std::string& base, Expectation& e, std::string& message) {
  const auto [name, path] = first_word(rest);
  if (name.empty() || path.empty()) return message = "expect-file needs a disk name and a file", false;
  e.text = name;
  // Kept as written, so that expectation_line gives back the same path; only full is resolved
  // against base.
  e.path = path;
  const std::string full = path[0] == '/' ? path : base + "/" + path;
  if (!read_expected_file(full, e.bytes)) return message = "cannot read expect-file " + path, false;
  return true;
}

}  // namespace

// Sets the kind before it checks the arguments, so after false e may be half filled. parse_line
// passes a fresh Expectation and drops it on failure.
bool parse_expectation(const std::string& word, const std::string& rest, const std::string& base,
                       Expectation& e, std::string& message) {
  for (const ValueWord& v : kValueWords) {
    if (word != v.word) continue;
    e.kind = v.kind;
    const std::optional<int> n = decimal(rest, v.max);
    if (!n) return message = std::string(v.word) + " needs a number from 0 to " + std::to_string(v.max), false;
    e.number = *n;
    return true;
  }
  const bool bare = rest.empty();
  if (word == "expect-row") return e.kind = Kind::Row, parse_row(rest, e, message);
  if (word == "expect-highlight") return e.kind = Kind::Highlight, parse_highlight(rest, e, message);
  if (word == "expect-cursor") return e.kind = Kind::Cursor, parse_cursor(rest, e, message);
  if (word == "expect-field") return e.kind = Kind::Field, parse_field(rest, e, message);
  if (word == "expect-file") return e.kind = Kind::File, parse_file(rest, base, e, message);
  if (word == "expect-sent") {
    e.kind = Kind::Sent;
    e.path = rest;
    const std::string full = !rest.empty() && rest[0] == '/' ? rest : base + "/" + rest;
    if (bare || !read_expected_file(full, e.bytes)) return message = "cannot read expect-sent " + rest, false;
    return true;
  }
  if (word == "expect-no-file") {
    e.kind = Kind::NoFile;
    e.text = rest;
    if (bare || rest.find_first_of(" \t") != std::string::npos) return message = "expect-no-file needs a disk name", false;
    return true;
  }
  if (word == "expect-screen" || word == "expect-end") {
    // The framed rows stand on the lines below; parse_script has read_screen_rows collect them
    // once this returns.
    e.kind = word == "expect-end" ? Kind::End : Kind::Screen;
    if (!bare) return message = word + " takes nothing on its line", false;
    return true;
  }
  // Serves the hint alone. A word handled above has to be repeated here to be suggested.
  std::vector<std::string> words = {"expect-row", "expect-highlight", "expect-cursor", "expect-field", "expect-file",
                                    "expect-sent", "expect-no-file", "expect-screen", "expect-end"};
  for (const ValueWord& v : kValueWords) words.push_back(v.word);
  message = "unknown expectation '" + word + "'" + language::did_you_mean(word, words);
  return false;
}

// Writes the form that parse_expectation reads. Kinds found in kValueWords return from the loop,
// so the switch deals with the rest.
std::string expectation_line(const Expectation& e) {
  for (const ValueWord& v : kValueWords)
    if (e.kind == v.kind) return std::string(v.word) + " " + std::to_string(e.number);
  switch (e.kind) {
    case Kind::Row:
      return "expect-row " + std::to_string(e.number) + (e.exact ? " |" + e.text + "|" : e.text.empty() ? "" : " " + e.text);
    case Kind::Field: {
      std::string text;
      // As a signed char, a byte from 0x80 up would be negative and pass for a control character.
      // Unsigned, it is copied as it is, so UTF-8 text stays readable.
      for (unsigned char c : e.text) {
        char hex[5];
        std::snprintf(hex, sizeof hex, "\\x%02x", c);
        text += c == '"' || c == '\\' ? std::string("\\") + static_cast<char>(c)
                : c < 0x20 || c == 0x7F ? std::string(hex)
                                        : std::string(1, static_cast<char>(c));
      }
      return "expect-field " + std::to_string(e.number) + "." + std::to_string(e.field) + " \"" + text + "\"";
    }
    case Kind::Highlight: {
      if (e.number < 0) return "expect-highlight none";
      const std::string row = "expect-highlight " + std::to_string(e.number);
      return e.to_fill ? row : row + " " + (e.columns == 0 ? "none" : highlight_runs(e.columns));
    }
    case Kind::Cursor:
      if (e.to_fill) return "expect-cursor";
      return e.hidden ? "expect-cursor hidden" : "expect-cursor " + std::to_string(e.column) + "," + std::to_string(e.number);
    case Kind::File: return "expect-file " + e.text + " " + e.path;
    case Kind::NoFile: return "expect-no-file " + e.text;
    case Kind::Sent: return "expect-sent " + e.path;
    case Kind::End: return "expect-end";
    case Kind::Screen: {
      std::string text = "expect-screen";
      // Rows keep their bars from read_screen_rows, so the block can be read again as it stands.
      for (const std::string& row : e.rows) text += "\n" + row;
      return text;
    }
    default: return "";
  }
}
