// Record lines and record files on arbitrary input: a table of fields built
// from the first bytes (any type, format, width and geometry), a record line
// and a record file from the rest; then parsing, building, reading, writing
// and searching must stay inside every buffer.
#include <dirent.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/state.h"
#include "platform/terminal.h"
#include "records/record_file.h"
#include "records/record_line.h"
#include "records/tables.h"

namespace {

constexpr char kTypes[] = {'N', 'A', 'C', 'D', 'T', 'X'};

// The directory is made once per process and shared by all inputs, so each input has to remove its
// own file.
std::string scratch_disk() {
  static std::string dir = [] {
    char pattern[] = "/tmp/dcterm-fuzz-records-XXXXXX";
    const char* made = mkdtemp(pattern);
    if (made == nullptr) std::abort();
    return std::string(made);
  }();
  return dir;
}

// Returns how many bytes the table used, so the caller can take the record data from behind them.
// Each field needs a whole group of five bytes; when the input runs short, field_count is the
// number of groups read, not the number asked for.
size_t define_table(RecordTable& table, const uint8_t* data, size_t size) {
  size_t i = 0;
  const int fields = size > 0 ? 1 + data[i++] % kFieldCount : 0;
  int length = 2;
  for (int f = 0; f < fields && i + 5 <= size; ++f, i += 5) {
    FieldDef& field = table.fields[f];
    field.type = kTypes[data[i] % sizeof kTypes];
    field.format = data[i + 1];
    field.int_digits = static_cast<int8_t>(data[i + 2]);
    field.decimals = data[i + 3] % 40;
    field.width = data[i + 4] % 40;
    // The byte that sets the width also sets the value's length, each with its own modulus, so a
    // value need not match its field's width. The remainder is at most kValueSize - 1, which
    // leaves room for the terminator.
    const size_t value = data[i + 4] % kValueSize;
    std::memset(field.value, '7', value);
    field.value[value] = 0;
    length += field.width;
    table.field_count = static_cast<int16_t>(f + 1);
  }
  // The length is 2 plus all widths: fields of 10 and 5 give 17.
  table.record_length = static_cast<int16_t>(length);
  return i;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  reset_runtime_state();
  static Terminal terminal(TerminalIdentity{1, 1, 0}, Disk(scratch_disk()));
  install_terminal(&terminal);
  RecordTable& table = Tables[0];
  const size_t used = define_table(table, data, size);
  const size_t rest = size - used;
  // Only the line in memory is cut to fit its buffer and terminator; the file below gets all the
  // remaining bytes.
  const size_t line = rest < kRecordLineSize - 1 ? rest : kRecordLineSize - 1;
  std::memcpy(table.record_line, data + used, line);
  table.record_line[line] = 0;
  parse_record_line(table);
  build_record_line(table);

  const std::string path = scratch_disk() + "/REC";
  if (FILE* f = std::fopen(path.c_str(), "wb")) {
    std::fwrite(data + used, 1, rest, f);
    std::fclose(f);
  }
  // The length starts at 2 in define_table(), so the division below never meets a zero.
  if (table.record_length >= 2 && table.record_length <= 255) {
    select_record_file("REC");
    // Division drops a partial record at the end: 100 bytes at length 30 give a count of 3, and
    // the loop tries 0, 1, 3 and 4, the last two at and beyond the count.
    const int32_t count = file_size("REC") / table.record_length;
    for (int32_t index : {0, count / 2, count, count + 1}) {
      read_record(table.record_line, index, table.record_length);
      parse_record_line(table);
    }
    // Writes back whatever the last read left in the line, at the index equal to the count.
    write_record(table.record_line, count, table.record_length);
  }
  unlink(path.c_str());
  install_terminal(nullptr);
  return 0;
}
