// Record lines: PUTDATA builds one from the fields, STOREDATA appends it to
// DATA, and records read from files are parsed back into the fields.
#include "records/record_line.h"

#include <cstring>

#include "core/handlers.h"
#include "core/operands.h"
#include "core/screen.h"
#include "core/state.h"
#include "decimal/formats.h"
#include "platform/dos.h"
#include "records/date_time.h"

namespace {

const char kDataFile[] = "DATA";

int defined_fields(const RecordTable& table) {
  if (table.field_count < 0) return 0;
  return table.field_count > kFieldCount ? kFieldCount : table.field_count;
}

// The field's text in the record line, composed in ScratchText.
void format_field(const FieldDef& field) {
  text_copy(ScratchText, "");
  switch (field.type) {
    case 'D': format_date(ScratchText, field.format); break;
    case 'T': format_time(ScratchText, field.format); break;
    case 'N': format_number(ScratchText, field.format, field.int_digits, field.decimals, field.value); break;
    default: justify_text(ScratchText, field.format, field.width, field.value); break;
  }
}

// Numeric and alphanumeric fields take the form they were written in.
void write_back(FieldDef& field) {
  if (field.type == 'N') {
    canonical_number(field.value, field.format, field.int_digits, field.decimals, ScratchText);
  } else if (field.type == 'A') {
    text_copy(field.value, ScratchText);
  }
}

// A record character as a field reads it: blanks and control codes are blanks.
char record_char(const char* line, int32_t length, int32_t position) {
  if (position >= length) return ' ';
  const auto c = static_cast<unsigned char>(line[position]);
  return c <= ' ' ? ' ' : static_cast<char>(c);
}

// The length of the line's text where it ends before limit, else limit: a
// field never needs to know how far the line goes on behind it.
int32_t line_length_within(const char* line, int32_t limit) {
  if (limit > kRecordLineSize) limit = kRecordLineSize;
  const void* end = std::memchr(line, 0, static_cast<size_t>(limit));
  return end != nullptr ? static_cast<int32_t>(static_cast<const char*>(end) - line) : limit;
}

void show_line(const char* title, const RecordTable& table) {
  clear_screen();
  show_text(0, 0, 0, title);
  show_text(0, 1, 0, table.record_line);
  wait_key();
  clear_screen();
}

}  // namespace

void build_record_line(RecordTable& table) {
  table.record_line[0] = 0;
  const int count = defined_fields(table);
  for (int i = 0; i < count; ++i) {
    FieldDef& field = table.fields[i];
    format_field(field);
    text_append(table.record_line, ScratchText);
    write_back(field);
  }
}

void append_data_line(const char* text) {
  char line[kRecordLineSize + 2];
  text_copy(TextBuffer(line, kRecordLineSize), text);
  const int32_t length = static_cast<int32_t>(text_length(line));
  line[length] = '\r';
  line[length + 1] = '\n';
  const int32_t handle = dos_open(kDataFile, DosOpen::Append);
  if (handle == kDosNoFile) return;
  // The length before the line is where a failed line is cut off again; a
  // file whose length cannot be learnt gets no line at all.
  const int32_t before = dos_seek(handle, 0, DosSeek::End);
  if (before >= 0) {
    const bool whole = dos_write(handle, line, length + 2) == length + 2;
    if (!whole || dos_commit(handle) != 1) {
      dos_truncate(handle, before);
      dos_commit(handle);
    }
  }
  dos_close(handle);
}

int32_t field_position(const RecordTable& table, int index) {
  int32_t position = 0;
  for (int i = 0; i < index && i < kFieldCount; ++i) position += table.fields[i].width;
  return position;
}

void parse_record_field(RecordTable& table, int index, int32_t position) {
  FieldDef& field = table.fields[index];
  // Other types keep their values, whatever the line holds.
  if (field.type != 'A' && field.type != 'N') return;
  const char* line = table.record_line;
  int32_t from = position;
  int32_t to = position + field.width;
  const int32_t length = line_length_within(line, to);
  if (field.type == 'N') {
    while (from < to && record_char(line, length, from) == ' ') ++from;
    while (to > from && record_char(line, length, to - 1) == ' ') --to;
  }
  // At most the 39 characters that ScratchText holds; an alphanumeric field
  // takes them straight into its value.
  char* out = field.type == 'A' ? field.value : ScratchText;
  int32_t n = 0;
  for (int32_t p = from; p < to && n < static_cast<int32_t>(kScratchSize) - 1; ++p) {
    out[n++] = record_char(line, length, p);
  }
  out[n] = 0;
  if (field.type == 'N') canonical_number(field.value, field.format, field.int_digits, field.decimals, ScratchText);
}

void parse_record_line(RecordTable& table) {
  const int count = defined_fields(table);
  int32_t position = 0;
  for (int i = 0; i < count; ++i) {
    parse_record_field(table, i, position);
    position += table.fields[i].width;
  }
}

void handle_putdata() {
  RecordTable* table = table_at(read_byte());
  if (table == nullptr) return;
  build_record_line(*table);
  if (DebugMode == 1) show_line("PUTDATA", *table);
}

void handle_storedata() {
  RecordTable* table = table_at(read_byte());
  if (table == nullptr) return;
  append_data_line(table->record_line);
  if (DebugMode == 1) show_line("STOREDATA", *table);
}
