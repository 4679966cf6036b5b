#pragma once
// The last line of a snapshot: cursor, highlight and beeps.
#include <string>

#include "support/harness.h"

// Snapshot n counts from 1.
inline std::string status_of(const RunResult& r, size_t n) {
  if (n == 0 || n > r.screens.size()) return "";
  const std::string& screen = r.screens[n - 1];
  const size_t start = screen.rfind('\n', screen.size() - 2);
  return screen.substr(start + 1, screen.size() - start - 2);
}

inline std::string last_status(const RunResult& r) { return status_of(r, r.screens.size()); }

inline int beeps_of(const RunResult& r, size_t n) {
  const std::string status = status_of(r, n);
  const size_t at = status.rfind("beeps ");
  return at == std::string::npos ? -1 : std::stoi(status.substr(at + 6));
}
