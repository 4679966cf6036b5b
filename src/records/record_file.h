#pragma once
// Files on the terminal's disk as the record commands see them.
#include <cstdint>

// Size in bytes of a file, or -1 when it cannot be opened.
int32_t file_size(const char* name);
// Deletes a file; 0 on success, otherwise the system's error code.
int delete_file(const char* name);
// Size in bytes of the data file, or -1 when it does not exist.
int32_t data_file_size();
// 1 when the data file exists and holds at least one byte, otherwise 0.
int data_file_nonempty();
