#pragma once
// The command line of dcterm.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "language/warning_names.h"

struct Options {
  std::string disk = ".";
  std::string program;       // run this source (.dcm) or MACRO file instead of the disk's MACRO ("-": stdin)
  std::string script;        // headless run when set ("-": stdin)
  std::string screens;
  std::string clock;         // a clock that stands still at this moment
  std::string clock_from;    // a clock that starts at this moment and runs on
  std::string fw_log;
  std::string serial;        // device path or "pty" (empty: recorded line)
  std::string serial_out;
  std::string trace;         // one line per command run ("-": stderr)
  uint64_t max_commands = 0; // end the run after this many commands (0: no limit)
  std::string timeout;       // end the run after this many seconds (empty: no limit)
  std::string keymap;        // interactive: key map file over the default keys
  std::string record;        // interactive: write what was pressed and scanned as a script
  std::string scanner;       // interactive: barcodes line by line from a file, FIFO or device
  std::string coverage;      // lcov tracefile of the program (run from source)
  std::string test_file;     // a run of dcterm test: the script of this test file
  std::string update_screens;  // a run of dcterm test --update: the displays at expect-screen
  language::WarningSettings warnings;  // of a program run from source: -Wno-NAME, -WNAME
  bool disk_read_only = false;           // the disk refuses every change (EROFS)
  std::optional<long> disk_full_after;   // the disk is full once files grew by this many bytes (ENOSPC)
  bool mono = false;         // interactive: no colours (also when NO_COLOR is set)
  std::optional<uint16_t> firmware_id;
  std::optional<uint8_t> terminal_type;
  std::optional<uint8_t> keyboard_variant;
  std::vector<std::string> arguments;  // as given, for the head of a recording
  bool dap = false;           // a debug adapter on stdin/stdout; the client launches the run
  std::optional<uint16_t> dap_port;  // a debug adapter on 127.0.0.1 beside the run
  bool help = false;
  bool version = false;
};

// Parses argv; on failure returns nothing and sets error to a one-line
// message: a malformed option or value, or an option that does nothing in
// the run the others choose (headless, window, debug adapter).
std::optional<Options> parse_options(int argc, char** argv, std::string& error);
// The usage line, for messages after a mistake.
extern const char kSynopsis[];
std::string usage_text();
