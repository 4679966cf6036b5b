#pragma once
// What the platform tells an observer outside the runtime (trace, failure
// messages, test runner, debugger): files touched or refused with the
// system's reason, keys and scans taken, a line that failed. Serial bytes are
// counted in the terminal instead, so the byte loops report nothing.
#include <cstdint>

enum class FileAction : uint8_t {
  Open,      // opened an existing file (count: its size)
  Create,    // created or emptied it
  Read,      // count bytes at offset
  Write,     // count of requested bytes at offset (short when count < requested)
  Commit,    // forced onto the disk
  Truncate,  // cut back or extended to count bytes
  Delete,
  Rename,    // a new file put in place of name
};

// The verb of a failure message: "cannot <verb> <name>: <reason>".
const char* file_action_verb(FileAction action);

struct FileEvent {
  FileAction action;
  const char* name;       // the DOS name the program used
  int64_t count = 0;
  int64_t offset = -1;    // -1 when the action has no position
  int32_t requested = 0;  // writes: bytes asked for
  int error = 0;          // errno of a failure; 0 when it worked
  bool refused = false;   // the name is not one of the disk's (outside, a device, the runtime's own)
  bool kept = false;      // Open: took up the descriptor a reader left open; the disk saw no open
  bool writing = false;   // Open: for reading and writing
};

class RunEvents {
 public:
  virtual ~RunEvents() = default;
  virtual void file(const FileEvent&) {}
  virtual void key_taken(uint8_t) {}
  virtual void scan_taken(const char* /*code*/, uint8_t /*symbology*/) {}
  // A line that cannot be opened, configured or written: "what" says which.
  virtual void line_failed(const char* /*what*/, int /*error*/) {}
  // One pass of a wait for a key, a scan or a byte: a waiting run still
  // notices what should end it.
  virtual void waiting() {}
  // The process ends with code: write out what is owed.
  virtual void run_ending(uint8_t /*code*/) {}
};

// For the line drivers, which know no terminal: tells the installed
// terminal's observer, if any, that the line failed.
void report_line_failure(const char* what, int error);
