#pragma once
// The operating system services the runtime relies on: files on drive A:,
// console input and output, clock, free disk space, version query and process
// termination. A platform supplies them; the runtime calls nothing else of the
// operating system.
//
// File names are DOS names, formed as DOS forms them (upper case, 8.3,
// trailing points and blanks dropped) and matched case-insensitively, an
// optional "A:" and backslashes accepted. A name that would leave the disk (a
// "..", a link, a device) or that DOS refuses is refused as a missing file
// would be, and so is an entry that is no regular file. A file with more than
// one link is never opened for writing. Sizes and positions are 32-bit: a file
// of 2 GiB or more has the size 2147483647 and is not written past it.
#include <cstddef>
#include <cstdint>

enum class DosOpen : uint8_t {
  Read,        // "rb": existing file, reading
  ReadWrite,   // "r+b": existing file, reading and writing
  Append,      // "ab": created when missing, every write at the end
  Create,      // "wb": created or emptied, writing
};

enum class DosSeek : uint8_t { Start, Current, End };

constexpr int32_t kDosNoFile = -1;

// A handle (0 or more), or kDosNoFile when the file cannot be opened.
int32_t dos_open(const char* name, DosOpen mode);
// Bytes transferred (0 at the end of the file), or -1 on failure.
int32_t dos_read(int32_t handle, void* buffer, int32_t count);
int32_t dos_write(int32_t handle, const void* buffer, int32_t count);
// Reads up to limit - 1 bytes, up to and including a line feed, and terminates
// them; returns the number of bytes read, 0 at the end of the file.
int32_t dos_read_line(int32_t handle, char* buffer, int32_t limit);
// Lends the whole blocks of block_size bytes that follow the file position in
// the handle's read buffer (refilled there with up to limit bytes, when it
// holds less than one block), at most limit bytes, without copying them; the position moves past them. The
// bytes lent (a multiple of block_size), 0 when not one whole block is left
// or block_size does not fit the buffer, -1 on failure. They stay valid until
// the next call on the handle.
int32_t dos_read_in_place(int32_t handle, const char** bytes, int32_t block_size, int32_t limit);
// Reads count bytes at offset without moving the file position; -1 on failure.
int32_t dos_read_at(int32_t handle, void* buffer, int32_t count, int32_t offset);
// New position from the start, or -1 when it cannot be reached.
int32_t dos_seek(int32_t handle, int32_t offset, DosSeek whence);
// Forces what was written onto the disk; 1 on success.
int dos_commit(int32_t handle);
// Cuts or extends the file to length bytes; 1 on success.
int dos_truncate(int32_t handle, int32_t length);
void dos_close(int32_t handle);
// 1 when the file was deleted.
int dos_delete(const char* name);

// A new, empty file beside target under a name that no macro program can
// name; writes go to it until dos_replace or dos_discard_new. Returns a handle
// or kDosNoFile.
int32_t dos_create_beside(const char* target);
// Closes the handle of dos_create_beside and puts its file in place of target
// in one step; 1 on success. On failure the new file is removed.
int dos_replace(int32_t handle, const char* target);
// Closes the handle of dos_create_beside and removes its file.
void dos_discard_new(int32_t handle);

// Console: key-available test (function 0Bh) and input without echo (07h).
bool dos_key_available();
uint8_t dos_read_key();
// Standard output, unbuffered: the display interprets what is written.
void dos_write_console(const char* bytes, size_t count);

struct DosDate { uint16_t year; uint8_t month; uint8_t day; };
struct DosTime { uint8_t hour; uint8_t minute; uint8_t second; };
DosDate dos_get_date();  // year as the clock delivers it
DosTime dos_get_time();

struct DosDiskFree { uint32_t available_clusters; uint32_t bytes_per_sector; uint32_t sectors_per_cluster; };
DosDiskFree dos_disk_free();

// Version query (function 30h): the BX result.
uint16_t dos_version_bx();

// Ends the process with the exit code, without the language's exit processing.
[[noreturn]] void dos_terminate(uint8_t code);

// The runtime names its program counter once, so that a platform can report
// where a run stood when it ended.
void dos_register_program_counter(const uint32_t* pc);
