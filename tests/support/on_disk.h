#pragma once
// A terminal on a harness's scratch disk, installed for calling the file
// services directly without a run.
#include "platform/terminal.h"
#include "support/harness.h"

class OnDisk {
 public:
  explicit OnDisk(const Harness& h) : terminal_(TerminalIdentity{1, 1, 0}, Disk(h.disk)) { install_terminal(&terminal_); }
  ~OnDisk() { install_terminal(nullptr); }
  OnDisk(const OnDisk&) = delete;
  OnDisk& operator=(const OnDisk&) = delete;

 private:
  Terminal terminal_;
};
