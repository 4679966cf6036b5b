#pragma once
// The headless front end: feeds the script's timeline to the terminal one
// event at a time, writes a snapshot of the display at every wait, and ends
// the run when the runtime waits for something the script does not offer.
#include <cstdio>
#include <string>
#include <vector>

#include "platform/terminal.h"
#include "sim/script.h"

// Thrown instead of ending the process when a run is hosted in-process.
struct RunEnded {
  int code;
};

class HeadlessFrontEnd : public FrontEnd {
 public:
  explicit HeadlessFrontEnd(std::vector<ScriptEvent> events) : events_(std::move(events)) {}

  void wait_pass(Terminal& terminal) override;
  void serial_wait_pass(Terminal& terminal) override;
  void terminating(Terminal& terminal, uint8_t code) override;

  // Snapshots go to this file as they are taken (not owned).
  void write_screens_to(FILE* file) { screens_file_ = file; }
  // In-process runs: end by throwing RunEnded instead of ending the process.
  void throw_on_end(bool on) { throw_on_end_ = on; }
  const std::vector<std::string>& snapshots() const { return snapshots_; }
  // Why the run ended early, empty when the program ended by itself.
  const std::string& end_reason() const { return end_reason_; }

 private:
  void snapshot(const Terminal& terminal);
  [[noreturn]] void end_run(Terminal& terminal, const std::string& reason);

  std::vector<ScriptEvent> events_;
  size_t next_ = 0;
  size_t offered_ = 0;  // the input event delivered last
  FILE* screens_file_ = nullptr;
  bool throw_on_end_ = false;
  bool ended_ = false;
  std::vector<std::string> snapshots_;
  std::string end_reason_;
};

// The snapshot text of the display: "screen N", 8 framed rows, and a line
// with cursor, highlighted cells and beeps.
std::string display_snapshot(const Terminal& terminal, int number);
