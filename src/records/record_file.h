#pragma once
// Files on the terminal's disk as the record commands see them: sizes, the
// records of fixed length that a table's record line is read from and written
// to, deletion, and the free space of the disk.
#include <cstdint>

#include "records/tables.h"

// Size in bytes of a file, 0 when it cannot be opened.
int32_t file_size(const char* name);
// Deletes a file, an empty name meaning DATA; 1 when a file was deleted.
int delete_file(const char* name);
// file_size of DATA.
int32_t data_file_size();
// 1 when DATA holds at least one byte, otherwise 0.
int data_file_nonempty();

// Names the file of the following read_record and write_record; the name must
// stay valid while they are used (a name inside the program does). Always 1.
int select_record_file(const char* name);
// Reads the record at index (length bytes) of the selected file into the
// record line and terminates it. The bytes read (0 at or past the end), or
// -1 with the line unchanged when the file cannot be read there.
int32_t read_record(char (&record_line)[kRecordLineSize], int32_t index, int32_t length);
// Writes the record line as the record at index of the selected file: its text,
// blanks up to length - 2, CR LF. The record line gets the CR LF at length - 2.
// A missing file is created for index 0. The bytes written, or -1.
int32_t write_record(char (&record_line)[kRecordLineSize], int32_t index, int32_t length);

// Free space of drive A: in KiB, at most 2147483647.
int32_t free_disk_kb();
