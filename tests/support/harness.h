#pragma once
// Runs the whole runtime in-process on a simulated terminal: a program's
// bytes, a script of events and a scratch disk in; the exit code, the
// snapshots at every wait and the firmware log out.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/terminal.h"

struct RunResult {
  int code = -1;
  std::vector<std::string> screens;  // snapshots, the last one at the end of the process
  std::string end_reason;            // why the script ran out, empty if the program ended
  std::string fw_log;
  std::string serial_out;            // every byte sent on the serial line
  // The last snapshot's 8 rows, without frames (UTF-8).
  std::vector<std::string> last_rows() const;
  // Rows of snapshot n (1-based).
  std::vector<std::string> rows(size_t n) const;
};

class Harness {
 public:
  Harness();
  ~Harness();

  std::string disk;  // a fresh scratch directory
  std::string clock = "2024-03-07T14:05:09";
  TerminalIdentity identity;
  uint32_t command_limit = 0;  // bounds the commands of a run (0: none)

  void write_file(const std::string& name, const std::string& bytes) const;
  std::string read_file(const std::string& name) const;
  bool file_exists(const std::string& name) const;
  // Writes program bytes as the file MACRO of the disk, followed by the ten
  // bytes that stored MACRO files carry behind their last command.
  void write_macro(const std::vector<uint8_t>& bytes) const;
  // Assembles macro source (see docs/macro-language.md) into MACRO; a source
  // error fails the test.
  void write_source(const std::string& source) const;
  // Resets every global of the runtime, then runs runtime_main with the script.
  RunResult run(const std::string& script);
};

// Bytes of a program written as hex pairs and quoted texts: "03 00 01 00 'Hi' 00 FF".
std::vector<uint8_t> program_bytes(const std::string& text);
