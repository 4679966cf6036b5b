// Record files by record number, LOAD, STORE and DELETE, and the file
// helpers the other commands use. Every access opens the file and closes it
// again before the command ends.
#include "records/record_file.h"

#include "core/handlers.h"
#include "core/operands.h"
#include "core/screen.h"
#include "core/state.h"
#include "decimal/integer_text.h"
#include "platform/dos.h"
#include "records/record_line.h"

namespace {

const char kDataFile[] = "DATA";
const char* SelectedRecordFile = kDataFile;
// The record as it goes to the disk: the line's text, then blanks rather than
// whatever the line buffer held behind its text, then CR LF.
char RecordToWrite[kRecordLineSize];

// Byte offset of a record, or -1 when the record would reach beyond the
// 32-bit sizes of files.
int32_t record_offset(int32_t index, int32_t length) {
  const int64_t offset = int64_t{index} * length;
  return offset < 0 || offset + length > INT32_MAX ? -1 : static_cast<int32_t>(offset);
}

}  // namespace

int32_t file_size(const char* name) {
  const int32_t handle = dos_open(name, DosOpen::Read);
  if (handle == kDosNoFile) return 0;
  const int32_t size = dos_seek(handle, 0, DosSeek::End);
  dos_close(handle);
  return size < 0 ? 0 : size;
}

int delete_file(const char* name) { return dos_delete(name[0] == 0 ? kDataFile : name); }

int32_t data_file_size() { return file_size(kDataFile); }

int data_file_nonempty() { return data_file_size() > 0 ? 1 : 0; }

int select_record_file(const char* name) {
  SelectedRecordFile = name;
  return 1;
}

int32_t read_record(char (&record_line)[kRecordLineSize], int32_t index, int32_t length) {
  if (length < 0 || length > kMaxRecordLength || index < 0) return -1;
  // The runtime reaches a file up to its largest 32-bit size: a record that
  // runs past it is read as far as it reaches, one beyond it as past the end.
  const int64_t start = int64_t{index} * length;
  const int32_t offset = start > INT32_MAX ? INT32_MAX : static_cast<int32_t>(start);
  const int32_t room = INT32_MAX - offset;
  const int32_t reach = length < room ? length : room;
  const int32_t handle = dos_open(SelectedRecordFile, DosOpen::Read);
  if (handle == kDosNoFile) return -1;
  const int32_t count = reach > 0 ? dos_read_at(handle, record_line, reach, offset) : 0;
  dos_close(handle);
  if (count < 0) return -1;
  record_line[count] = 0;
  return count;
}

int32_t write_record(char (&record_line)[kRecordLineSize], int32_t index, int32_t length) {
  if (length < kMinRecordLength || length > kMaxRecordLength) return -1;
  const int32_t text = static_cast<int32_t>(text_length(record_line));
  for (int32_t i = 0; i < length - 2; ++i) RecordToWrite[i] = i < text ? record_line[i] : ' ';
  RecordToWrite[length - 2] = record_line[length - 2] = '\r';
  RecordToWrite[length - 1] = record_line[length - 1] = '\n';
  // A text that ended inside the record now ends behind its CR LF.
  if (text < length) record_line[length] = 0;
  const int32_t offset = record_offset(index, length);
  if (offset < 0) return -1;
  int32_t handle = dos_open(SelectedRecordFile, DosOpen::ReadWrite);
  if (handle == kDosNoFile && index == 0) handle = dos_open(SelectedRecordFile, DosOpen::Append);
  if (handle == kDosNoFile) return -1;
  int32_t written = -1;
  const int32_t size_before = dos_seek(handle, 0, DosSeek::End);
  if (dos_seek(handle, offset, DosSeek::Start) == offset) written = dos_write(handle, RecordToWrite, length);
  // A full disk must not leave a part of a record behind the last whole one.
  if (written != length && size_before >= 0 && offset >= size_before) {
    dos_truncate(handle, size_before);
    written = -1;
  }
  dos_close(handle);
  return written;
}

int32_t free_disk_kb() {
  const DosDiskFree free = dos_disk_free();
  const uint64_t cluster_bytes = uint64_t{free.bytes_per_sector} * free.sectors_per_cluster;
  uint64_t bytes;
  if (__builtin_mul_overflow(uint64_t{free.available_clusters}, cluster_bytes, &bytes)) return INT32_MAX;
  const uint64_t kib = bytes / 1024;
  return kib > INT32_MAX ? INT32_MAX : static_cast<int32_t>(kib);
}

namespace {

constexpr int kLoad = 1;
constexpr int kStore = 0;

void show_record_access(int mode, const RecordTable& table, const char* name, int32_t index,
                        int32_t result) {
  clear_screen();
  show_text(0, 0, 0, mode == kLoad ? "LOAD" : "STORE");
  show_text(0, 4, 0, table.record_line);
  show_text(0, 1, 0, name);
  show_number(0, 2, index);
  show_number(8, 2, table.record_length);
  show_number(0, 3, result);
  wait_key();
}

// LOAD and STORE: one record of a table by its record number, counted from 1.
void access_record(int mode) {
  const char* name = read_literal();
  RecordTable* table = table_at(read_byte());
  const ValueOperand number = read_value_ref();
  if (table == nullptr) return;
  const bool usable = record_length_usable(*table);
  // Worked in 32 bits without overflow: text_to_long wraps, so may the index.
  int32_t index = static_cast<int32_t>(static_cast<uint32_t>(text_to_long(number.text)) - 1u);
  const int32_t count = usable ? file_size(name) / table->record_length : 0;
  if (index < 0 || index > count) index = count;
  select_record_file(name);
  int32_t result = -1;
  if (mode == kLoad) {
    if (usable) result = read_record(table->record_line, index, table->record_length);
    parse_record_line(*table);
  } else if (usable) {
    result = write_record(table->record_line, index, table->record_length);
  }
  if (DebugMode == 1) show_record_access(mode, *table, name, index, result);
}

}  // namespace

void handle_load() { access_record(kLoad); }

void handle_store() { access_record(kStore); }

void handle_delete() { delete_file(read_literal()); }
