// The collector's values in COPY's text format: a row of values taken from
// the input, split on its tabs and read back by the format's rules as the
// server reads them, gives the values again, in as many columns; no value
// ends its row early.
//   input: values separated by 0xFF 0xFE (any bytes else, tabs and line breaks too)
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "collect/copy_text.h"

namespace {

void fail(const char* what, const std::string& detail) {
  std::fprintf(stderr, "copy_text_fuzz: %s: %s\n", what, detail.c_str());
  std::abort();
}

int digit_value(char c, int base) {
  const int v = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : 99;
  return v < base ? v : -1;
}

// A column as PostgreSQL's COPY FROM reads it in text format.
std::string read_back(const std::string& column) {
  std::string out;
  for (size_t i = 0; i < column.size(); ++i) {
    if (column[i] != '\\') {
      out += column[i];
      continue;
    }
    if (++i == column.size()) fail("a backslash ends a column", column);
    const char c = column[i];
    static constexpr char kNamed[][2] = {{'b', '\b'}, {'f', '\f'}, {'n', '\n'}, {'r', '\r'}, {'t', '\t'}, {'v', '\v'}};
    bool named = false;
    for (const auto& [letter, byte] : kNamed)
      if (c == letter) out += byte, named = true;
    if (named) continue;
    if (digit_value(c, 8) >= 0) {
      int value = 0;
      for (int n = 0; n < 3 && i < column.size() && digit_value(column[i], 8) >= 0; ++n, ++i) value = value * 8 + digit_value(column[i], 8);
      --i;
      out += static_cast<char>(value);
    } else if (c == 'x' && i + 1 < column.size() && digit_value(column[i + 1], 16) >= 0) {
      int value = 0;
      for (int n = 0; n < 2 && i + 1 < column.size() && digit_value(column[i + 1], 16) >= 0; ++n) value = value * 16 + digit_value(column[++i], 16);
      out += static_cast<char>(value);
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> values;
  for (size_t at = 0;;) {
    const size_t end = input.find("\xff\xfe", at);
    values.push_back(input.substr(at, end == std::string::npos ? std::string::npos : end - at));
    if (end == std::string::npos) break;
    at = end + 2;
  }
  std::string row = "17";
  for (const std::string& value : values) {
    row += '\t';
    collect::append_copy_value(row, value);
  }
  if (row.find_first_of("\n\r") != std::string::npos) fail("a line break in a row", row);
  if (row == "\\.") fail("a row reads as the end of the data", row);
  std::vector<std::string> columns;
  for (size_t at = 0;;) {
    const size_t end = row.find('\t', at);
    columns.push_back(row.substr(at, end == std::string::npos ? std::string::npos : end - at));
    if (end == std::string::npos) break;
    at = end + 1;
  }
  if (columns.size() != values.size() + 1 || columns[0] != "17") fail("columns", row);
  for (size_t i = 0; i < values.size(); ++i)
    if (columns[i + 1] == "\\N") fail("a value reads as NULL", values[i]);
  for (size_t i = 0; i < values.size(); ++i)
    if (read_back(columns[i + 1]) != values[i]) fail("a value does not read back", values[i]);
  return 0;
}
