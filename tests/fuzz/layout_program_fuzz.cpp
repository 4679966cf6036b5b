// The collector's --layout on whatever program file it is given: source or
// MACRO bytes, a table of 1 to 10 loads as a layout whose fields are numbered
// in order and whose line length is their widths, or is refused with a
// reason; another table number is always refused; a loaded layout cuts a line
// of its length into one value per column or says why not, and refuses a
// line of another length.
//   input: 1 byte line length L, L bytes of a record line, then the program
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "collect/database.h"
#include "collect/record_layout.h"

namespace {

std::string program_file;

void fail(const char* what, const std::string& detail = "") {
  std::fprintf(stderr, "layout_program_fuzz: %s%s%s\n", what, detail.empty() ? "" : ": ", detail.c_str());
  std::abort();
}

bool plain_name(const std::string& name) {
  for (const char c : name)
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_')) return false;
  return !name.empty();
}

void check_layout(const collect::RecordLayout& layout, int table, const std::string& line) {
  if (layout.table != table) fail("table number", std::to_string(layout.table));
  int length = 0;
  for (size_t i = 0; i < layout.fields.size(); ++i) {
    const collect::LayoutField& field = layout.fields[i];
    if (field.number != static_cast<int>(i + 1)) fail("fields out of order");
    if (field.width < 0 || field.width > 4096) fail("field width", std::to_string(field.width));
    if (field.kind == collect::FieldKind::Constant && field.constant.size() != static_cast<size_t>(field.width))
      fail("a constant's width is not its text's");
    length += field.width;
  }
  if (length != layout.line_length()) fail("line length");
  const std::vector<collect::RecordColumn> columns = collect::record_columns(layout);
  for (const collect::RecordColumn& column : columns)
    if (!plain_name(column.name)) fail("column name", column.name);
  for (int version : {1, 2})
    if (!plain_name(collect::records_table_name(layout.table, version)))
      fail("table name", collect::records_table_name(layout.table, version));
  std::string fitting = line;
  fitting.resize(static_cast<size_t>(length), ' ');
  std::string why;
  const auto values = collect::cut_record_line(layout, fitting, why);
  if (values && values->size() != columns.size()) fail("values and columns differ in number");
  if (!values && why.empty()) fail("a line refused without a reason");
  why.clear();
  if (collect::cut_record_line(layout, fitting + "x", why) || why.empty()) fail("a line one too long was cut");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  char pattern[] = "/tmp/dcterm-fuzz-layout-XXXXXX";
  if (mkdtemp(pattern) == nullptr) std::abort();
  program_file = std::string(pattern) + "/MACRO";
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 8192) return 0;
  const size_t line_length = std::min<size_t>(data[0], size - 1);
  const std::string line(reinterpret_cast<const char*>(data + 1), line_length);
  {
    std::ofstream out(program_file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data + 1 + line_length), static_cast<std::streamsize>(size - 1 - line_length));
  }
  for (int table = 0; table <= 11; ++table) {
    std::string error;
    const std::optional<collect::RecordLayout> layout = collect::load_record_layout(program_file, table, error);
    if (table < 1 || table > 10) {
      if (layout) fail("a table outside 1 to 10 loaded", std::to_string(table));
      continue;
    }
    if (!layout) {
      if (error.empty()) fail("refused without a reason");
      continue;
    }
    std::string again_error;
    const std::optional<collect::RecordLayout> again = collect::load_record_layout(program_file, table, again_error);
    if (!again || again->fields.size() != layout->fields.size()) fail("loading twice differs");
    check_layout(*layout, table, line);
  }
  return 0;
}
