#pragma once
// The trace's words for what happened while a command ran: files, keys,
// scans, failed lines. See the trace section of docs/testing.md.
#include <cstdint>
#include <string>

#include "platform/run_events.h"

// "read ART 40 bytes at 80", "create DATA", "cannot write DATA: File too large".
std::string file_event_text(const FileEvent& event);
// Reads or writes of one file in a row, told as one: "read ART 4000 bytes at 0 in 100 reads";
// in a record file "write REC 40 bytes at 80 (record 3)".
struct FileRun {
  FileAction action = FileAction::Read;
  std::string name;
  int64_t bytes = 0;
  int64_t first_offset = -1;
  int events = 0;
  int64_t record_length = 0;  // STORE and LOAD: the table's, to tell record numbers

  // Whether event continues this run (a successful read or write of the same file).
  bool continues(const FileEvent& event) const;
  static bool can_start(const FileEvent& event);
  void start(const FileEvent& event, int64_t table_record_length);
  void add(const FileEvent& event);
  std::string text() const;
};
// "key ENTER", "key "5"", "key 0x84".
std::string key_text(uint8_t key);
// "scan "4006381333931" 3".
std::string scan_text(const char* code, uint8_t symbology);
