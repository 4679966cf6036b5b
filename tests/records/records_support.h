#pragma once
// Small helpers of the record tests.
#include <string>
#include <vector>

#include "platform/terminal.h"
#include "support/harness.h"

// A script of n ENTER keys.
inline std::string enters(int n) {
  std::string script;
  for (int i = 0; i < n; ++i) script += "ENTER\n";
  return script;
}

// The rows of every snapshot whose first row begins with title, in order.
inline std::vector<std::vector<std::string>> screens_titled(const RunResult& r, const std::string& title) {
  std::vector<std::vector<std::string>> found;
  for (size_t n = 1; n <= r.screens.size(); ++n) {
    const std::vector<std::string> rows = r.rows(n);
    if (!rows.empty() && rows[0].compare(0, title.size(), title) == 0) found.push_back(rows);
  }
  return found;
}

// A terminal with its clock stopped at a moment, for calling the record
// routines directly without a run.
class FixedClock {
 public:
  explicit FixedClock(const std::string& moment, const std::string& disk = ".")
      : terminal_({0, 0, 0}, Disk(disk)) {
    terminal_.clock = *parse_clock(moment);
    install_terminal(&terminal_);
  }
  ~FixedClock() { install_terminal(nullptr); }
  FixedClock(const FixedClock&) = delete;
  FixedClock& operator=(const FixedClock&) = delete;

 private:
  Terminal terminal_;
};

// The beeps counted when the run ended (the last snapshot's status line).
inline int final_beeps(const RunResult& r) {
  if (r.screens.empty()) return -1;
  const std::string& screen = r.screens.back();
  const size_t at = screen.rfind("beeps ");
  return at == std::string::npos ? -1 : std::stoi(screen.substr(at + 6));
}
